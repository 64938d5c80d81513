// ConvertPixels: the decisions taken once per call, the palette destinations and the exact
// per-pixel rule the fast loops must match.
#include "image/convert_pixels.h"

#include <cstring>

#include "image/convert_internal.h"

namespace LmLib {

// Palette alpha images yield the red byte of the entry (entries are blue, green, red, fourth),
// with a width of 8.
uint32_t AlphaImageRed(const ColorFormat* af, const uint8_t* p, int* bits) {
  if (af->bytesPerPixel == 1) {
    *bits = 8;
    return af->paletteEntries[p[0]][2];
  }
  *bits = af->redBitCount;
  uint32_t red = FieldOf(LoadPixel(p, af->bytesPerPixel), af->redFieldMask, af->redShift);
  // Clears bits above the field width, which a mask with gaps can leave, so the value fits the
  // width RescaleField is given.
  if (af->redBitCount < 32) red &= (1u << af->redBitCount) - 1;
  return red;
}

// This is the reference result: every faster loop in ConvertRectangle must write the same bits as
// this function for each pixel.
uint32_t ConvertOnePixel(const ConvertPlan& plan, uint32_t v, uint32_t alphaValue) {
  const ColorFormat* sf = plan.sf;
  const ColorFormat* df = plan.df;
  uint32_t r = FieldOf(v, sf->redFieldMask, sf->redShift);
  uint32_t g = FieldOf(v, sf->greenFieldMask, sf->greenShift);
  uint32_t b = FieldOf(v, sf->blueFieldMask, sf->blueShift);
  int da = df->alphaBitCount;
  uint32_t full = da >= 32 ? 0xFFFFFFFFu : (1u << da) - 1;
  uint32_t a;
  // Red is taken before rescaling, so a 5-bit red of 31 gives alpha 31, not 255; the mask below
  // clips it to the alpha field.
  if (plan.alphaFromRed) {
    a = r;
  } else {
    switch (plan.alphaKind) {
      case kAlphaKey:
        a = (r == plan.keyRed && g == plan.keyGreen && b == plan.keyBlue) ? 0 : full;
        break;
      // The alpha image's value arrives already rescaled to the destination alpha width by
      // ImageAlpha.
      case kAlphaImage: a = alphaValue; break;
      case kAlphaSource:
        a = RescaleField(FieldOf(v, sf->alphaFieldMask, sf->alphaShift), sf->alphaBitCount, da);
        break;
      default: a = full; break;
    }
  }
  r = RescaleField(r, sf->redBitCount, df->redBitCount);
  g = RescaleField(g, sf->greenBitCount, df->greenBitCount);
  b = RescaleField(b, sf->blueBitCount, df->blueBitCount);
  // Alpha is worked out before this line, so black output still keeps alpha taken from red or from
  // the key.
  if (plan.black) r = g = b = 0;
  // Each field is kept inside its own mask, so a value wider than its field (alpha taken from
  // red, masks with gaps in a forged file) cannot spill into its neighbours.
  uint32_t out = ((uint64_t(a) << df->alphaShift) & df->alphaFieldMask) |
                 ((uint64_t(r) << df->redShift) & df->redFieldMask) |
                 ((uint64_t(g) << df->greenShift) & df->greenFieldMask) |
                 ((uint64_t(b) << df->blueShift) & df->blueFieldMask);
  // The unused bits are set to 1 for every destination except 3-byte ones.
  if (df->bytesPerPixel != 3) out |= df->unusedFieldMask;
  return out;
}

// Palette to palette with different palettes: every index becomes the nearest colour of the
// destination palette.
static void RemapPalette(const ConvertPlan& p) {
  uint8_t map[256];
  for (int i = 0; i < 256; i++) {
    const uint8_t* e = p.sf->paletteEntries[i];
    // One map entry per source index: the entry's red, green and blue (bytes 2, 1, 0) are matched
    // against the destination palette by PackColor.
    map[i] = uint8_t(PackColor(p.df, e[2], e[1], e[0], 0));
  }
  for (int y = 0; y < p.height; y++) {
    const uint8_t* s = p.src + y * p.srcPitch;
    uint8_t* d = p.dst + y * p.dstPitch;
    for (int x = 0; x < p.width; x++) d[x] = map[s[x]];
  }
}

// True colour into a palette: nearest colour per pixel, the fields first brought to 8 bits.
static void QuantiseToPalette(const ConvertPlan& p) {
  const ColorFormat* sf = p.sf;
  int bytes = sf->bytesPerPixel;
  // Remembers the last pixel value, so a run of identical pixels calls PackColor only once;
  // haveLast prevents the first pixel from matching a made-up previous value.
  uint32_t lastValue = 0;
  uint8_t lastIndex = 0;
  bool haveLast = false;
  for (int y = 0; y < p.height; y++) {
    const uint8_t* s = p.src + y * p.srcPitch;
    uint8_t* d = p.dst + y * p.dstPitch;
    for (int x = 0; x < p.width; x++, s += bytes) {
      uint32_t v = LoadPixel(s, bytes);
      if (!haveLast || v != lastValue) {
        // Each field is cut to its own width before being widened to 8 bits, so masks with gaps
        // stay within range.
        int r = int(RescaleField(FieldOf(v, sf->redFieldMask, sf->redShift) &
                                     (sf->redBitCount < 32 ? (1u << sf->redBitCount) - 1 : ~0u),
                                 sf->redBitCount, 8));
        int g = int(RescaleField(FieldOf(v, sf->greenFieldMask, sf->greenShift) &
                                     (sf->greenBitCount < 32 ? (1u << sf->greenBitCount) - 1 : ~0u),
                                 sf->greenBitCount, 8));
        int b = int(RescaleField(FieldOf(v, sf->blueFieldMask, sf->blueShift) &
                                     (sf->blueBitCount < 32 ? (1u << sf->blueBitCount) - 1 : ~0u),
                                 sf->blueBitCount, 8));
        lastIndex = uint8_t(PackColor(p.df, r, g, b, 0));
        lastValue = v;
        haveLast = true;
      }
      d[x] = lastIndex;
    }
  }
}

// Copies the rows unchanged and returns the largest index written, which ConvertPixels returns to
// its caller.
static int CopyIndexes(const ConvertPlan& p) {
  int largest = 0;
  for (int y = 0; y < p.height; y++) {
    const uint8_t* s = p.src + y * p.srcPitch;
    uint8_t* d = p.dst + y * p.dstPitch;
    memcpy(d, s, size_t(p.width));
    for (int x = 0; x < p.width; x++)
      if (s[x] > largest) largest = s[x];
  }
  return largest;
}

// One-byte destinations that take a value rather than an index (alpha taken from red): the
// exact per-pixel rule, byte by byte. The 8-bit blend images fill this way.
static void ConvertToByteValues(const ConvertPlan& p) {
  const ColorFormat* sf = p.sf;
  int bytes = sf->bytesPerPixel;
  for (int y = 0; y < p.height; y++) {
    const uint8_t* s = p.src + y * p.srcPitch;
    uint8_t* d = p.dst + y * p.dstPitch;
    for (int x = 0; x < p.width; x++, s += bytes) {
      // A palette source is read as its entry value, so the red that goes into the byte comes from
      // the palette, not from the index.
      uint32_t v = bytes == 1 ? PaletteEntryValue(sf, s[0]) : LoadPixel(s, bytes);
      d[x] = uint8_t(ConvertOnePixel(p, v, 0));
    }
  }
}

// Palette destinations: remap, quantise or copy indexes; with alpha from red the general rule
// applies; any other source writes nothing.
static int ConvertToPalette(const ConvertPlan& p, bool remapFlag) {
  const ColorFormat* sf = p.sf;
  // Only palettes that really differ are remapped; identical palettes fall through to the plain
  // index copy.
  if (remapFlag && sf->bytesPerPixel == 1 &&
      memcmp(sf->paletteEntries, p.df->paletteEntries, sizeof(sf->paletteEntries)) != 0) {
    RemapPalette(p);
    return 0;
  }
  int sb = sf->bitsPerPixel;
  if ((sb == 16 || sb == 24 || sb == 32) && !p.alphaFromRed) {
    QuantiseToPalette(p);
    return 0;
  }
  // The plain copy only applies when nothing would change the indexes; a black palette source
  // without alpha from red falls through and nothing is written.
  if (sb == 8 && sf->bytesPerPixel == 1 && !p.black && !p.alphaFromRed) return CopyIndexes(p);
  if (p.alphaFromRed && sf->bytesPerPixel >= 1 && sf->bytesPerPixel <= 4) ConvertToByteValues(p);
  return 0;
}

// keyColor is read as 0x00RRGGBB and packed into the source format, so the key is compared at the
// source's own field precision. For palette sources the nearest entry's colour becomes the key.
static void KeyAsSourceFields(ConvertPlan* p, uint32_t keyColor) {
  const ColorFormat* sf = p->sf;
  int kr = int((keyColor >> 16) & 0xFF), kg = int((keyColor >> 8) & 0xFF),
      kb = int(keyColor & 0xFF);
  uint32_t packed;
  if (sf->bytesPerPixel == 1)
    packed = PaletteEntryValue(sf, int(PackColor(sf, kr, kg, kb, 255)));
  else
    packed = PackColor(sf, kr, kg, kb, 255);
  p->keyRed = FieldOf(packed, sf->redFieldMask, sf->redShift);
  p->keyGreen = FieldOf(packed, sf->greenFieldMask, sf->greenShift);
  p->keyBlue = FieldOf(packed, sf->blueFieldMask, sf->blueShift);
}

int ConvertPixels(void* destPixels, int destPitch, const ColorFormat* destFormat,
                  const void* srcPixels, int srcPitch, const ColorFormat* srcFormat,
                  const void* alphaPixels, int alphaPitch, const ColorFormat* alphaFormat,
                  int destX, int destY, const ImageRect* rect, int colorKeyFlag, uint32_t keyColor,
                  int blackFlag, int alphaFromRed, int paletteRemap) {
  // Returns -1 for block-compressed and channel formats; an alpha image in such a format is
  // dropped on the next line instead.
  if (!IsMaskFormat(destFormat) || !IsMaskFormat(srcFormat)) return -1;
  if (alphaPixels && (!alphaFormat || !IsMaskFormat(alphaFormat))) alphaPixels = nullptr;
  bool destAlpha = destFormat->alphaBitCount > 0;
  bool srcAlpha = srcFormat->alphaBitCount > 0;
  bool alphaNeeded = destAlpha && (alphaPixels || srcAlpha);
  // Source alpha takes priority over an alpha image: an image is used only when the source has no
  // alpha field.
  bool fromImage = destAlpha && alphaPixels && !srcAlpha;
  // The key is used only when the destination has alpha that nothing else fills, and alpha is not
  // taken from red.
  bool key = colorKeyFlag && !alphaNeeded && destAlpha && !alphaFromRed;
  int width = rect->right - rect->left, height = rect->bottom - rect->top;
  // An empty or inverted rectangle returns -1 before anything is written.
  if (width <= 0 || height <= 0) return -1;

  ConvertPlan p;
  // Zeroing leaves the alpha pointer null, along with the key fields and the alpha format, unless
  // they are set below.
  memset(&p, 0, sizeof(p));
  p.sf = srcFormat;
  p.df = destFormat;
  p.srcPitch = srcPitch;
  p.dstPitch = destPitch;
  // The rectangle selects source pixels; the destination is placed at destX, destY. The alpha
  // image below uses the same rectangle as the source.
  p.src = static_cast<const uint8_t*>(srcPixels) + ptrdiff_t(rect->top) * srcPitch +
          ptrdiff_t(rect->left) * srcFormat->bytesPerPixel;
  p.dst = static_cast<uint8_t*>(destPixels) + ptrdiff_t(destY) * destPitch +
          ptrdiff_t(destX) * destFormat->bytesPerPixel;
  p.width = width;
  p.height = height;
  p.black = blackFlag != 0;
  p.alphaFromRed = alphaFromRed != 0;
  // The priority order is key, then alpha image, then source alpha, then full alpha.
  p.alphaKind = key ? kAlphaKey : fromImage ? kAlphaImage : srcAlpha ? kAlphaSource : kAlphaFull;
  if (fromImage) {
    p.af = alphaFormat;
    p.alphaPitch = alphaPitch;
    p.alpha = static_cast<const uint8_t*>(alphaPixels) + ptrdiff_t(rect->top) * alphaPitch +
              ptrdiff_t(rect->left) * alphaFormat->bytesPerPixel;
  }
  if (key) KeyAsSourceFields(&p, keyColor);

  if (destFormat->bytesPerPixel == 1) return ConvertToPalette(p, paletteRemap != 0);
  // An identical layout with nothing to alter is a row-by-row copy of width times bytes per pixel;
  // any alpha image passed in blocks this path, even one that would go unused.
  if (SameColorLayout(srcFormat, destFormat) && srcFormat->bytesPerPixel != 1 && !key &&
      !alphaPixels && !p.black && !p.alphaFromRed) {
    size_t rowBytes = size_t(width) * srcFormat->bytesPerPixel;
    for (int y = 0; y < height; y++)
      memcpy(p.dst + y * p.dstPitch, p.src + y * p.srcPitch, rowBytes);
    return 0;
  }
  ConvertRectangle(p);
  return 0;
}

}  // namespace LmLib
