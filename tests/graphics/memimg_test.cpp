// Software images: creation rules, shared bases, fill clipping and transfers.
#include <gtest/gtest.h>

#include <cstring>

#include "image/memimg.h"

using namespace LmLib;

namespace {

// Checks the software image layer: pitch, exponent, pixel size and palette rules in MemImgCreate,
// refusals of bad requests, derived views sharing a reference-counted base, fill clipping,
// converting transfers, blend images, the product table and format lookup, and the soft image
// handle table. Pixel32 reads a 32-bit pixel at row y through the base's pitch and column x at 4
// bytes. Each view is released when its test is done; a derived view raises the base's reference
// count, so the base lives until the last view is released.
uint32_t Pixel32(const MEMIMG& v, int x, int y) {
  uint32_t p;
  memcpy(&p, v.pixels + (size_t)y * v.base->pitch + (size_t)x * 4, 4);
  return p;
}

TEST(MemImg, PitchAndExponent) {
  // In the table every pitch is the row size rounded up to a multiple of 16: 100 x 4 = 400 stays,
  // 10 x 4 = 40 becomes 48, and ten 1-byte pixels become 16. Only 256 and 16 are powers of two,
  // giving exponents 8 and 4; the others give -1. Alpha is kept only without a palette.
  struct Case {
    int width, type, palette, alpha, pitch, exponent, bytes, alphaAfter;
  } cases[] = {
      {100, 1, 0, 0, 400, -1, 4, 0}, {64, 1, 0, 0, 256, 8, 4, 0}, {10, 0, 0, 1, 48, -1, 4, 1},
      {10, 0, 1, 1, 16, 4, 1, 0},    {3, 2, 1, 1, 16, -1, 1, 0},  {8, 3, 0, 0, 16, 4, 2, 0},
  };
  for (const Case& c : cases) {
    MEMIMG view = {};
    ASSERT_EQ(MemImgCreate(&view, c.width, 4, -1, 0, c.type, c.palette, c.alpha, nullptr), 0);
    EXPECT_EQ(view.base->pitch, c.pitch) << c.width;
    EXPECT_EQ(view.base->pitchExponent, c.exponent) << c.width;
    EXPECT_EQ(MemImgBytesPerPixel(view.base), c.bytes) << c.width;
    EXPECT_EQ(view.base->alpha, c.alphaAfter) << c.width;
    // The format reports 1 byte only for palette images of type 0 or 1, and only those get a
    // palette table; otherwise the format matches the view's byte count.
    EXPECT_EQ(view.base->format->bytesPerPixel, c.palette && c.type <= 1 ? 1 : c.bytes);
    EXPECT_EQ(view.base->paletteTable != nullptr, c.palette && c.type <= 1);
    MemImgRelease(&view);
    // After release the view is invalid, so it can be created again.
    EXPECT_EQ(MemImgIsValid(&view), 0);
  }
}

TEST(MemImg, RefusesBadRequests) {
  MEMIMG view = {};
  EXPECT_EQ(MemImgCreate(&view, 0, 4, -1, 0, 1, 0, 0, nullptr), -1);
  EXPECT_EQ(MemImgCreate(&view, 4, 4, -1, 0, 4, 0, 0, nullptr), -1);
  // A pitch of 40 bytes is less than the 400 that 100 four-byte pixels need.
  EXPECT_EQ(MemImgCreate(&view, 100, 4, 40, 0, 1, 0, 0, nullptr), -1);  // pitch too small
  EXPECT_EQ(MemImgIsValid(&view), 0);
  ASSERT_EQ(MemImgCreate(&view, 4, 4, -1, 0, 1, 0, 0, nullptr), 0);
  // Creating into a view that already holds an image is refused rather than replacing it.
  EXPECT_EQ(MemImgCreate(&view, 4, 4, -1, 0, 1, 0, 0, nullptr), -1);  // already created
  MemImgRelease(&view);
}

TEST(MemImg, DerivedViewsShareAndOutliveTheirSource) {
  MEMIMG source = {}, part = {};
  ASSERT_EQ(MemImgCreateScreen(&source, 8, 8, 1), 0);
  MemImgFill(&source, nullptr, 0x112233);
  MemImgDerive(&part, &source, 2, 3, 4, 4);
  ASSERT_TRUE(MemImgIsValid(&part));
  EXPECT_EQ(part.base, source.base);
  EXPECT_EQ(source.base->refCount, 2);
  // The derived view starts at column 2 (4 bytes each) and row 3, and reads through the source's
  // pitch.
  EXPECT_EQ(part.pixels, source.pixels + 2 * 4 + 3 * source.base->pitch);
  // Releasing the source drops one reference; the shared base stays alive for part.
  MemImgRelease(&source);
  EXPECT_EQ(Pixel32(part, 3, 3), 0x112233u);  // still readable
  MemImgRelease(&part);

  MEMIMG outside = {};
  ASSERT_EQ(MemImgCreateScreen(&source, 8, 8, 1), 0);
  // A 4-wide view at column 5 runs past the 8-pixel width, and one at -1 starts before it; both
  // leave the view invalid.
  MemImgDerive(&outside, &source, 5, 0, 4, 4);
  EXPECT_EQ(MemImgIsValid(&outside), 0);
  MemImgDerive(&outside, &source, -1, 0, 4, 4);
  EXPECT_EQ(MemImgIsValid(&outside), 0);
  MemImgRelease(&source);
}

TEST(MemImg, FillClipsToTheView) {
  MEMIMG view = {};
  ASSERT_EQ(MemImgCreateScreen(&view, 4, 4, 0), 0);
  MemImgFill(&view, nullptr, 0);
  // The rectangle reaches above and right of the 4 x 4 view; only x 2..3 and y 0..1 are filled, so
  // right and bottom are exclusive.
  ImageRect r = {2, -5, 10, 2};
  MemImgFill(&view, &r, 0xF800);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) {
      uint16_t p;
      memcpy(&p, view.pixels + y * view.base->pitch + x * 2, 2);
      EXPECT_EQ(p, (x >= 2 && y < 2) ? 0xF800 : 0) << x << "," << y;
    }
  MemImgRelease(&view);
}

TEST(MemImg, ScreenTypeFollowsTheSetting) {
  MEMIMG view = {};
  MemImgSetScreenType(1);
  // With -1 as the last argument, the type comes from MemImgSetScreenType; the test ends with the
  // setting back at 0.
  ASSERT_EQ(MemImgCreateScreen(&view, 2, 2, -1), 0);
  EXPECT_EQ(view.base->type, 1);
  MemImgRelease(&view);
  MemImgSetScreenType(0);
  ASSERT_EQ(MemImgCreateScreen(&view, 2, 2, -1), 0);
  EXPECT_EQ(view.base->type, 0);
  MemImgRelease(&view);
}

TEST(MemImg, TransfersConvertAndStayInside) {
  BaseImage image = {};
  ASSERT_EQ(CreateXrgb32Image(4, 4, &image), 0);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) {
      // The columns cycle red, green, blue: 0xFF0000 shifted right by 0, 8 and 16 bits.
      uint32_t v = 0xFF0000u >> (8 * (x % 3));
      memcpy(static_cast<uint8_t*>(image.pixels) + y * image.pitch + x * 4, &v, 4);
    }
  MEMIMG screen16 = {}, screen32 = {};
  ASSERT_EQ(MemImgCreateScreen(&screen16, 3, 3, 0), 0);
  ASSERT_EQ(MemImgCreateScreen(&screen32, 3, 3, 1), 0);
  MemImgFill(&screen16, nullptr, 0);
  // The rectangle sticks out of the image and the destination: only the overlap is copied.
  EXPECT_GE(MemImgFromImage(&image, nullptr, &screen16, 0, 0, 10, 10, 1, 0, 0), 0);
  uint16_t p;
  memcpy(&p, screen16.pixels + 2, 2);
  // The checks place image column 0 at screen column 1, written as 565 red.
  EXPECT_EQ(p, 0xF800);  // red at x = 1
  memcpy(&p, screen16.pixels + 4, 2);
  EXPECT_EQ(p, 0x07E0);  // green at x = 2
  memcpy(&p, screen16.pixels, 2);
  EXPECT_EQ(p, 0);  // x = 0 untouched
  // Copying 16-bit pixels to 32-bit widens them back to full 8-bit channels, so 0xF800 becomes
  // 0xFF0000.
  EXPECT_GE(MemImgCopy(&screen32, &screen16, nullptr, 0, 0), 0);
  EXPECT_EQ(Pixel32(screen32, 1, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(Pixel32(screen32, 2, 1) & 0xFFFFFF, 0x00FF00u);
  ImageRect outside = {5, 5, 6, 6};
  // A source rectangle wholly outside the 3 x 3 source copies nothing and returns -1.
  EXPECT_EQ(MemImgCopy(&screen32, &screen16, &outside, 0, 0), -1);
  MemImgRelease(&screen16);
  MemImgRelease(&screen32);
  ReleaseBaseImage(&image);
}

// Blend images (8-bit and 16-bit single values) take the image's red channel as their value,
// from true-colour and palette images alike.
TEST(MemImg, BlendImagesTakeTheRedChannel) {
  BaseImage rgb = {}, indexed = {};
  ASSERT_EQ(CreateXrgb32Image(3, 2, &rgb), 0);
  ColorFormat palette8;
  MakePalette8Format(&palette8);
  ASSERT_EQ(CreateBaseImage(3, 2, &palette8, &indexed), 0);
  const uint8_t reds[3] = {0x00, 0x7F, 0xFF};
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 3; x++) {
      uint32_t v = uint32_t(reds[x]) << 16 | 0x00A0B0u;
      memcpy(static_cast<uint8_t*>(rgb.pixels) + y * rgb.pitch + x * 4, &v, 4);
      static_cast<uint8_t*>(indexed.pixels)[y * indexed.pitch + x] = uint8_t(x);
    }
  for (int i = 0; i < 3; i++) {
    // Palette entries are laid out blue, green, red, matching the 0xA0 green and 0xB0 blue of the
    // RGB pixels.
    indexed.format.paletteEntries[i][0] = 0xB0;
    indexed.format.paletteEntries[i][1] = 0xA0;
    indexed.format.paletteEntries[i][2] = reds[i];
  }
  for (BaseImage* source : {&rgb, &indexed}) {
    for (int type : {2, 3}) {
      MEMIMG view = {};
      ASSERT_EQ(MemImgCreate(&view, 3, 2, -1, 0, type, 0, 0, nullptr), 0);
      // The 0x55 fill makes any pixel the transfer misses show up as a wrong value.
      MemImgFill(&view, nullptr, 0x55);
      EXPECT_GE(MemImgFromImage(source, nullptr, &view, 0, 0, 3, 2, 0, 0, 0), 0);
      for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++) {
          // Type 2 is one byte per pixel and type 3 two bytes, read low byte first.
          const uint8_t* at = view.pixels + (size_t)y * view.base->pitch + (size_t)x * (type - 1);
          uint32_t value = type == 2 ? at[0] : uint32_t(at[0] | at[1] << 8);
          EXPECT_EQ(value, reds[x]) << "type " << type << " at " << x << "," << y
                                    << (source == &rgb ? " from RGB" : " from palette");
        }
      MemImgRelease(&view);
    }
  }
  ReleaseBaseImage(&rgb);
  ReleaseBaseImage(&indexed);
}

TEST(MemImg, ProductTableAndFormats) {
  MemImgBuildTables();
  // The table holds about a*b/255: 128*255/255 = 128, and 100*3/255 = 1.18 gives 1.
  EXPECT_EQ(MemImgProductTable[255][255], 255);
  EXPECT_EQ(MemImgProductTable[128][255], 128);
  EXPECT_EQ(MemImgProductTable[100][3], 1);
  // Type 4 has no format, matching MemImgCreate's refusal of type 4.
  EXPECT_EQ(MemImgFormatFor(4, 0, 0), nullptr);
  const ColorFormat* f = MemImgFormatFor(0, 1, 0);
  EXPECT_EQ(f->bytesPerPixel, 4);
  EXPECT_EQ(f->alphaFieldMask, 0xFF0000u);
  EXPECT_EQ(MemImgFormatFor(1, 1, 1)->bytesPerPixel, 1);
  EXPECT_EQ(MemImgFormatFor(3, 0, 0)->redFieldMask, 0xFFFFu);
  // Repeated lookups return the same pointer rather than a new format.
  EXPECT_EQ(MemImgFormatFor(0, 0, 0), MemImgFormatFor(0, 0, 0));  // shared
}

TEST(MemImg, SoftImageTable) {
  // Starting or ending the table a second time fails, so each start must pair with one end.
  EXPECT_EQ(SoftImageTableStart(), 0);
  EXPECT_EQ(SoftImageTableStart(), -1);
  int handle = HandleCreate(&SoftImageTable, -1);
  ASSERT_GE(handle, 0);
  auto* record = HandleRecord<SoftImageRecord>(&SoftImageTable, handle);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(CreateXrgb32Image(8, 8, &record->image), 0);
  EXPECT_EQ(HandleDelete(&SoftImageTable, handle), 0);  // releases the image
  EXPECT_EQ(SoftImageTableEnd(), 0);
  EXPECT_EQ(SoftImageTableEnd(), -1);
}

}  // namespace
