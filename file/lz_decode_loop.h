// The LZ token loop and its copy helpers, included by lz_decode.cpp once per instruction set it
// is built for (inside a namespace of its own): LM_LZ_SSE2 says whether the escape search may use
// SSE2. No include guard on purpose.
// A wide copy may write up to this many bytes past the end of a literal run, and a match up
// to kMatchSlack past its start or 16 past its end.
constexpr uint32_t kSlack = 16;
constexpr uint32_t kMatchSlack = 32;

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
#if LM_LZ_SSE2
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

// Copies a checked match with room for kMatchSlack bytes behind it. Overlapping matches repeat a
// pattern of period distance: below 8 the first 8 bytes are laid down so that the distance
// left to the source is a multiple of the period and at least 8, then 8-byte pieces follow.
inline void CopyMatchWide(unsigned char* out, uint32_t distance, uint32_t length) {
  static const uint32_t kForward[8] = {0, 1, 2, 1, 0, 4, 4, 4};
  static const int32_t kBack[8] = {0, 0, 0, -1, -4, 1, 2, 3};
  const unsigned char* from = out - distance;
  unsigned char* const stop = out + length;
  if (distance >= 16) {
    // Most matches are 32 bytes or shorter: two pieces for them all, and no loop branch to
    // mispredict on lengths that change from token to token.
    memcpy(out, from, 16);
    memcpy(out + 16, from + 16, 16);
    out += 32;
    from += 32;
    while (out < stop) {
      memcpy(out, from, 16);
      out += 16;
      from += 16;
    }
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
  const unsigned char* p = c.in + 1;
  uint32_t n = (e >> 3) + kLzMinLength;
  uint32_t d;
  if (c.end - p >= 8) {
    // Away from the end of the input the fields are read without a branch on their sizes,
    // which change from token to token and would be mispredicted: the length byte is read
    // always and counted only when present, the distance read as a whole word and cut.
    static const uint32_t kDistanceMask[3] = {0xFFu, 0xFFFFu, 0xFFFFFFu};
    n += (static_cast<uint32_t>(p[0]) << 5) & (0u - lengthBytes);
    p += lengthBytes;
    d = Read32(p) & kDistanceMask[distanceBytes - 1];
  } else {
    if (static_cast<size_t>(c.end - p) < lengthBytes + distanceBytes) return false;
    if (lengthBytes != 0) n += static_cast<uint32_t>(*p++) << 5;
    d = p[0];
    if (distanceBytes > 1) d |= static_cast<uint32_t>(p[1]) << 8;
    if (distanceBytes > 2) d |= static_cast<uint32_t>(p[2]) << 16;
  }
  *length = n;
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
    if (distance > static_cast<size_t>(c.out - c.outStart)) return -1;
    const size_t room = static_cast<size_t>(c.outEnd - c.out);
    if (room >= length + kMatchSlack) {
      CopyMatchWide(c.out, distance, length);
    } else {
      if (length > room) return -1;
      CopyMatchExact(c.out, distance, length);
    }
    c.out += length;
  }
  return c.out == c.outEnd ? static_cast<int64_t>(original) : -1;
}
