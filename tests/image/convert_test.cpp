// ConvertPixels against a straightforward implementation of the conversion rule, over a table of
// layouts and every flag, plus the cases that pin the rule down.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "image/color_format.h"
#include "image/convert_pixels.h"
#include "image/format_codes.h"

using namespace LmLib;

namespace {

// Reads n bytes as a little-endian value; Store writes a value back the same way.
uint32_t Load(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; i++) v |= uint32_t(p[i]) << (8 * i);
  return v;
}
void Store(uint8_t* p, int n, uint32_t v) {
  for (int i = 0; i < n; i++) p[i] = uint8_t(v >> (8 * i));
}
// A narrower field drops its low bits, and a wider one shifts up and fills the new low bits from
// the value: going from 5 to 8 bits turns 31 into 248 + 31 * 7 / 31 = 255 and 16 into 128 + 16 * 7
// / 31 = 131. A width of 0 on either side gives 0.
uint32_t Rescale(uint32_t v, int s, int d) {
  if (s == 0 || d == 0) return 0;
  if (d < s) return v >> (s - d);
  if (d == s) return v;
  uint64_t m = (1ull << (d - s)) - 1, ms = (1ull << s) - 1;
  return uint32_t((uint64_t(v) << (d - s)) + v * m / ms);
}
uint32_t Field(uint32_t v, uint32_t mask, int shift) { return (v & mask) >> shift; }

// The test sets key, alphaImage, black and fromRed from bits 1, 2, 4 and 8 of a counter.
struct Flags {
  bool key, alphaImage, black, fromRed;
};

// The conversion rule written out plainly, one pixel at a time.
uint32_t Reference(const ColorFormat& d, const ColorFormat& s, const ColorFormat* af, uint32_t sv,
                   uint32_t av, Flags f, uint32_t keyColor) {
  // needed means the destination has alpha and something supplies it; fromImage means alpha comes
  // from the alpha image, which happens only when the source has none; key applies only when
  // nothing supplies alpha, the destination has alpha and fromRed is off.
  bool dA = d.alphaBitCount > 0, sA = s.alphaBitCount > 0;
  bool needed = dA && (f.alphaImage || sA);
  bool fromImage = dA && f.alphaImage && !sA;
  bool key = f.key && !needed && dA && !f.fromRed;
  uint32_t v = sv;
  // A palette source reads its entry's four bytes as the pixel value, so the source masks apply to
  // the entry.
  if (s.bytesPerPixel == 1) {
    const uint8_t* e = s.paletteEntries[sv];
    v = e[0] | (e[1] << 8) | (e[2] << 16) | (uint32_t(e[3]) << 24);
  }
  uint32_t r = Field(v, s.redFieldMask, s.redShift), g = Field(v, s.greenFieldMask, s.greenShift),
           b = Field(v, s.blueFieldMask, s.blueShift);
  uint32_t full = (1u << d.alphaBitCount) - 1, a;
  if (key) {
    // The key is packed into the source's own layout, through the palette for 1-byte sources, and
    // compared on red, green and blue only, so a key pixel with different alpha or unused bits
    // still matches.
    uint32_t packed;
    if (s.bytesPerPixel == 1) {
      const uint8_t* e =
          s.paletteEntries[PackColor(&s, keyColor >> 16, keyColor >> 8, keyColor, 255)];
      packed = e[0] | (e[1] << 8) | (e[2] << 16);
    } else {
      packed = PackColor(&s, keyColor >> 16, keyColor >> 8, keyColor, 255);
    }
    bool match = r == Field(packed, s.redFieldMask, s.redShift) &&
                 g == Field(packed, s.greenFieldMask, s.greenShift) &&
                 b == Field(packed, s.blueFieldMask, s.blueShift);
    a = match ? 0 : full;
  } else if (fromImage) {
    // Only the red of the alpha image is used, read through the palette when the alpha format has
    // one byte per pixel.
    uint32_t red = af->bytesPerPixel == 1 ? af->paletteEntries[av][2]
                                          : Field(av, af->redFieldMask, af->redShift);
    a = Rescale(red, af->bytesPerPixel == 1 ? 8 : af->redBitCount, d.alphaBitCount);
  } else if (!sA) {
    a = full;
  } else {
    a = Rescale(Field(v, s.alphaFieldMask, s.alphaShift), s.alphaBitCount, d.alphaBitCount);
  }
  // fromRed replaces alpha with the source's red field, taken before red is rescaled.
  if (f.fromRed) a = r;
  r = Rescale(r, s.redBitCount, d.redBitCount);
  g = Rescale(g, s.greenBitCount, d.greenBitCount);
  b = Rescale(b, s.blueBitCount, d.blueBitCount);
  // black clears the colour but keeps the alpha worked out above.
  if (f.black) r = g = b = 0;
  uint32_t out = ((a << d.alphaShift) & d.alphaFieldMask) | (r << d.redShift) |
                 (g << d.greenShift) | (b << d.blueShift);
  // Unused bits are set in every layout except the 3-byte one.
  if (d.bytesPerPixel != 3) out |= d.unusedFieldMask;
  return out;
}

// Returns copies, so the palette source can be appended without touching the table.
std::vector<ColorFormat> TableFormats() {
  std::vector<ColorFormat> out;
  for (uint32_t code : {kFmtR8G8B8, kFmtA8R8G8B8, kFmtX8R8G8B8, kFmtR5G6B5, kFmtX1R5G5B5,
                        kFmtA1R5G5B5, kFmtA4R4G4B4, kFmtA8R3G3B2, kFmtX4R4G4B4, kFmtA2B10G10R10,
                        kFmtA8B8G8R8, kFmtX8B8G8R8, kFmtA2R10G10B10})
    out.push_back(*ColorFormatForDeviceFormat(code));
  return out;
}

ColorFormat RandomPalette(std::mt19937& rng) {
  ColorFormat f;
  memset(&f, 0, sizeof(f));
  MakePalette8Format(&f);
  for (int i = 0; i < 256; i++)
    for (int k = 0; k < 4; k++) f.paletteEntries[i][k] = uint8_t(rng());
  return f;
}

}  // namespace

TEST(ImageConvert, EveryPairAndFlagMatchesTheRule) {
  std::mt19937 rng(1234);
  std::vector<ColorFormat> sources = TableFormats(), dests = TableFormats();
  sources.push_back(RandomPalette(rng));
  ColorFormat grey;
  memset(&grey, 0, sizeof(grey));
  MakeGray8Format(&grey);
  // alphaFormats[flags & 1] picks the grey format when the key bit is on and X8R8G8B8 otherwise,
  // so each alpha format meets the alpha image with the key both on and off.
  ColorFormat alphaFormats[2] = {*ColorFormatForDeviceFormat(kFmtX8R8G8B8), grey};
  const int w = 7, h = 3;
  const uint32_t keyColor = 0x00FF00FF;
  int checked = 0;
  for (const ColorFormat& s : sources) {
    // Source and destination rows are w * 4 bytes whatever the format, with 8 spare bytes at the
    // end.
    std::vector<uint8_t> src(size_t(w) * h * 4 + 8);
    for (auto& b : src) b = uint8_t(rng());
    // Make some pixels equal to the key so the key path is exercised.
    if (s.bytesPerPixel > 1)
      Store(&src[s.bytesPerPixel], s.bytesPerPixel, PackColor(&s, 255, 0, 255, 255));
    std::vector<uint8_t> alpha(size_t(w) * h * 4 + 8);
    for (auto& b : alpha) b = uint8_t(rng());
    for (const ColorFormat& d : dests) {
      for (int flags = 0; flags < 16; flags++) {
        Flags f = {bool(flags & 1), bool(flags & 2), bool(flags & 4), bool(flags & 8)};
        const ColorFormat& af = alphaFormats[flags & 1];
        std::vector<uint8_t> dst(size_t(w) * h * 4 + 8, 0xCD);
        // The rectangle starts at column 1 but is written from column 0 of the destination, which
        // is why the check reads x - 1.
        ImageRect rect = {1, 0, w, h};
        int result = ConvertPixels(dst.data(), w * 4, &d, src.data(), w * 4, &s,
                                   f.alphaImage ? alpha.data() : nullptr, w * af.bytesPerPixel, &af,
                                   0, 0, &rect, f.key, keyColor, f.black, f.fromRed, 0);
        ASSERT_EQ(result, 0);
        for (int y = 0; y < h; y++)
          for (int x = 1; x < w; x++) {
            uint32_t sv = Load(&src[size_t(y) * w * 4 + x * s.bytesPerPixel], s.bytesPerPixel);
            uint32_t av = Load(&alpha[size_t(y) * w * af.bytesPerPixel + x * af.bytesPerPixel],
                               af.bytesPerPixel);
            uint32_t expect = Reference(d, s, &af, sv, av, f, keyColor);
            // keyOn and sameLayout repeat the conditions under which ConvertPixels copies rows
            // byte for byte; in that case the expected value is the source pixel itself, with its
            // unused and alpha bits.
            bool keyOn =
                f.key && !f.fromRed && d.alphaBitCount > 0 && !f.alphaImage && s.alphaBitCount == 0;
            bool sameLayout = !keyOn && !f.alphaImage && !f.black && !f.fromRed &&
                              s.bytesPerPixel > 1 && SameColorLayout(&s, &d);
            if (sameLayout) expect = sv;  // rows copied byte for byte
            uint32_t got =
                Load(&dst[size_t(y) * w * 4 + (x - 1) * d.bytesPerPixel], d.bytesPerPixel);
            // Narrow destinations are compared on their own bytes only.
            if (d.bytesPerPixel < 4) expect &= (1u << (8 * d.bytesPerPixel)) - 1;
            ASSERT_EQ(got, expect)
                << "src bits " << int(s.bitsPerPixel) << " masks " << std::hex << s.redFieldMask
                << "/" << s.alphaFieldMask << " dst " << d.redFieldMask << "/" << d.alphaFieldMask
                << " flags " << flags << " at " << x << "," << y;
            // 14 sources × 13 destinations × 16 flag sets × 18 pixels make 52416 checks.
            checked++;
          }
        // Nothing written past the rectangle's last pixel in a row.
        EXPECT_EQ(dst[size_t(6) * d.bytesPerPixel], 0xCD);
      }
    }
  }
  EXPECT_GT(checked, 10000);
}

TEST(ImageConvert, EmptyRectangleAndChannelFormatsFail) {
  uint8_t buffer[16] = {};
  // Left equal to right gives no pixels and a result of -1.
  ImageRect empty = {2, 0, 2, 1};
  const ColorFormat* argb = ColorFormatForDeviceFormat(kFmtA8R8G8B8);
  EXPECT_EQ(ConvertPixels(buffer, 16, argb, buffer, 16, argb, nullptr, 0, nullptr, 0, 0, &empty, 0,
                          0, 0, 0, 0),
            -1);
  ImageRect one = {0, 0, 1, 1};
  // A G16R16 destination is refused with -1.
  EXPECT_EQ(ConvertPixels(buffer, 16, ColorFormatForDeviceFormat(kFmtG16R16), buffer, 16, argb,
                          nullptr, 0, nullptr, 0, 0, &one, 0, 0, 0, 0, 0),
            -1);
}

TEST(ImageConvert, RoundTripThrough565) {
  const ColorFormat* x = ColorFormatForDeviceFormat(kFmtX8R8G8B8);
  const ColorFormat* r565 = ColorFormatForDeviceFormat(kFmtR5G6B5);
  uint32_t src[2] = {0xFFFFFFFF, 0xFF080000}, back[2];
  uint16_t mid[2];
  ImageRect rect = {0, 0, 2, 1};
  // The middle buffer's pitch is 4 bytes, two 2-byte pixels.
  ConvertPixels(mid, 4, r565, src, 8, x, nullptr, 0, nullptr, 0, 0, &rect, 0, 0, 0, 0, 0);
  // Red 8 becomes 8 >> 3 = 1 in five bits.
  EXPECT_EQ(mid[1] >> 11, 1);
  ConvertPixels(back, 8, x, mid, 4, r565, nullptr, 0, nullptr, 0, 0, &rect, 0, 0, 0, 0, 0);
  EXPECT_EQ(back[0], 0xFFFFFFFFu);
  // The unused top byte is set again on the way back, which makes the leading 0xFF.
  EXPECT_EQ(back[1], 0xFF080000u);
}

TEST(ImageConvert, ColorKeyOnlyWithoutSourceAlpha) {
  const ColorFormat* argb = ColorFormatForDeviceFormat(kFmtA8R8G8B8);
  const ColorFormat* rgb = ColorFormatForDeviceFormat(kFmtR8G8B8);
  uint8_t src[6] = {0xFF, 0x00, 0xFF, 0xFE, 0x00, 0xFF};  // magenta, then almost magenta
  uint32_t out[2];
  ImageRect rect = {0, 0, 2, 1};
  ConvertPixels(out, 8, argb, src, 6, rgb, nullptr, 0, nullptr, 0, 0, &rect, 1, 0xFF00FF, 0, 0, 0);
  // The exact key reads back with alpha 0 and the near miss reads back opaque; the source bytes
  // run blue, green, red.
  EXPECT_EQ(out[0], 0x00FF00FFu);
  EXPECT_EQ(out[1], 0xFFFF00FEu);
  uint32_t argbSrc[2] = {0x40FF00FF, 0x80000000};
  // With alpha in the source, the key is not applied and each alpha passes through.
  ConvertPixels(out, 8, argb, argbSrc, 8, argb, nullptr, 0, nullptr, 0, 0, &rect, 1, 0xFF00FF, 0, 0,
                0);
  EXPECT_EQ(out[0], 0x40FF00FFu);
  EXPECT_EQ(out[1], 0x80000000u);
}

TEST(ImageConvert, AlphaImageRedBecomesAlpha) {
  const ColorFormat* x = ColorFormatForDeviceFormat(kFmtX8R8G8B8);
  uint32_t src = 0x00123456, alpha = 0x00800000, out32 = 0;
  uint16_t out16 = 0;
  ImageRect rect = {0, 0, 1, 1};
  // The red 0x80 of the alpha image becomes the alpha; in A4R4G4B4 it is cut to 0x80 >> 4 = 8.
  ConvertPixels(&out32, 4, ColorFormatForDeviceFormat(kFmtA8R8G8B8), &src, 4, x, &alpha, 4, x, 0, 0,
                &rect, 0, 0, 0, 0, 0);
  EXPECT_EQ(out32, 0x80123456u);
  ConvertPixels(&out16, 2, ColorFormatForDeviceFormat(kFmtA4R4G4B4), &src, 4, x, &alpha, 4, x, 0, 0,
                &rect, 0, 0, 0, 0, 0);
  EXPECT_EQ(out16 >> 12, 8);
}

TEST(ImageConvert, PaletteToPaletteRemapsOrCopies) {
  ColorFormat a, b;
  memset(&a, 0, sizeof(a));
  MakePalette8Format(&a);
  // b starts as a copy of a, so every entry not set below is black in both palettes.
  b = a;
  a.paletteEntries[1][2] = 250;  // red
  a.paletteEntries[2][1] = 250;  // green
  b.paletteEntries[7][1] = 240;
  b.paletteEntries[9][2] = 240;
  uint8_t src[3] = {1, 2, 0}, dst[3] = {};
  ImageRect rect = {0, 0, 3, 1};
  // The last argument turns on remapping by colour: a's red entry 1 goes to b's red entry 9, green
  // entry 2 goes to 7, and black entry 0 goes to b's first black entry, 0. This call returns 0.
  EXPECT_EQ(ConvertPixels(dst, 3, &b, src, 3, &a, nullptr, 0, nullptr, 0, 0, &rect, 0, 0, 0, 0, 1),
            0);
  EXPECT_EQ(dst[0], 9);
  EXPECT_EQ(dst[1], 7);
  EXPECT_EQ(dst[2], 0);
  // Equal palettes: the indexes themselves, and the largest one is returned.
  EXPECT_EQ(ConvertPixels(dst, 3, &a, src, 3, &a, nullptr, 0, nullptr, 0, 0, &rect, 0, 0, 0, 0, 1),
            2);
  EXPECT_EQ(dst[0], 1);
  EXPECT_EQ(dst[1], 2);
  // Without the remap flag the indexes are copied even between different palettes.
  EXPECT_EQ(ConvertPixels(dst, 3, &b, src, 3, &a, nullptr, 0, nullptr, 0, 0, &rect, 0, 0, 0, 0, 0),
            2);
  // True colour into a palette: nearest entry; 5-bit fields are brought to 8 bits first.
  uint16_t red565 = 0xF800;
  ImageRect one = {0, 0, 1, 1};
  ConvertPixels(dst, 3, &b, &red565, 2, ColorFormatForDeviceFormat(kFmtR5G6B5), nullptr, 0, nullptr,
                0, 0, &one, 0, 0, 0, 0, 0);
  // 0xF800 is red 31, widened to 255, and its nearest entry in b is entry 9 with red 240.
  EXPECT_EQ(dst[0], 9);
}
