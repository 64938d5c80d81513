/*
 * Checks how MakeColorFormat and the fixed makers fill a ColorFormat, how PackColor and
 * UnpackColor map levels to bit fields and palette entries, and what the lookups by device format
 * or texture kind return. Each test starts from a struct that is either filled or zeroed, so
 * fields that a maker leaves alone can be told apart.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "image/color_format.h"
#include "image/format_codes.h"

using namespace LmLib;

TEST(ImageColorFormat, MakeColorFormatDerivesShiftsAndUnusedBits) {
  ColorFormat f;
  // Filling every byte with 0x77 exposes any field that MakeColorFormat leaves unset, and the
  // palette check below shows the whole struct is cleared.
  memset(&f, 0x77, sizeof(f));
  MakeColorFormat(&f, 32, 0xFF0000, 0xFF00, 0xFF, 0, 0, 0, 0);
  // With red, green and blue in the low 24 of 32 bits, the top 8 bits belong to no channel.
  EXPECT_EQ(f.unusedFieldMask, 0xFF000000u);
  EXPECT_EQ(f.unusedShift, 24);
  EXPECT_EQ(f.unusedBitCount, 8);
  EXPECT_EQ(f.redShift, 16);
  EXPECT_EQ(f.redBitCount, 8);
  EXPECT_EQ(f.bytesPerPixel, 4);
  EXPECT_EQ(f.paletteEntries[200][1], 0);  // cleared whole
  MakeColorFormat(&f, 24, 0xFF0000, 0xFF00, 0xFF, 0, 0, 0, 0);
  EXPECT_EQ(f.unusedFieldMask, 0u);
  EXPECT_EQ(f.unusedShift, 0);
  EXPECT_EQ(f.unusedBitCount, 0);
  // With no masks and a bit count of 0, the 4 and 16 given further on yield 4 channels and 8 bytes
  // per pixel, that is 4 × 16 bits.
  MakeColorFormat(&f, 0, 0, 0, 0, 0, 4, 16, 0);
  EXPECT_EQ(f.bitsPerPixel, 0);
  EXPECT_EQ(f.bytesPerPixel, 8);
  EXPECT_EQ(f.channelCount, 4);
}

TEST(ImageColorFormat, FixedMakersMatchTheirTable) {
  ColorFormat f;
  memset(&f, 0, sizeof(f));
  f.paletteEntries[5][0] = 9;
  MakeXrgb32Format(&f);
  EXPECT_EQ(f.unusedFieldMask, 0xFF000000u);
  EXPECT_EQ(f.unusedShift, 24);
  MakeArgb32Format(&f);
  EXPECT_EQ(f.alphaFieldMask, 0xFF000000u);
  EXPECT_EQ(f.alphaShift, 24);
  EXPECT_EQ(f.unusedFieldMask, 0u);
  MakeRgb24Format(&f);
  EXPECT_EQ(f.bytesPerPixel, 3);
  // Palette8 keeps the palette as it was, here entry 5's 9, while Gray8 overwrites it, setting
  // entry i to i in its colour bytes and 0 in its fourth byte.
  MakePalette8Format(&f);
  EXPECT_EQ(f.bytesPerPixel, 1);
  EXPECT_EQ(f.unusedFieldMask, 0xFF000000u);
  EXPECT_EQ(f.paletteEntries[5][0], 9);  // palette left alone
  MakeGray8Format(&f);
  EXPECT_EQ(f.paletteEntries[5][0], 5);
  EXPECT_EQ(f.paletteEntries[200][2], 200);
  EXPECT_EQ(f.paletteEntries[200][3], 0);
}

TEST(ImageColorFormat, PackColorTruncatesAndSetsUnusedBits) {
  const ColorFormat* x555 = ColorFormatForDeviceFormat(kFmtX1R5G5B5);
  // Each 5-bit field of 255 is 31, and the unused top bit is set as well, which gives 0xFFFF.
  EXPECT_EQ(PackColor(x555, 255, 255, 255, 0), 0xFFFFu);
  const ColorFormat* r565 = ColorFormatForDeviceFormat(kFmtR5G6B5);
  // Levels are truncated, not rounded: 255 >> 3 = 31, 128 >> 2 = 32 and 7 >> 3 = 0.
  uint32_t v = PackColor(r565, 255, 128, 7, 0);
  EXPECT_EQ(v >> 11, 31u);
  EXPECT_EQ((v >> 5) & 63, 32u);
  EXPECT_EQ(v & 31, 0u);
  // Arguments are taken modulo 256.
  EXPECT_EQ(PackColor(ColorFormatForDeviceFormat(kFmtA8R8G8B8), 0x1FF, 0x100, 2, 0x180),
            0x80FF0002u);
  // Ten-bit fields get the level in their top bits.
  EXPECT_EQ(PackColor(ColorFormatForDeviceFormat(kFmtA2R10G10B10), 255, 0, 0, 255),
            (0x3FCu << 20) | 0xC0000000u);
}

TEST(ImageColorFormat, PackColorOnPaletteTakesNearestLowestIndex) {
  ColorFormat f;
  memset(&f, 0, sizeof(f));
  MakePalette8Format(&f);
  // Byte 2 of an entry holds red here.
  for (int i = 0; i < 256; i++) f.paletteEntries[i][2] = 200;  // all far from black
  f.paletteEntries[10][2] = 10;  // red 10: distance 100 from red 0... and from red 20
  f.paletteEntries[30][2] = 30;
  // Red 20 is 10 away from both entry 10 and entry 30, and the tie goes to the lower index; red 29
  // is nearer to entry 30.
  EXPECT_EQ(PackColor(&f, 20, 0, 0, 0), 10u);
  EXPECT_EQ(PackColor(&f, 29, 0, 0, 0), 30u);
}

TEST(ImageColorFormat, UnpackColorScalesNarrowFields) {
  int r, g, b, a;
  UnpackColor(ColorFormatForDeviceFormat(kFmtA1R5G5B5), 0x8000, &r, &g, &b, &a);
  EXPECT_EQ(a, 255);
  EXPECT_EQ(r, 0);
  UnpackColor(ColorFormatForDeviceFormat(kFmtA4R4G4B4), 0xF000, nullptr, nullptr, nullptr, &a);
  EXPECT_EQ(a, 255);
  UnpackColor(ColorFormatForDeviceFormat(kFmtR5G6B5), 32 << 5, &r, &g, &b, &a);
  // Green 32 of 63 becomes 32 * 255 / 63 = 129.5, taken down to 129.
  EXPECT_EQ(g, 129);
  EXPECT_EQ(a, 0);
  // X8R8G8B8 ignores the top byte 0x12, and alpha reads 0.
  UnpackColor(ColorFormatForDeviceFormat(kFmtX8R8G8B8), 0x12345678, &r, &g, &b, &a);
  EXPECT_EQ(r, 0x34);
  EXPECT_EQ(g, 0x56);
  EXPECT_EQ(b, 0x78);
  EXPECT_EQ(a, 0);
}

TEST(ImageColorFormat, LookupTables) {
  // Codes past the end of the tables and negative texture kinds give null.
  EXPECT_EQ(ColorFormatForDeviceFormat(28), nullptr);
  EXPECT_EQ(ColorFormatForTextureKind(25), nullptr);
  EXPECT_EQ(ColorFormatForTextureKind(-1), nullptr);
  const ColorFormat* a = ColorFormatForDeviceFormat(kFmtA2B10G10R10);
  EXPECT_EQ(a->redBitCount, 10);
  EXPECT_EQ(a->blueShift, 20);
  EXPECT_EQ(a->alphaBitCount, 2);
  EXPECT_EQ(ColorFormatForDeviceFormat(kFmtA16B16G16R16F)->bytesPerPixel, 8);
  EXPECT_EQ(ColorFormatForDeviceFormat(kFmtA32B32G32R32F)->bytesPerPixel, 16);
  const ColorFormat* c1 = ColorFormatForTextureKind(kTextureCompressed1);
  EXPECT_EQ(c1->compression, 1);
  EXPECT_EQ(c1->bitsPerPixel, 4);
  EXPECT_EQ(ColorFormatForTextureKind(kTextureCompressed4)->bitsPerPixel, 8);
  EXPECT_EQ(ColorFormatForTextureKind(kTextureAlpha16)->alphaFieldMask, 0xF000u);
  EXPECT_EQ(ColorFormatForTextureKind(kTextureAlphaTest16)->alphaFieldMask, 0x8000u);
  EXPECT_EQ(ColorFormatForTextureKind(kTextureTarget32)->unusedFieldMask, 0xFF000000u);
  EXPECT_EQ(ColorFormatForTextureKind(kTextureTwoChannel32Float)->bytesPerPixel, 8);
  EXPECT_EQ(ColorFormatForTextureKind(kTextureTwoChannel32Float)->floatChannels, 1);
  // Two lookups of the same format return the same pointer.
  EXPECT_EQ(ColorFormatForDeviceFormat(kFmtA8R8G8B8), ColorFormatForDeviceFormat(kFmtA8R8G8B8));
}
