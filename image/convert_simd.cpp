// Vector loops for the conversions the library runs over whole textures and screens. Each one
// is a function compiled for its instruction set alone (the 32-bit build targets processors
// without SSE2), chosen at run time by the processor's features, and gives exactly the plain
// loop's result: the tests compare every path against the plain one. Row ends that do not fill a
// vector go through the same formula one pixel at a time.
#include <atomic>
#include <cstring>

#include "base/cpu_features.h"
#include "image/convert_internal.h"
#include "image/convert_paths.h"

#if defined(__i386__) || defined(__x86_64__)
#define LM_CONVERT_X86 1
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace LmLib {

namespace {

std::atomic<int> PathLimit{kConvertSsse3};

int DetectPath() {
  CpuFeatures f = ReadCpuFeatures();
  return f.ssse3 ? kConvertSsse3 : f.sse2 ? kConvertSse2 : kConvertPlain;
}

bool HasRgb888(const ColorFormat* f) {
  return f->redFieldMask == 0xFF0000 && f->greenFieldMask == 0xFF00 && f->blueFieldMask == 0xFF;
}
// 8-8-8 in 32 bits, with or without alpha in the top byte.
bool IsRgb32(const ColorFormat* f) {
  return f->bytesPerPixel == 4 && HasRgb888(f) &&
         (f->alphaFieldMask == 0 || f->alphaFieldMask == 0xFF000000);
}
bool IsRgb24(const ColorFormat* f) {
  return f->bytesPerPixel == 3 && HasRgb888(f) && f->alphaFieldMask == 0;
}
bool IsXrgbDest(const ColorFormat* f) {
  return f->bytesPerPixel == 4 && HasRgb888(f) && f->alphaFieldMask == 0 &&
         f->unusedFieldMask == 0xFF000000;
}
bool IsArgbDest(const ColorFormat* f) {
  return f->bytesPerPixel == 4 && HasRgb888(f) && f->alphaFieldMask == 0xFF000000;
}
bool Is565Source(const ColorFormat* f) {
  return f->bytesPerPixel == 2 && f->redFieldMask == 0xF800 && f->greenFieldMask == 0x07E0 &&
         f->blueFieldMask == 0x001F && f->alphaFieldMask == 0;
}
// A 16-bit destination whose fields are contiguous and at most 8 bits wide: from 8-bit
// channels every field is a plain truncation.
bool IsNarrow16Dest(const ColorFormat* f) {
  if (f->bytesPerPixel != 2) return false;
  const uint32_t masks[4] = {f->redFieldMask, f->greenFieldMask, f->blueFieldMask,
                             f->alphaFieldMask};
  const int shifts[4] = {f->redShift, f->greenShift, f->blueShift, f->alphaShift};
  const int bits[4] = {f->redBitCount, f->greenBitCount, f->blueBitCount, f->alphaBitCount};
  for (int i = 0; i < 4; i++)
    if (bits[i] > 8 || masks[i] > 0xFFFF || !ContiguousField(masks[i], shifts[i], bits[i]))
      return false;
  return f->redBitCount && f->greenBitCount && f->blueBitCount;
}

// What one row needs.
struct RowJob {
  const uint8_t* s;
  const uint8_t* a;  // alpha image row
  uint8_t* d;
  int width;
};

// --- the formulas, one pixel at a time (row ends) ---

inline uint32_t Rgb24At(const uint8_t* s) {
  return uint32_t(s[0]) | (uint32_t(s[1]) << 8) | (uint32_t(s[2]) << 16);
}
inline uint32_t Load32(const uint8_t* s) {
  uint32_t v;
  memcpy(&v, s, 4);
  return v;
}
inline void Store32(uint8_t* d, uint32_t v) { memcpy(d, &v, 4); }
inline uint32_t Keyed(uint32_t rgb, uint32_t key) { return rgb == key ? rgb : rgb | 0xFF000000u; }

// Field layout of a 16-bit destination fed from 8-bit channels at source shifts 16, 8, 0, 24:
// each field is the channel's top bits moved to their place in one shift and one mask.
struct Narrow16 {
  int right[4], left[4];  // one of the two is 0
  uint32_t mask[4];       // the field in the destination; 0 for a channel not taken
  uint32_t constant;      // unused bits, and the full alpha when the source has none
};

Narrow16 MakeNarrow16(const ConvertPlan& p, bool sourceAlpha) {
  const ColorFormat* df = p.df;
  const int sshift[4] = {16, 8, 0, 24};
  const int bits[4] = {df->redBitCount, df->greenBitCount, df->blueBitCount, df->alphaBitCount};
  const int dshift[4] = {df->redShift, df->greenShift, df->blueShift, df->alphaShift};
  const uint32_t masks[4] = {df->redFieldMask, df->greenFieldMask, df->blueFieldMask,
                             df->alphaFieldMask};
  Narrow16 n = {};
  for (int i = 0; i < 4; i++) {
    bool used = bits[i] > 0 && (i < 3 || sourceAlpha);
    if (!used) continue;                 // shifts 0, mask 0: nothing taken
    int take = sshift[i] + 8 - bits[i];  // the channel's top bits[i] bits start here
    n.right[i] = take > dshift[i] ? take - dshift[i] : 0;
    n.left[i] = take < dshift[i] ? dshift[i] - take : 0;
    n.mask[i] = masks[i];
  }
  n.constant = df->unusedFieldMask & 0xFFFF;
  if (!sourceAlpha && bits[3]) n.constant |= df->alphaFieldMask;  // the destination's full alpha
  return n;
}

inline uint16_t Narrow16Pixel(const Narrow16& n, uint32_t v) {
  uint32_t out = n.constant;
  for (int i = 0; i < 4; i++) out |= ((v >> n.right[i]) << n.left[i]) & n.mask[i];
  return uint16_t(out);
}

inline uint32_t From565(uint32_t v, uint32_t top) {
  uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
  r = (r << 3) + r * 7 / 31;
  g = (g << 2) + g * 3 / 63;
  b = (b << 3) + b * 7 / 31;
  return top | (r << 16) | (g << 8) | b;
}

#ifdef LM_CONVERT_X86

// --- SSE2 ---

__attribute__((target("sse2"))) void OrTop32Sse2(const RowJob& j, uint32_t top) {
  const __m128i mask = _mm_set1_epi32(int(top));
  int x = 0;
  for (; x + 8 <= j.width; x += 8) {
    __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(j.s + x * 4));
    __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(j.s + x * 4 + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(j.d + x * 4), _mm_or_si128(v0, mask));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(j.d + x * 4 + 16), _mm_or_si128(v1, mask));
  }
  for (; x < j.width; x++) Store32(j.d + x * 4, Load32(j.s + x * 4) | top);
}

__attribute__((target("sse2"))) inline __m128i KeyedSse2(__m128i rgb, __m128i key, __m128i top) {
  __m128i match = _mm_cmpeq_epi32(rgb, key);
  return _mm_or_si128(rgb, _mm_andnot_si128(match, top));
}

__attribute__((target("sse2"))) void Keyed32Sse2(const RowJob& j, uint32_t key) {
  const __m128i low = _mm_set1_epi32(0x00FFFFFF), top = _mm_set1_epi32(int(0xFF000000u));
  const __m128i k = _mm_set1_epi32(int(key));
  int x = 0;
  for (; x + 4 <= j.width; x += 4) {
    __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(j.s + x * 4)), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(j.d + x * 4), KeyedSse2(v, k, top));
  }
  for (; x < j.width; x++) Store32(j.d + x * 4, Keyed(Load32(j.s + x * 4) & 0xFFFFFF, key));
}

// Colour from a 32-bit source, alpha from a 32-bit alpha image's red byte.
__attribute__((target("sse2"))) void AlphaImage32Sse2(const RowJob& j) {
  const __m128i low = _mm_set1_epi32(0x00FFFFFF), top = _mm_set1_epi32(int(0xFF000000u));
  int x = 0;
  for (; x + 4 <= j.width; x += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(j.s + x * 4));
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(j.a + x * 4));
    __m128i out = _mm_or_si128(_mm_and_si128(v, low), _mm_and_si128(_mm_slli_epi32(a, 8), top));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(j.d + x * 4), out);
  }
  for (; x < j.width; x++)
    Store32(j.d + x * 4,
            (Load32(j.s + x * 4) & 0xFFFFFF) | ((Load32(j.a + x * 4) << 8) & 0xFF000000u));
}

// Eight pixels a step through LANES (four 32-bit pixels in, their 16-bit values sign-extended in
// 32-bit lanes out), the rest one at a time by the plain rule.
template <typename Lanes>
__attribute__((target("sse2"))) inline void NarrowRowEightAtATime(const RowJob& j,
                                                                  const Narrow16& n, Lanes lanes) {
  int x = 0;
  for (; x + 8 <= j.width; x += 8) {
    __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(j.s + x * 4));
    __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(j.s + x * 4 + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(j.d + x * 2),
                     _mm_packs_epi32(lanes(v0), lanes(v1)));
  }
  for (; x < j.width; x++) {
    uint16_t o = Narrow16Pixel(n, Load32(j.s + x * 4));
    memcpy(j.d + x * 2, &o, 2);
  }
}

#define LM_NARROW16_FIELD(v, i) \
  _mm_and_si128(_mm_sll_epi32(_mm_srl_epi32(v, right##i), left##i), mask##i)

__attribute__((target("sse2"))) void Narrow16Sse2(const RowJob& j, const Narrow16& n) {
  // Written out channel by channel so that every count and mask stays in a register.
  const __m128i right0 = _mm_cvtsi32_si128(n.right[0]), left0 = _mm_cvtsi32_si128(n.left[0]);
  const __m128i right1 = _mm_cvtsi32_si128(n.right[1]), left1 = _mm_cvtsi32_si128(n.left[1]);
  const __m128i right2 = _mm_cvtsi32_si128(n.right[2]), left2 = _mm_cvtsi32_si128(n.left[2]);
  const __m128i right3 = _mm_cvtsi32_si128(n.right[3]), left3 = _mm_cvtsi32_si128(n.left[3]);
  const __m128i mask0 = _mm_set1_epi32(int(n.mask[0])), mask1 = _mm_set1_epi32(int(n.mask[1]));
  const __m128i mask2 = _mm_set1_epi32(int(n.mask[2])), mask3 = _mm_set1_epi32(int(n.mask[3]));
  const __m128i constant = _mm_set1_epi32(int(n.constant));
  auto lanes = [&](__m128i v) __attribute__((target("sse2"))) {
    __m128i out = _mm_or_si128(_mm_or_si128(constant, LM_NARROW16_FIELD(v, 0)),
                               _mm_or_si128(LM_NARROW16_FIELD(v, 1), LM_NARROW16_FIELD(v, 2)));
    out = _mm_or_si128(out, LM_NARROW16_FIELD(v, 3));
    // Signed packing keeps the low 16 bits once they are sign-extended.
    return _mm_srai_epi32(_mm_slli_epi32(out, 16), 16);
  };
  NarrowRowEightAtATime(j, n, lanes);
}
#undef LM_NARROW16_FIELD

// The common layouts with their shifts as constants (immediate shifts are cheaper than shifts
// by a register): every field there is a right shift and a mask.
template <int R, int G, int B, int A>
__attribute__((target("sse2"))) void Narrow16FixedSse2(const RowJob& j, const Narrow16& n) {
  const __m128i mr = _mm_set1_epi32(int(n.mask[0])), mg = _mm_set1_epi32(int(n.mask[1]));
  const __m128i mb = _mm_set1_epi32(int(n.mask[2])), ma = _mm_set1_epi32(int(n.mask[3]));
  const __m128i constant = _mm_set1_epi32(int(n.constant));
  auto lanes = [&](__m128i v) __attribute__((target("sse2"))) {
    __m128i out = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, R), mr),
                               _mm_and_si128(_mm_srli_epi32(v, G), mg));
    out = _mm_or_si128(out, _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, B), mb), constant));
    if (A) out = _mm_or_si128(out, _mm_and_si128(_mm_srli_epi32(v, A), ma));
    return _mm_srai_epi32(_mm_slli_epi32(out, 16), 16);
  };
  NarrowRowEightAtATime(j, n, lanes);
}

// 4-4-4-4: the top nibble of each byte, two pixels' nibbles joined in 16-bit lanes and packed
// to bytes. keep clears the alpha nibble when the source has no alpha; constant sets it.
__attribute__((target("sse2"))) void Narrow4444Sse2(const RowJob& j, const Narrow16& n,
                                                    uint16_t keep) {
  const __m128i nibbles = _mm_set1_epi32(int(0xF0F0F0F0u)), low = _mm_set1_epi16(0x00FF);
  const __m128i keepMask = _mm_set1_epi16(short(keep)),
                constant = _mm_set1_epi16(short(n.constant));
  auto lanes = [&](__m128i v) __attribute__((target("sse2"))) {
    __m128i t = _mm_srli_epi32(_mm_and_si128(v, nibbles), 4);  // bytes B, G, R, A as 0..15
    return _mm_and_si128(_mm_or_si128(t, _mm_srli_epi16(t, 4)), low);
  };
  int x = 0;
  for (; x + 8 <= j.width; x += 8) {
    __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(j.s + x * 4));
    __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(j.s + x * 4 + 16));
    __m128i out = _mm_packus_epi16(lanes(v0), lanes(v1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(j.d + x * 2),
                     _mm_or_si128(_mm_and_si128(out, keepMask), constant));
  }
  for (; x < j.width; x++) {
    uint16_t o = Narrow16Pixel(n, Load32(j.s + x * 4));
    memcpy(j.d + x * 2, &o, 2);
  }
}

void To565Ssse3(const RowJob& j, const Narrow16& n);
void Narrow4444Ssse3(const RowJob& j, const Narrow16& n, uint16_t keep);

// Picks the constant-shift form for R5G6B5, X1R5G5B5 / A1R5G5B5 and A4R4G4B4 / X4R4G4B4.
void Narrow16Row(const RowJob& j, const Narrow16& n, bool ssse3) {
  bool right = !n.left[0] && !n.left[1] && !n.left[2] && !n.left[3];
  bool alpha = n.mask[3] != 0;
  auto is = [&](int r, int g, int b, int a) {
    return right && n.right[0] == r && n.right[1] == g && n.right[2] == b &&
           (!alpha || n.right[3] == a);
  };
  if (is(8, 5, 3, 0) && !alpha && n.constant == 0)
    return ssse3 ? To565Ssse3(j, n) : Narrow16FixedSse2<8, 5, 3, 0>(j, n);
  if (is(8, 5, 3, 0) && !alpha) return Narrow16FixedSse2<8, 5, 3, 0>(j, n);
  if (is(9, 6, 3, 16))
    return alpha ? Narrow16FixedSse2<9, 6, 3, 16>(j, n) : Narrow16FixedSse2<9, 6, 3, 0>(j, n);
  if (is(12, 8, 4, 16)) {
    const uint16_t keep = alpha ? 0xFFFF : 0x0FFF;
    return ssse3 ? Narrow4444Ssse3(j, n, keep) : Narrow4444Sse2(j, n, keep);
  }
  Narrow16Sse2(j, n);
}

// R5G6B5 to 8-8-8: v << 3 plus v * 7 / 31 (and v << 2 plus v * 3 / 63 for green); the divisions
// are exact as multiplications by 14799 / 65536 and 3121 / 65536 over the field ranges.
__attribute__((target("sse2"))) void From565Sse2(const RowJob& j, uint32_t top) {
  const __m128i m5 = _mm_set1_epi16(14799), m6 = _mm_set1_epi16(3121);
  const __m128i five = _mm_set1_epi16(31), six = _mm_set1_epi16(63);
  const __m128i high = _mm_set1_epi16(short(top >> 16));
  int x = 0;
  for (; x + 8 <= j.width; x += 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(j.s + x * 2));
    __m128i r = _mm_srli_epi16(v, 11);
    __m128i g = _mm_and_si128(_mm_srli_epi16(v, 5), six);
    __m128i b = _mm_and_si128(v, five);
    r = _mm_add_epi16(_mm_slli_epi16(r, 3), _mm_mulhi_epu16(r, m5));
    g = _mm_add_epi16(_mm_slli_epi16(g, 2), _mm_mulhi_epu16(g, m6));
    b = _mm_add_epi16(_mm_slli_epi16(b, 3), _mm_mulhi_epu16(b, m5));
    __m128i gb = _mm_or_si128(_mm_slli_epi16(g, 8), b);  // low half of each pixel
    __m128i ar = _mm_or_si128(high, r);                  // high half
    _mm_storeu_si128(reinterpret_cast<__m128i*>(j.d + x * 4), _mm_unpacklo_epi16(gb, ar));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(j.d + x * 4 + 16), _mm_unpackhi_epi16(gb, ar));
  }
  for (; x < j.width; x++) {
    uint16_t v;
    memcpy(&v, j.s + x * 2, 2);
    Store32(j.d + x * 4, From565(v, top));
  }
}

// --- SSSE3 ---

// Four 3-byte pixels spread to four 4-byte ones, the top byte zero.
__attribute__((target("ssse3"))) inline __m128i Spread24(const uint8_t* s) {
  const __m128i order = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), order);
}

// A 16-byte load of four 3-byte pixels reads 4 bytes more than it uses: the loop stops while
// those are still inside the row.
__attribute__((target("ssse3"))) void Rgb24To32Ssse3(const RowJob& j, bool key, uint32_t keyValue) {
  const __m128i top = _mm_set1_epi32(int(0xFF000000u)), k = _mm_set1_epi32(int(keyValue));
  int x = 0;
  for (; x + 6 <= j.width; x += 4) {
    __m128i v = Spread24(j.s + x * 3);
    __m128i out =
        key ? _mm_or_si128(v, _mm_andnot_si128(_mm_cmpeq_epi32(v, k), top)) : _mm_or_si128(v, top);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(j.d + x * 4), out);
  }
  for (; x < j.width; x++) {
    uint32_t rgb = Rgb24At(j.s + x * 3);
    Store32(j.d + x * 4, key ? Keyed(rgb, keyValue) : rgb | 0xFF000000u);
  }
}

__attribute__((target("ssse3"))) void Rgb24AlphaImage32Ssse3(const RowJob& j) {
  const __m128i top = _mm_set1_epi32(int(0xFF000000u));
  int x = 0;
  for (; x + 6 <= j.width; x += 4) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(j.a + x * 4));
    __m128i out = _mm_or_si128(Spread24(j.s + x * 3), _mm_and_si128(_mm_slli_epi32(a, 8), top));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(j.d + x * 4), out);
  }
  for (; x < j.width; x++)
    Store32(j.d + x * 4, Rgb24At(j.s + x * 3) | ((Load32(j.a + x * 4) << 8) & 0xFF000000u));
}

// R5G6B5, eight pixels a step. One byte shuffle per four pixels gathers each pixel's red and
// green into one 16-bit lane and its blue into another, so that every field is one shift or one
// mask of eight pixels at once: ten operations for eight pixels, where the shifts per 32-bit
// pixel take more than twice as many (this pair is the one bound by arithmetic, not by memory).
__attribute__((target("ssse3"))) void To565Ssse3(const RowJob& j, const Narrow16& n) {
  const __m128i gather = _mm_setr_epi8(1, 2, 5, 6, 9, 10, 13, 14, 0, -1, 4, -1, 8, -1, 12, -1);
  const __m128i red = _mm_set1_epi16(short(0xF800)), green = _mm_set1_epi16(0x07E0);
  int x = 0;
  for (; x + 8 <= j.width; x += 8) {
    __m128i s0 =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(j.s + x * 4)), gather);
    __m128i s1 = _mm_shuffle_epi8(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(j.s + x * 4 + 16)), gather);
    __m128i rg = _mm_unpacklo_epi64(s0, s1);  // red << 8 | green
    __m128i b = _mm_unpackhi_epi64(s0, s1);   // blue
    __m128i out = _mm_or_si128(_mm_and_si128(rg, red), _mm_and_si128(_mm_slli_epi16(rg, 3), green));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(j.d + x * 2),
                     _mm_or_si128(out, _mm_srli_epi16(b, 3)));
  }
  for (; x < j.width; x++) {
    uint16_t o = Narrow16Pixel(n, Load32(j.s + x * 4));
    memcpy(j.d + x * 2, &o, 2);
  }
}

// 4-4-4-4, eight pixels a step: each byte's top nibble moved down, and one multiply-add per
// four pixels joins the two nibbles of each pixel half into one byte (low + high x 16).
__attribute__((target("ssse3"))) void Narrow4444Ssse3(const RowJob& j, const Narrow16& n,
                                                      uint16_t keep) {
  const __m128i nibbles = _mm_set1_epi8(0x0F), join = _mm_set1_epi16(0x1001);
  const __m128i keepMask = _mm_set1_epi16(short(keep)),
                constant = _mm_set1_epi16(short(n.constant));
  const bool whole = keep == 0xFFFF && n.constant == 0;  // the common A8R8G8B8 source
  int x = 0;
  for (; x + 8 <= j.width; x += 8) {
    __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(j.s + x * 4));
    __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(j.s + x * 4 + 16));
    v0 = _mm_maddubs_epi16(_mm_and_si128(_mm_srli_epi32(v0, 4), nibbles), join);
    v1 = _mm_maddubs_epi16(_mm_and_si128(_mm_srli_epi32(v1, 4), nibbles), join);
    __m128i out = _mm_packus_epi16(v0, v1);
    if (!whole) out = _mm_or_si128(_mm_and_si128(out, keepMask), constant);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(j.d + x * 2), out);
  }
  for (; x < j.width; x++) {
    uint16_t o = Narrow16Pixel(n, Load32(j.s + x * 4));
    memcpy(j.d + x * 2, &o, 2);
  }
}

#endif  // LM_CONVERT_X86

enum Kernel {
  kNone,
  kOrTop32,
  kKeyed32,
  kAlphaImage32,
  kNarrow16,
  kFrom565,
  kRgb24To32,
  kRgb24Keyed,
  kRgb24AlphaImage32
};

// The kernel for this plan at this path, or kNone.
Kernel Choose(const ConvertPlan& p, int path) {
  const ColorFormat* sf = p.sf;
  const ColorFormat* df = p.df;
  if (path < kConvertSse2 || p.black || p.alphaFromRed) return kNone;
  bool rgb32 = IsRgb32(sf), rgb24 = IsRgb24(sf);
  bool noSourceAlpha = sf->alphaFieldMask == 0;
  if (rgb32 || rgb24) {
    bool ssse3 = path >= kConvertSsse3;
    if (IsXrgbDest(df)) return rgb32 ? kOrTop32 : ssse3 ? kRgb24To32 : kNone;
    if (IsArgbDest(df) && noSourceAlpha) {
      if (p.alphaKind == kAlphaFull) return rgb32 ? kOrTop32 : ssse3 ? kRgb24To32 : kNone;
      if (p.alphaKind == kAlphaKey) return rgb32 ? kKeyed32 : ssse3 ? kRgb24Keyed : kNone;
      if (p.alphaKind == kAlphaImage && p.af->bytesPerPixel == 4 &&
          p.af->redFieldMask == 0xFF0000 && p.af->redShift == 16)
        return rgb32 ? kAlphaImage32 : ssse3 ? kRgb24AlphaImage32 : kNone;
    }
    if (rgb32 && IsNarrow16Dest(df) &&
        (p.alphaKind == kAlphaFull ||
         (p.alphaKind == kAlphaSource && sf->alphaFieldMask == 0xFF000000)))
      return kNarrow16;
    return kNone;
  }
  if (Is565Source(sf) && (IsXrgbDest(df) || (IsArgbDest(df) && p.alphaKind == kAlphaFull)))
    return kFrom565;
  return kNone;
}

}  // namespace

int ConvertPathAvailable() {
  static const int available = DetectPath();
  return available;
}

int ConvertPathInUse() {
  int limit = PathLimit.load(std::memory_order_relaxed);
  int available = ConvertPathAvailable();
  return limit < available ? limit : available;
}

int LimitConvertPath(int limit) {
  PathLimit.store(limit < kConvertPlain ? kConvertPlain : limit, std::memory_order_relaxed);
  return ConvertPathInUse();
}

bool ConvertRectangleVector(const ConvertPlan& p) {
#ifdef LM_CONVERT_X86
  const int path = ConvertPathInUse();
  Kernel kernel = Choose(p, path);
  if (kernel == kNone) return false;
  const uint32_t key = (p.keyRed << 16) | (p.keyGreen << 8) | p.keyBlue;
  Narrow16 narrow = {};
  if (kernel == kNarrow16) narrow = MakeNarrow16(p, p.alphaKind == kAlphaSource);
  for (int y = 0; y < p.height; y++) {
    RowJob j = {p.src + y * p.srcPitch, p.alpha ? p.alpha + y * p.alphaPitch : nullptr,
                p.dst + y * p.dstPitch, p.width};
    switch (kernel) {
      case kOrTop32: OrTop32Sse2(j, 0xFF000000u); break;
      case kKeyed32: Keyed32Sse2(j, key); break;
      case kAlphaImage32: AlphaImage32Sse2(j); break;
      case kNarrow16: Narrow16Row(j, narrow, path >= kConvertSsse3); break;
      case kFrom565: From565Sse2(j, 0xFF000000u); break;
      case kRgb24To32: Rgb24To32Ssse3(j, false, 0); break;
      case kRgb24Keyed: Rgb24To32Ssse3(j, true, key); break;
      case kRgb24AlphaImage32: Rgb24AlphaImage32Ssse3(j); break;
      case kNone: break;
    }
  }
  return true;
#else
  (void)p;
  return false;
#endif
}

}  // namespace LmLib
