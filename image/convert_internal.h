#pragma once
// Shared pieces of the pixel converter: raw pixel access, channel rescaling and the per-call plan.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "image/color_format.h"

namespace LmLib {

inline uint32_t LoadPixel(const uint8_t* p, int bytes) {
  switch (bytes) {
    case 1: return p[0];
    case 2: return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
    case 3: return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    default: {
      uint32_t v;
      memcpy(&v, p, 4);
      return v;
    }
  }
}

inline void StorePixel(uint8_t* p, int bytes, uint32_t v) {
  switch (bytes) {
    case 1: p[0] = uint8_t(v); break;
    case 2:
      p[0] = uint8_t(v);
      p[1] = uint8_t(v >> 8);
      break;
    case 3:
      p[0] = uint8_t(v);
      p[1] = uint8_t(v >> 8);
      p[2] = uint8_t(v >> 16);
      break;
    default: memcpy(p, &v, 4); break;
  }
}

// A palette entry read as 0x00RRGGBB with its fourth byte in bits 24..31.
inline uint32_t PaletteEntryValue(const ColorFormat* f, int index) {
  const uint8_t* e = f->paletteEntries[index & 0xFF];
  return uint32_t(e[0]) | (uint32_t(e[1]) << 8) | (uint32_t(e[2]) << 16) | (uint32_t(e[3]) << 24);
}

// A field value of s bits brought to d bits: truncation when narrowing, and when widening the
// maximum maps to the new maximum (5-bit 31 becomes 8-bit 255).
inline uint32_t RescaleField(uint32_t v, int s, int d) {
  if (s == 0 || d == 0) return 0;
  if (d < s) return v >> (s - d);
  if (d == s) return v;
  uint64_t wide = (uint64_t(v) << (d - s)) +
                  uint64_t(v) * ((uint64_t(1) << (d - s)) - 1) / ((uint64_t(1) << s) - 1);
  return uint32_t(wide);
}

inline uint32_t FieldOf(uint32_t value, uint32_t mask, int shift) {
  return (value & mask) >> shift;
}

inline bool ContiguousField(uint32_t mask, int shift, int bits) {
  if (bits == 0) return mask == 0;
  uint64_t expect = ((uint64_t(1) << bits) - 1) << shift;
  return uint64_t(mask) == expect;
}

enum AlphaSourceKind {
  kAlphaFull,    // destination's full alpha (source without alpha)
  kAlphaSource,  // source alpha field rescaled
  kAlphaImage,   // red field of the alpha image rescaled
  kAlphaKey,     // 0 where the colour key matches, else full
};

struct ConvertPlan {
  const uint8_t* src;
  ptrdiff_t srcPitch;
  const ColorFormat* sf;
  uint8_t* dst;
  ptrdiff_t dstPitch;
  const ColorFormat* df;
  const uint8_t* alpha;  // first alpha-image pixel of the rectangle, or null
  ptrdiff_t alphaPitch;
  const ColorFormat* af;
  int width, height;
  AlphaSourceKind alphaKind;
  bool alphaFromRed;
  bool black;
  uint32_t keyRed, keyGreen, keyBlue;  // key colour as source field values
};

// Exact per-pixel rule, usable for every mask layout (fields wider than 8 bits, masks with gaps).
uint32_t ConvertOnePixel(const ConvertPlan& plan, uint32_t srcValue, uint32_t alphaValue);
// Red field of one alpha-image pixel (palette alpha images: red of the entry) and its width.
uint32_t AlphaImageRed(const ColorFormat* af, const uint8_t* p, int* bits);
// Fills the whole rectangle; picks a dedicated loop where one applies.
void ConvertRectangle(const ConvertPlan& plan);
// The vector loops (convert_simd.cpp): fills the rectangle and returns true when one applies at
// the path in use.
bool ConvertRectangleVector(const ConvertPlan& plan);

}  // namespace LmLib
