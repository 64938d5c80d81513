// LZ blocks: a 9-byte header (original size, block size, escape byte) and a token stream of
// literals and escape-introduced matches. Every token is checked against the input and output
// bounds, because archive blocks are outside bytes.
#include <cstring>

#include "file/archive.h"

namespace LmLib {

static uint32_t Read32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Copies a match inside the output; overlapping matches repeat a pattern of period distance.
// room is the output space left from out: with 8 spare bytes behind the match, whole 8-byte
// pieces are copied and the overshoot is written over by what follows.
static inline void CopyMatch(unsigned char* out, uint32_t distance, uint32_t length,
                             uint32_t room) {
  const unsigned char* from = out - distance;
  if (distance >= 8 && room - length >= 8) {
    for (uint32_t i = 0; i < length; i += 8) memcpy(out + i, from + i, 8);
  } else if (distance >= length) {
    memcpy(out, from, length);
  } else if (distance == 1) {
    memset(out, *from, length);
  } else {
    for (uint32_t i = 0; i < length; ++i) out[i] = from[i];
  }
}

// Length of the literal run at in (up to limit bytes): short runs are scanned in place, long
// ones with memchr.
static inline uint32_t LiteralRun(const unsigned char* in, uint32_t limit, unsigned char escape) {
  uint32_t n = 0;
  const uint32_t quick = limit < 16 ? limit : 16;
  while (n < quick && in[n] != escape) ++n;
  if (n < quick || n == limit) return n;
  const void* next = memchr(in + n, escape, limit - n);
  return next ? static_cast<uint32_t>(static_cast<const unsigned char*>(next) - in) : limit;
}

static int64_t Decode(const unsigned char* block, uint32_t blockSize, unsigned char* out,
                      uint32_t original) {
  const unsigned char escape = block[8];
  const unsigned char* in = block + kLzHeaderSize;
  const unsigned char* const end = block + blockSize;
  uint32_t o = 0;
  while (in < end) {
    if (*in != escape) {
      const uint32_t run = LiteralRun(in, static_cast<uint32_t>(end - in), escape);
      if (run > original - o) return -1;
      memcpy(out + o, in, run);
      o += run;
      in += run;
      continue;
    }
    if (end - in < 2) return -1;
    const unsigned char c = in[1];
    in += 2;
    if (c == escape) {
      if (o >= original) return -1;
      out[o++] = escape;
      continue;
    }
    const uint32_t e = c > escape ? c - 1u : c;
    uint32_t length = e >> 3;
    const uint32_t distanceBytes = (e & 3) + 1;
    if (distanceBytes == 4) return -1;
    if (e & 4) {
      if (in >= end) return -1;
      length |= static_cast<uint32_t>(*in++) << 5;
    }
    length += kLzMinLength;
    if (static_cast<uint32_t>(end - in) < distanceBytes) return -1;
    uint32_t distance = in[0];
    if (distanceBytes > 1) distance |= static_cast<uint32_t>(in[1]) << 8;
    if (distanceBytes > 2) distance |= static_cast<uint32_t>(in[2]) << 16;
    in += distanceBytes;
    distance += 1;
    if (distance > o || length > original - o) return -1;
    CopyMatch(out + o, distance, length, original - o);
    o += length;
  }
  return o == original ? static_cast<int64_t>(original) : -1;
}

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
