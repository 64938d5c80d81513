// ColorFormat makers and the two colour conversions every image operation uses.
#include "image/color_format.h"

#include <cstring>

namespace LmLib {

// The shift is the lowest set bit, and the count is the length of the run of ones starting there;
// bits past a gap are ignored. For example, 0x07E0 gives shift 5 and count 6. A zero mask runs s
// to 32 and is reset to shift 0, count 0.
void AnalyseMask(uint32_t mask, uint8_t* shift, uint8_t* bitCount) {
  int s = 0;
  while (s < 32 && !(mask & (1u << s))) s++;
  int n = 0;
  while (s + n < 32 && (mask & (1u << (s + n)))) n++;
  if (n == 0) s = 0;
  *shift = uint8_t(s);
  *bitCount = uint8_t(n);
}

// Handled separately because 1u << 32 is undefined in C++.
static uint32_t AllBitsOf(int bitsPerPixel) {
  return bitsPerPixel >= 32 ? 0xFFFFFFFFu : (1u << bitsPerPixel) - 1;
}

int MakeColorFormat(ColorFormat* format, int bitsPerPixel, uint32_t redMask, uint32_t greenMask,
                    uint32_t blueMask, uint32_t alphaMask, int channelCount, int bitsPerChannel,
                    int floatChannels) {
  memset(format, 0, sizeof(*format));
  // A nonzero channelCount and bitsPerChannel describe a per-channel format and the masks are
  // ignored. For example, 4 channels of 16 bits give 8 bytes per pixel.
  if (channelCount != 0 && bitsPerChannel != 0) {
    format->channelCount = uint8_t(channelCount);
    format->bitsPerChannel = uint8_t(bitsPerChannel);
    format->floatChannels = uint8_t(floatChannels);
    format->bytesPerPixel = uint8_t(channelCount * bitsPerChannel / 8);
    return 0;
  }
  format->bitsPerPixel = uint8_t(bitsPerPixel);
  format->bytesPerPixel = uint8_t(bitsPerPixel / 8);
  format->redFieldMask = redMask;
  format->greenFieldMask = greenMask;
  format->blueFieldMask = blueMask;
  format->alphaFieldMask = alphaMask;
  AnalyseMask(redMask, &format->redShift, &format->redBitCount);
  AnalyseMask(greenMask, &format->greenShift, &format->greenBitCount);
  AnalyseMask(blueMask, &format->blueShift, &format->blueBitCount);
  AnalyseMask(alphaMask, &format->alphaShift, &format->alphaBitCount);
  // Bits that belong to no mask become the unused field. For example, 32 bpp with the three 8-bit
  // colour masks and no alpha gives 0xFF000000 with shift 24 and count 8.
  format->unusedFieldMask = AllBitsOf(bitsPerPixel) & ~(redMask | greenMask | blueMask | alphaMask);
  AnalyseMask(format->unusedFieldMask, &format->unusedShift, &format->unusedBitCount);
  return 0;
}

// Red, green and blue 8 bits at 16, 8 and 0, the layout every fixed format shares.
static void SetRgb888(ColorFormat* format, int bitsPerPixel) {
  // Resets every non-palette field except unusedFieldMask, which each maker sets itself.
  // paletteEntries are left as they were.
  format->compression = 0;
  format->channelCount = 0;
  format->bitsPerChannel = 0;
  format->floatChannels = 0;
  format->bitsPerPixel = uint8_t(bitsPerPixel);
  format->bytesPerPixel = uint8_t(bitsPerPixel / 8);
  format->redBitCount = format->greenBitCount = format->blueBitCount = 8;
  format->redShift = 16;
  format->greenShift = 8;
  format->blueShift = 0;
  format->redFieldMask = 0x00FF0000;
  format->greenFieldMask = 0x0000FF00;
  format->blueFieldMask = 0x000000FF;
  format->alphaBitCount = 0;
  format->alphaShift = 0;
  format->alphaFieldMask = 0;
}

int MakeXrgb32Format(ColorFormat* format) {
  SetRgb888(format, 32);
  format->unusedFieldMask = 0xFF000000;
  format->unusedShift = 24;
  format->unusedBitCount = 8;
  return 0;
}

int MakeArgb32Format(ColorFormat* format) {
  SetRgb888(format, 32);
  format->alphaBitCount = 8;
  format->alphaShift = 24;
  format->alphaFieldMask = 0xFF000000;
  format->unusedFieldMask = 0;
  return 0;
}

int MakeRgb24Format(ColorFormat* format) {
  SetRgb888(format, 24);
  format->unusedFieldMask = 0;
  return 0;
}

int MakePalette8Format(ColorFormat* format) {
  // Since bytesPerPixel is 1, PackColor takes the palette path for this format and does not pack
  // it through the masks.
  SetRgb888(format, 8);
  format->unusedFieldMask = 0xFF000000;
  return 0;
}

int MakeGray8Format(ColorFormat* format) {
  MakePalette8Format(format);
  // Entry i holds i in bytes 0 to 2, which NearestPaletteIndex reads as blue, green and red.
  for (int i = 0; i < 256; i++) {
    format->paletteEntries[i][0] = uint8_t(i);
    format->paletteEntries[i][1] = uint8_t(i);
    format->paletteEntries[i][2] = uint8_t(i);
    format->paletteEntries[i][3] = 0;
  }
  return 0;
}

void UpdateUnusedMask(ColorFormat* format) {
  int used =
      format->redBitCount + format->greenBitCount + format->blueBitCount + format->alphaBitCount;
  // When the four field widths fill bitsPerPixel there are no unused bits. Otherwise the mask is
  // rebuilt from the field masks; unusedShift and unusedBitCount are not updated.
  if (used == format->bitsPerPixel) {
    format->unusedFieldMask = 0;
    return;
  }
  format->unusedFieldMask =
      AllBitsOf(format->bitsPerPixel) & ~(format->redFieldMask | format->greenFieldMask |
                                          format->blueFieldMask | format->alphaFieldMask);
}

// An 8-bit level brought to a field of the given width: truncation when narrower; a field wider
// than 8 bits (10-bit formats) gets the level in its top bits.
static uint32_t LevelToField(int level, int bitCount) {
  uint32_t v = uint32_t(level & 0xFF);
  if (bitCount == 0) return 0;
  // For example, level 200 into a 5-bit field gives 200 >> 3 = 25, and into a 10-bit field gives
  // 200 << 2 = 800.
  if (bitCount <= 8) return v >> (8 - bitCount);
  if (bitCount >= 32) return v << 24;
  return v << (bitCount - 8);
}

static int NearestPaletteIndex(const ColorFormat* format, int red, int green, int blue) {
  int best = 0;
  int bestDistance = 0xFFFFFF;
  // Checks the squared distance to all 256 entries. Only a strictly smaller distance replaces the
  // best one, so ties keep the lower index.
  for (int i = 0; i < 256; i++) {
    const uint8_t* e = format->paletteEntries[i];
    int db = e[0] - blue, dg = e[1] - green, dr = e[2] - red;
    int d = db * db + dg * dg + dr * dr;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

uint32_t PackColor(const ColorFormat* format, int red, int green, int blue, int alpha) {
  red &= 0xFF;
  green &= 0xFF;
  blue &= 0xFF;
  alpha &= 0xFF;
  // One-byte formats return a palette index. Other formats add in unusedFieldMask, so the unused
  // bits come out set: pure red in Xrgb32 packs to 0x00FF0000 + 0xFF000000 = 0xFFFF0000.
  if (format->bytesPerPixel == 1) return uint32_t(NearestPaletteIndex(format, red, green, blue));
  uint32_t value = (LevelToField(red, format->redBitCount) << format->redShift) +
                   (LevelToField(green, format->greenBitCount) << format->greenShift) +
                   (LevelToField(blue, format->blueBitCount) << format->blueShift) +
                   format->unusedFieldMask;
  // Formats without an alpha field ignore the alpha argument.
  if (format->alphaBitCount > 0)
    value += LevelToField(alpha, format->alphaBitCount) << format->alphaShift;
  return value;
}

// A field of n bits scaled to 0..255 with integer division; width 0 gives 0.
static int ScaleField(uint32_t value, uint32_t mask, int shift, int bitCount) {
  // For example, a 5-bit field holding 31 gives 255, and one holding 16 gives 16 × 255 / 31 = 131.
  if (bitCount == 0) return 0;
  uint64_t field = (value & mask) >> shift;
  uint64_t max = (uint64_t(1) << bitCount) - 1;
  if (field > max) field = max;  // a mask with gaps (forged file) must not leave 0..255
  return int(field * 255 / max);
}

int UnpackColor(const ColorFormat* format, uint32_t value, int* red, int* green, int* blue,
                int* alpha) {
  // When red, green and blue are all 8 bits wide they are read out directly with no scaling. Alpha
  // is scaled only when it is not 8 bits wide.
  if (format->redBitCount == 8 && format->greenBitCount == 8 && format->blueBitCount == 8) {
    if (red) *red = int(((value & format->redFieldMask) >> format->redShift) & 0xFF);
    if (green) *green = int(((value & format->greenFieldMask) >> format->greenShift) & 0xFF);
    if (blue) *blue = int(((value & format->blueFieldMask) >> format->blueShift) & 0xFF);
    if (alpha) {
      if (format->alphaBitCount == 8)
        *alpha = int(((value & format->alphaFieldMask) >> format->alphaShift) & 0xFF);
      else
        *alpha =
            ScaleField(value, format->alphaFieldMask, format->alphaShift, format->alphaBitCount);
    }
    return 0;
  }
  // A null output pointer skips that channel.
  if (red) *red = ScaleField(value, format->redFieldMask, format->redShift, format->redBitCount);
  if (green)
    *green = ScaleField(value, format->greenFieldMask, format->greenShift, format->greenBitCount);
  if (blue)
    *blue = ScaleField(value, format->blueFieldMask, format->blueShift, format->blueBitCount);
  if (alpha)
    *alpha = ScaleField(value, format->alphaFieldMask, format->alphaShift, format->alphaBitCount);
  return 0;
}

bool SameColorLayout(const ColorFormat* a, const ColorFormat* b) {
  // Compares only bitsPerPixel and the four field masks. Palettes, compression, channel layouts
  // and the unused mask are not compared, so two palette formats with different entries compare
  // equal.
  return a->bitsPerPixel == b->bitsPerPixel && a->redFieldMask == b->redFieldMask &&
         a->greenFieldMask == b->greenFieldMask && a->blueFieldMask == b->blueFieldMask &&
         a->alphaFieldMask == b->alphaFieldMask;
}

}  // namespace LmLib
