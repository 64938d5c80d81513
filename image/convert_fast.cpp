// The pixel loops of ConvertPixels. Dedicated loops for the pairs the library converts most
// (texture filling and DIB output), a table-driven loop for every layout whose source fields are
// at most 8 bits wide, and the exact rule for the rest. All give the exact rule's result.
#include <cstring>

#include "image/convert_internal.h"

namespace LmLib {

namespace {

// True when red, green and blue are the 8-bit fields at bits 16..23, 8..15 and 0..7; the alpha and
// unused masks are left to the callers below.
bool HasRgb888(const ColorFormat* f) {
  return f->redFieldMask == 0xFF0000 && f->greenFieldMask == 0xFF00 && f->blueFieldMask == 0xFF;
}
bool IsRgb24(const ColorFormat* f) {
  return f->bytesPerPixel == 3 && HasRgb888(f) && f->alphaFieldMask == 0;
}
// The top byte may be alpha or anything else, since the unused mask is not checked; every loop
// that reads it either masks it off with 0xFFFFFF or overwrites it.
bool IsRgb888In32(const ColorFormat* f) {
  return f->bytesPerPixel == 4 && HasRgb888(f) &&
         (f->alphaFieldMask == 0 || f->alphaFieldMask == 0xFF000000);
}
// The unused byte must be exactly the top byte, because the dedicated loops write 0xFF there,
// which is what ConvertOnePixel produces by ORing in the unused mask.
bool IsXrgbDest(const ColorFormat* f) {
  return f->bytesPerPixel == 4 && HasRgb888(f) && f->alphaFieldMask == 0 &&
         f->unusedFieldMask == 0xFF000000;
}
bool IsArgbDest(const ColorFormat* f) {
  return f->bytesPerPixel == 4 && HasRgb888(f) && f->alphaFieldMask == 0xFF000000;
}
bool Is565(const ColorFormat* f) {
  return f->bytesPerPixel == 2 && f->redFieldMask == 0xF800 && f->greenFieldMask == 0x07E0 &&
         f->blueFieldMask == 0x001F && f->alphaFieldMask == 0 && f->unusedFieldMask == 0;
}
// The top bit is unused and is written as 1 (0x8000), matching the exact rule's OR of the unused
// mask into two-byte destinations.
bool IsX555(const ColorFormat* f) {
  return f->bytesPerPixel == 2 && f->redFieldMask == 0x7C00 && f->greenFieldMask == 0x03E0 &&
         f->blueFieldMask == 0x001F && f->alphaFieldMask == 0 && f->unusedFieldMask == 0x8000;
}

// SB is 3 or 4: three bytes are assembled low byte first, four are read as one word, so the top
// byte is still present and callers must mask it.
template <int SB>
inline uint32_t LoadRgb(const uint8_t* s) {
  if (SB == 3) return uint32_t(s[0]) | (uint32_t(s[1]) << 8) | (uint32_t(s[2]) << 16);
  uint32_t v;
  memcpy(&v, s, 4);
  return v;
}

// 8-8-8 source (24 or 32 bits) into A8R8G8B8 or X8R8G8B8 with the top byte written as 0xFF, or
// left 0 where the colour key matches.
template <int SB, bool Key>
void RgbTo32(const ConvertPlan& p) {
  const int width = p.width, height = p.height;
  // The key is packed as 0xRRGGBB from the source field values, which for an 8-8-8 source are
  // plain bytes, so it compares directly against the masked pixel.
  uint32_t key = (p.keyRed << 16) | (p.keyGreen << 8) | p.keyBlue;
  for (int y = 0; y < height; y++) {
    const uint8_t* __restrict s = p.src + y * p.srcPitch;
    uint8_t* __restrict d = p.dst + y * p.dstPitch;
    for (int x = 0; x < width; x++) {
      uint32_t rgb = LoadRgb<SB>(s + x * SB) & 0xFFFFFF;
      // A matching pixel keeps alpha 0 because its top byte was cleared by the 0xFFFFFF mask;
      // every other pixel gets full alpha, as kAlphaKey does in the exact rule.
      uint32_t out = (Key && rgb == key) ? rgb : rgb | 0xFF000000u;
      memcpy(d + x * 4, &out, 4);
    }
  }
}

// 8-8-8 source into A8R8G8B8 with alpha from an alpha image whose red sits at bits 16..23.
template <int SB>
void RgbTo32WithAlphaImage(const ConvertPlan& p) {
  const int width = p.width, height = p.height;
  // Bytes per alpha pixel; byte 2 of each one is bits 16..23, the alpha image's 8-bit red field,
  // which goes unchanged into the 8-bit destination alpha.
  int ab = p.af->bytesPerPixel;
  for (int y = 0; y < height; y++) {
    const uint8_t* __restrict s = p.src + y * p.srcPitch;
    const uint8_t* __restrict a = p.alpha + y * p.alphaPitch;
    uint8_t* __restrict d = p.dst + y * p.dstPitch;
    for (int x = 0; x < width; x++) {
      uint32_t out = (LoadRgb<SB>(s + x * SB) & 0xFFFFFF) | (uint32_t(a[x * ab + 2]) << 24);
      memcpy(d + x * 4, &out, 4);
    }
  }
}

// Four pixels at a time so the compiler can keep them in one vector register.
void Argb32ToXrgb32(const ConvertPlan& p) {
  const int width = p.width, height = p.height;
  for (int y = 0; y < height; y++) {
    const uint8_t* __restrict s = p.src + y * p.srcPitch;
    uint8_t* __restrict d = p.dst + y * p.dstPitch;
    int x = 0;
    // Whole groups of four pixels; the loop at the end finishes the zero to three pixels left
    // over.
    for (; x + 4 <= width; x += 4) {
      uint32_t v[4];
      memcpy(v, s + x * 4, 16);
      // Setting the top byte to 0xFF both drops any source alpha and fills the destination's
      // unused byte, as the exact rule does.
      v[0] |= 0xFF000000u;
      v[1] |= 0xFF000000u;
      v[2] |= 0xFF000000u;
      v[3] |= 0xFF000000u;
      memcpy(d + x * 4, v, 16);
    }
    for (; x < width; x++) {
      uint32_t v;
      memcpy(&v, s + x * 4, 4);
      v |= 0xFF000000u;
      memcpy(d + x * 4, &v, 4);
    }
  }
}

template <int SB, bool X555>
void RgbTo16(const ConvertPlan& p) {
  const int width = p.width, height = p.height;
  for (int y = 0; y < height; y++) {
    const uint8_t* __restrict s = p.src + y * p.srcPitch;
    uint8_t* __restrict d = p.dst + y * p.dstPitch;
    int x = 0;
    // The four-pixel path only applies to 4-byte sources, where 16 bytes hold exactly four pixels.
    if (SB == 4) {
      for (; x + 4 <= width; x += 4) {  // four at a time, as in Argb32ToXrgb32
        uint32_t v[4];
        uint16_t o[4];
        memcpy(v, s + x * 4, 16);
        // Each field keeps its top bits, matching RescaleField's truncation. For 565, 0x00FF8040
        // gives red 255>>3=31 (0xF800), green 0x80>>2=32 (0x0400) and blue 0x40>>3=8, so the
        // result is 0xFC08.
        for (int k = 0; k < 4; k++)
          o[k] = X555 ? uint16_t(((v[k] >> 9) & 0x7C00) | ((v[k] >> 6) & 0x03E0) |
                                 ((v[k] >> 3) & 0x1F) | 0x8000)
                      : uint16_t(((v[k] >> 8) & 0xF800) | ((v[k] >> 5) & 0x07E0) |
                                 ((v[k] >> 3) & 0x1F));
        memcpy(d + x * 2, o, 8);
      }
    }
    for (; x < width; x++) {
      uint32_t v = LoadRgb<SB>(s + x * SB);
      uint16_t out =
          X555 ? uint16_t(((v >> 9) & 0x7C00) | ((v >> 6) & 0x03E0) | ((v >> 3) & 0x1F) | 0x8000)
               : uint16_t(((v >> 8) & 0xF800) | ((v >> 5) & 0x07E0) | ((v >> 3) & 0x1F));
      memcpy(d + x * 2, &out, 2);
    }
  }
}

// The alpha of one alpha-image pixel at the destination's alpha width.
inline uint32_t ImageAlpha(const ConvertPlan& p, const uint8_t* a) {
  // Gives the same value ExactConvert passes to ConvertOnePixel, so a loop that ORs it in matches
  // the exact rule.
  int bits;
  uint32_t red = AlphaImageRed(p.af, a, &bits);
  return RescaleField(red, bits, p.df->alphaBitCount);
}

template <int DB>
void PaletteSource(const ConvertPlan& p) {
  const int width = p.width, height = p.height;
  // Every possible index gets an entry, so any source byte is in range. Entries are built with
  // alpha 0, so an alpha image's value must be ORed in afterwards.
  uint32_t lut[256];
  for (int i = 0; i < 256; i++) lut[i] = ConvertOnePixel(p, PaletteEntryValue(p.sf, i), 0);
  const ColorFormat* df = p.df;
  for (int y = 0; y < height; y++) {
    const uint8_t* s = p.src + y * p.srcPitch;
    uint8_t* d = p.dst + y * p.dstPitch;
    // With alpha taken from red, the table already holds each entry's red as alpha, so the alpha
    // image is not applied, just as ConvertOnePixel ignores it in that case.
    if (p.alpha && !p.alphaFromRed) {
      const uint8_t* a = p.alpha + y * p.alphaPitch;
      int ab = p.af->bytesPerPixel;
      for (int x = 0; x < width; x++) {
        uint32_t alpha =
            (uint64_t(ImageAlpha(p, a + x * ab)) << df->alphaShift) & df->alphaFieldMask;
        StorePixel(d + x * DB, DB, lut[s[x]] | alpha);
      }
    } else if (DB == 4) {
      // Four-byte destinations copy the table word directly instead of going through StorePixel.
      for (int x = 0; x < width; x++) memcpy(d + x * 4, &lut[s[x]], 4);
    } else {
      for (int x = 0; x < width; x++) StorePixel(d + x * DB, DB, lut[s[x]]);
    }
  }
}

// Per-channel tables: each source field value maps straight to its bits in the destination.
struct ChannelTables {
  // Indexed by source field values; TableUsable limits those fields to at most 8 bits, so 256
  // entries always suffice.
  uint32_t red[256], green[256], blue[256], alpha[256];
  uint32_t constant;  // unused bits and a fixed alpha
  // Alpha images: destination alpha bits by the alpha pixel's red field (or palette index).
  bool imageTable;
  int imageShift;
  uint32_t imageMask;
  uint32_t image[256];
};

// A zero-width field qualifies only with a zero mask; its table then has one entry, 0, since
// RescaleField returns 0 for zero widths.
bool TableField(uint32_t mask, int shift, int bits) {
  return bits <= 8 && ContiguousField(mask, shift, bits);
}

// Builds 2^s entries, each rescaled, shifted and clipped to the destination mask exactly as in
// ConvertOnePixel; for example s=5, d=8 maps entry 31 to 255. Black fills the table with zeros,
// matching the exact rule's zeroing of colours.
void FillChannel(uint32_t* table, int s, int d, int dshift, uint32_t dmask, bool black) {
  int count = 1 << s;
  for (int v = 0; v < count; v++)
    table[v] = black ? 0 : uint32_t((uint64_t(RescaleField(uint32_t(v), s, d)) << dshift) & dmask);
}

void BuildTables(const ConvertPlan& p, ChannelTables* t) {
  const ColorFormat* sf = p.sf;
  const ColorFormat* df = p.df;
  FillChannel(t->red, sf->redBitCount, df->redBitCount, df->redShift, df->redFieldMask, p.black);
  FillChannel(t->green, sf->greenBitCount, df->greenBitCount, df->greenShift, df->greenFieldMask,
              p.black);
  FillChannel(t->blue, sf->blueBitCount, df->blueBitCount, df->blueShift, df->blueFieldMask,
              p.black);
  int da = df->alphaBitCount;
  // A 32-bit alpha is handled separately because 1u << 32 is undefined.
  uint32_t full = da >= 32 ? 0xFFFFFFFFu : (1u << da) - 1;
  // Unused bits are set for every destination except 3-byte ones, as the exact rule does.
  t->constant = df->bytesPerPixel != 3 ? df->unusedFieldMask : 0;
  // Alpha from red stores the raw red value, not rescaled, since ConvertOnePixel takes alpha from
  // red before rescaling; the mask clips anything too wide.
  if (p.alphaFromRed) {
    for (int v = 0; v < (1 << sf->redBitCount); v++)
      t->alpha[v] = uint32_t((uint64_t(v) << df->alphaShift) & df->alphaFieldMask);
  } else if (p.alphaKind == kAlphaSource) {
    FillChannel(t->alpha, sf->alphaBitCount, da, df->alphaShift, df->alphaFieldMask, false);
  } else if (p.alphaKind == kAlphaFull) {
    // Full alpha is the same for every pixel, so it is folded into the constant. The colour key is
    // decided per pixel in TableConvert.
    t->constant |= uint32_t((uint64_t(full) << df->alphaShift) & df->alphaFieldMask);
  }
  t->imageTable = false;
  if (p.alphaKind == kAlphaImage && !p.alphaFromRed) {
    const ColorFormat* af = p.af;
    // Palette alpha images are indexed by the byte itself; the value is the entry's red byte
    // (index 2) widened or narrowed from 8 bits.
    if (af->bytesPerPixel == 1) {
      for (int i = 0; i < 256; i++)
        t->image[i] =
            uint32_t((uint64_t(RescaleField(af->paletteEntries[i][2], 8, da)) << df->alphaShift) &
                     df->alphaFieldMask);
      t->imageShift = 0;
      t->imageMask = 0xFF;
      t->imageTable = true;
    } else if (TableField(af->redFieldMask, af->redShift, af->redBitCount)) {
      FillChannel(t->image, af->redBitCount, da, df->alphaShift, df->alphaFieldMask, false);
      t->imageShift = af->redShift;
      t->imageMask = (1u << af->redBitCount) - 1;
      t->imageTable = true;
    }
  }
}

template <int SB, int DB>
void TableConvert(const ConvertPlan& p, const ChannelTables& t) {
  const int width = p.width, height = p.height;
  const ColorFormat* sf = p.sf;
  const ColorFormat* df = p.df;
  const int rs = sf->redShift, gs = sf->greenShift, bs = sf->blueShift, as = sf->alphaShift;
  // The 64-bit form for alpha avoids an undefined shift when the alpha field is 32 bits wide.
  const uint32_t rm = (1u << sf->redBitCount) - 1, gm = (1u << sf->greenBitCount) - 1,
                 bm = (1u << sf->blueBitCount) - 1,
                 am = uint32_t((uint64_t(1) << sf->alphaBitCount) - 1);
  const uint32_t fullAlpha =
      uint32_t((uint64_t(df->alphaBitCount >= 32 ? 0xFFFFFFFFu : (1u << df->alphaBitCount) - 1)
                << df->alphaShift) &
               df->alphaFieldMask);
  const bool fromRed = p.alphaFromRed;
  const AlphaSourceKind kind = p.alphaKind;
  for (int y = 0; y < height; y++) {
    const uint8_t* s = p.src + y * p.srcPitch;
    uint8_t* d = p.dst + y * p.dstPitch;
    // Null when there is no alpha image; it is only dereferenced for kAlphaImage, which
    // ConvertPixels sets only together with the alpha pointer.
    const uint8_t* a = p.alpha ? p.alpha + y * p.alphaPitch : nullptr;
    for (int x = 0; x < width; x++) {
      uint32_t v = LoadPixel(s + x * SB, SB);
      // Shift then mask gives the same value as FieldOf, because TableUsable only admits
      // contiguous fields.
      uint32_t r = (v >> rs) & rm, g = (v >> gs) & gm, b = (v >> bs) & bm;
      uint32_t out = t.red[r] | t.green[g] | t.blue[b] | t.constant;
      if (fromRed) {
        out |= t.alpha[r];
      } else if (kind == kAlphaSource) {
        out |= t.alpha[(v >> as) & am];
      } else if (kind == kAlphaKey) {
        // The key is compared with the unscaled source fields set by KeyAsSourceFields; a match
        // leaves alpha 0.
        if (!(r == p.keyRed && g == p.keyGreen && b == p.keyBlue)) out |= fullAlpha;
      } else if (kind == kAlphaImage) {
        const uint8_t* ap = a + x * p.af->bytesPerPixel;
        if (t.imageTable)
          out |= t.image[(LoadPixel(ap, p.af->bytesPerPixel) >> t.imageShift) & t.imageMask];
        else
          out |= uint32_t((uint64_t(ImageAlpha(p, ap)) << df->alphaShift) & df->alphaFieldMask);
      }
      StorePixel(d + x * DB, DB, out);
    }
  }
}

template <int SB>
void TableConvertTo(const ConvertPlan& p, const ChannelTables& t) {
  // One-byte destinations never get here: ConvertPixels sends them to ConvertToPalette.
  switch (p.df->bytesPerPixel) {
    case 2: TableConvert<SB, 2>(p, t); break;
    case 3: TableConvert<SB, 3>(p, t); break;
    default: TableConvert<SB, 4>(p, t); break;
  }
}

bool TableUsable(const ConvertPlan& p) {
  const ColorFormat* sf = p.sf;
  if (!TableField(sf->redFieldMask, sf->redShift, sf->redBitCount) ||
      !TableField(sf->greenFieldMask, sf->greenShift, sf->greenBitCount) ||
      !TableField(sf->blueFieldMask, sf->blueShift, sf->blueBitCount))
    return false;
  // Source alpha is checked only when it is actually read; alpha taken from red reuses the red
  // field, which was already checked.
  if (p.alphaKind == kAlphaSource &&
      !TableField(sf->alphaFieldMask, sf->alphaShift, sf->alphaBitCount))
    return false;
  return true;
}

void ExactConvert(const ConvertPlan& p) {
  const int width = p.width, height = p.height;
  int sb = p.sf->bytesPerPixel, db = p.df->bytesPerPixel;
  for (int y = 0; y < height; y++) {
    const uint8_t* s = p.src + y * p.srcPitch;
    uint8_t* d = p.dst + y * p.dstPitch;
    const uint8_t* a = p.alpha ? p.alpha + y * p.alphaPitch : nullptr;
    for (int x = 0; x < width; x++) {
      // Without an alpha image the value is 0, which ConvertOnePixel ignores for every kind but
      // kAlphaImage.
      uint32_t alpha = a ? ImageAlpha(p, a + x * p.af->bytesPerPixel) : 0;
      StorePixel(d + x * db, db, ConvertOnePixel(p, LoadPixel(s + x * sb, sb), alpha));
    }
  }
}

bool TryDedicated(const ConvertPlan& p) {
  const ColorFormat* sf = p.sf;
  const ColorFormat* df = p.df;
  // Black output clears the colours, which none of the dedicated loops do.
  if (p.black) return false;
  bool rgb24 = IsRgb24(sf), rgb32 = IsRgb888In32(sf);
  if (!rgb24 && !rgb32) return false;
  // X8R8G8B8 destinations take no alpha at all, so alpha from red or a colour key has nothing to
  // write there.
  if (IsXrgbDest(df)) {  // no destination alpha: the source alpha is dropped
    if (rgb32)
      Argb32ToXrgb32(p);
    else
      RgbTo32<3, false>(p);
    return true;
  }
  if (Is565(df) || IsX555(df)) {
    bool x555 = IsX555(df);
    if (rgb24) {
      if (x555)
        RgbTo16<3, true>(p);
      else
        RgbTo16<3, false>(p);
    } else {
      if (x555)
        RgbTo16<4, true>(p);
      else
        RgbTo16<4, false>(p);
    }
    return true;
  }
  // This case only applies when the alpha image's red field is the 8-bit field at bits 16..23, so
  // RgbTo32WithAlphaImage can copy that byte into alpha.
  if (IsArgbDest(df) && !p.alphaFromRed && sf->alphaFieldMask == 0 && p.alphaKind == kAlphaImage &&
      (p.af->bytesPerPixel == 3 || p.af->bytesPerPixel == 4) && p.af->redFieldMask == 0xFF0000) {
    if (rgb24)
      RgbTo32WithAlphaImage<3>(p);
    else
      RgbTo32WithAlphaImage<4>(p);
    return true;
  }
  if (IsArgbDest(df) && !p.alphaFromRed && sf->alphaFieldMask == 0 &&
      (p.alphaKind == kAlphaFull || p.alphaKind == kAlphaKey)) {
    bool key = p.alphaKind == kAlphaKey;
    if (rgb24) {
      if (key)
        RgbTo32<3, true>(p);
      else
        RgbTo32<3, false>(p);
    } else {
      if (key)
        RgbTo32<4, true>(p);
      else
        RgbTo32<4, false>(p);
    }
    return true;
  }
  return false;
}

}  // namespace

void ConvertRectangle(const ConvertPlan& p) {
  // The order is vector loops, then dedicated loops, then the palette table, then channel tables,
  // and finally the exact rule; each one writes the whole rectangle when it applies.
  if (ConvertRectangleVector(p)) return;
  if (TryDedicated(p)) return;
  // Here a one-byte source is a palette index, because palette destinations have already been
  // handled by ConvertToPalette.
  if (p.sf->bytesPerPixel == 1) {
    switch (p.df->bytesPerPixel) {
      case 2: PaletteSource<2>(p); return;
      case 3: PaletteSource<3>(p); return;
      default: PaletteSource<4>(p); return;
    }
  }
  if (!TableUsable(p)) {
    ExactConvert(p);
    return;
  }
  ChannelTables t;
  BuildTables(p, &t);
  switch (p.sf->bytesPerPixel) {
    case 2: TableConvertTo<2>(p, t); break;
    case 3: TableConvertTo<3>(p, t); break;
    default: TableConvertTo<4>(p, t); break;
  }
}

}  // namespace LmLib
