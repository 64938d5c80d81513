// LZ blocks: a 9-byte header (original size, block size, escape byte) and a token stream of
// literals and escape-introduced matches. Archive blocks are outside bytes, so every token's
// length and distance is checked against the input and output bounds before it is used; the
// copies themselves then run unchecked, in whole 8- or 16-byte pieces while the buffers leave
// room for the overshoot, and byte-exact in the last bytes of either buffer.
#include <cstring>

#include "file/archive.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace LmLib {

namespace {

// A wide copy may write up to this many bytes past the end of a match or literal run.
constexpr uint32_t kSlack = 16;

uint32_t Read32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

struct Cursor {
  const unsigned char* in;
  const unsigned char* end;
  unsigned char* out;
  unsigned char* const outStart;
  unsigned char* const outEnd;
};

inline uint32_t LowestBit(uint32_t mask) { return static_cast<uint32_t>(__builtin_ctz(mask)); }

// Positions of the escape byte among 16 bytes, one bit each (bit i for byte i).
inline uint32_t EscapeMask16(const unsigned char* p, unsigned char escape) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<uint32_t>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(escape)))));
#else
  uint32_t mask = 0;
  for (int half = 0; half < 2; ++half) {
    uint64_t v;
    memcpy(&v, p + 8 * half, 8);
    // Zero bytes of v ^ pattern are escapes; the exact form marks no false positives.
    const uint64_t x = v ^ (0x0101010101010101ull * escape);
    const uint64_t t = ((x & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | x;
    uint64_t zero = ~t & 0x8080808080808080ull;
    while (zero != 0) {
      mask |= 1u << (8 * half + __builtin_ctzll(zero) / 8);
      zero &= zero - 1;
    }
  }
  return mask;
#endif
}

// Copies the literal run at the cursor up to the next escape byte (or the end of the input).
// Sixteen bytes at a time are stored before looking for the escape among them; the bytes stored
// past the run lie inside the output and are written over by what follows. False when the run
// does not fit the output.
inline bool CopyLiterals(Cursor& c, unsigned char escape) {
  while (static_cast<size_t>(c.end - c.in) >= kSlack &&
         static_cast<size_t>(c.outEnd - c.out) >= kSlack) {
    memcpy(c.out, c.in, 16);
    const uint32_t mask = EscapeMask16(c.in, escape);
    if (mask != 0) {
      const uint32_t n = LowestBit(mask);
      c.in += n;
      c.out += n;
      return true;
    }
    c.in += 16;
    c.out += 16;
  }
  // Within the last 16 bytes of the input or the output.
  const unsigned char* stop =
      static_cast<const unsigned char*>(memchr(c.in, escape, static_cast<size_t>(c.end - c.in)));
  if (stop == nullptr) stop = c.end;
  const size_t run = static_cast<size_t>(stop - c.in);
  if (run > static_cast<size_t>(c.outEnd - c.out)) return false;
  memcpy(c.out, c.in, run);
  c.in += run;
  c.out += run;
  return true;
}

// Copies a checked match with room for kSlack bytes behind it. Overlapping matches repeat a
// pattern of period distance: below 8 the first 8 bytes are laid down so that the distance
// left to the source is a multiple of the period and at least 8, then 8-byte pieces follow.
inline void CopyMatchWide(unsigned char* out, uint32_t distance, uint32_t length) {
  static const uint32_t kForward[8] = {0, 1, 2, 1, 0, 4, 4, 4};
  static const int32_t kBack[8] = {0, 0, 0, -1, -4, 1, 2, 3};
  const unsigned char* from = out - distance;
  unsigned char* const stop = out + length;
  if (distance >= 16) {
    do {
      memcpy(out, from, 16);
      out += 16;
      from += 16;
    } while (out < stop);
    return;
  }
  if (distance < 8) {
    out[0] = from[0];
    out[1] = from[1];
    out[2] = from[2];
    out[3] = from[3];
    from += kForward[distance];
    memcpy(out + 4, from, 4);
    from -= kBack[distance];
  } else {
    memcpy(out, from, 8);
    from += 8;
  }
  out += 8;
  while (out < stop) {
    memcpy(out, from, 8);
    out += 8;
    from += 8;
  }
}

// The same near the end of the output, byte-exact.
inline void CopyMatchExact(unsigned char* out, uint32_t distance, uint32_t length) {
  const unsigned char* from = out - distance;
  if (distance >= length) {
    memcpy(out, from, length);
  } else {
    for (uint32_t i = 0; i < length; ++i) out[i] = from[i];
  }
}

// Reads the token after an escape byte (c.in points at the token byte). Returns false for a
// token cut off by the end of the input or using the unused distance size.
inline bool ReadMatch(Cursor& c, unsigned char escape, uint32_t* length, uint32_t* distance) {
  const unsigned char token = c.in[0];
  const uint32_t e = token > escape ? token - 1u : token;
  const uint32_t distanceBytes = (e & 3) + 1;
  const uint32_t lengthBytes = (e >> 2) & 1;
  if (distanceBytes == 4) return false;
  if (static_cast<size_t>(c.end - c.in) < 1 + lengthBytes + distanceBytes) return false;
  const unsigned char* p = c.in + 1;
  *length = (e >> 3) + kLzMinLength;
  if (lengthBytes != 0) *length += static_cast<uint32_t>(*p++) << 5;
  uint32_t d = p[0];
  if (distanceBytes > 1) d |= static_cast<uint32_t>(p[1]) << 8;
  if (distanceBytes > 2) d |= static_cast<uint32_t>(p[2]) << 16;
  *distance = d + 1;
  c.in = p + distanceBytes;
  return true;
}

int64_t Decode(const unsigned char* block, uint32_t blockSize, unsigned char* output,
               uint32_t original) {
  const unsigned char escape = block[8];
  Cursor c = {block + kLzHeaderSize, block + blockSize, output, output, output + original};
  while (c.in < c.end) {
    if (*c.in != escape) {
      if (!CopyLiterals(c, escape)) return -1;
      continue;
    }
    if (c.end - c.in < 2) return -1;
    ++c.in;
    if (*c.in == escape) {
      if (c.out == c.outEnd) return -1;
      *c.out++ = escape;
      ++c.in;
      continue;
    }
    uint32_t length, distance;
    if (!ReadMatch(c, escape, &length, &distance)) return -1;
    const size_t room = static_cast<size_t>(c.outEnd - c.out);
    if (distance > static_cast<size_t>(c.out - c.outStart) || length > room) return -1;
    if (room - length >= kSlack) {
      CopyMatchWide(c.out, distance, length);
    } else {
      CopyMatchExact(c.out, distance, length);
    }
    c.out += length;
  }
  return c.out == c.outEnd ? static_cast<int64_t>(original) : -1;
}

}  // namespace

int64_t LzDecodeBounded(const void* block, uint32_t available, void* output, uint32_t capacity) {
  if (block == nullptr || available < kLzHeaderSize) return -1;
  const unsigned char* bytes = static_cast<const unsigned char*>(block);
  const uint32_t original = Read32(bytes);
  const uint32_t blockSize = Read32(bytes + 4);
  if (blockSize < kLzHeaderSize || blockSize > available) return -1;
  if (output == nullptr) return original;
  if (original > capacity) return -1;
  return Decode(bytes, blockSize, static_cast<unsigned char*>(output), original);
}

int64_t LzDecode(const void* block, void* output) {
  if (block == nullptr) return -1;
  const uint32_t blockSize = Read32(static_cast<const unsigned char*>(block) + 4);
  return LzDecodeBounded(block, blockSize, output, 0xFFFFFFFFu);
}

}  // namespace LmLib
