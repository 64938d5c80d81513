// BaseImage operations: clipped and scaled copies, pixel access, mirror, flip, halving, DXT.
#include <gtest/gtest.h>

#include <cstring>

#include "core/memory.h"
#include "image/base_image.h"
#include "image/convert_pixels.h"
#include "image/format_codes.h"

using namespace LmLib;

namespace {

// Test wrapper that owns one 32-bit ARGB BaseImage. The struct is zeroed before CreateArgb32Image
// and released in the destructor, so each test gets a fresh image and frees it when the test ends.
struct Image {
  BaseImage b;
  explicit Image(int w, int h, uint32_t fill = 0) {
    memset(&b, 0, sizeof(b));
    EXPECT_EQ(CreateArgb32Image(w, h, &b), 0);
    // With fill 0, each pixel gets its own value 0xFF000000 | (y << 8) | x, so (2,1) becomes
    // 0xFF000102 and a copied or mirrored pixel shows where it came from. A nonzero fill paints
    // every pixel with that one value.
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) Set(x, y, fill ? fill : uint32_t(0xFF000000 | (y << 8) | x));
  }
  ~Image() { ReleaseBaseImage(&b); }
  // The byte offset is y * pitch + x * 4, so row padding comes from the image's own pitch rather
  // than from width * 4.
  uint32_t At(int x, int y) const {
    uint32_t v;
    memcpy(&v, static_cast<uint8_t*>(b.pixels) + y * b.pitch + x * 4, 4);
    return v;
  }
  void Set(int x, int y, uint32_t v) {
    memcpy(static_cast<uint8_t*>(b.pixels) + y * b.pitch + x * 4, &v, 4);
  }
};

}  // namespace

TEST(ImageOps, CreateReleaseAndDataSize) {
  BaseImage image;
  memset(&image, 0, sizeof(image));
  ColorFormat rgb;
  memset(&rgb, 0, sizeof(rgb));
  MakeRgb24Format(&rgb);
  ASSERT_EQ(CreateBaseImage(5, 3, &rgb, &image), 0);
  EXPECT_EQ(image.pitch, 16);  // 15 rounded up to 4
  // The data size is pitch times height, 16 × 3 = 48.
  EXPECT_EQ(BaseImageDataSize(&image), 48u);
  ReleaseBaseImage(&image);
  // Release clears both the pointer and the size, so the same struct can be reused by the calls
  // below.
  EXPECT_EQ(image.pixels, nullptr);
  EXPECT_EQ(image.width, 0);
  EXPECT_EQ(CreateBaseImage(-1, 3, &rgb, &image), -1);
  EXPECT_EQ(CreateBaseImage(40000, 40000, &rgb, &image), -1);
  // DXT sizes with a mip chain: each level a quarter, at least one block.
  image.format = *ColorFormatForTextureKind(kTextureCompressed1);
  // No pixels are needed here, because BaseImageDataSize works from the format and the dimensions
  // alone. An 8 × 8 DXT1 image is 2 × 2 blocks of 8 bytes, which is 32 bytes.
  image.width = image.height = 8;
  EXPECT_EQ(BaseImageDataSize(&image), 32u);
  image.mipLevels = 4;
  // The levels after the first are 4 × 4, 2 × 2 and 1 × 1. The first is one block, and the other
  // two are rounded up to one block each, so each adds 8 bytes.
  EXPECT_EQ(BaseImageDataSize(&image), 32u + 8 + 8 + 8);
  image.format = *ColorFormatForTextureKind(kTextureCompressed5);
  // These blocks are 16 bytes each: 4 blocks make 64 for the top level, and each smaller level
  // adds one block.
  EXPECT_EQ(BaseImageDataSize(&image), 64u + 16 + 16 + 16);
}

TEST(ImageOps, StartAndEndFlags) {
  // Start and End work as a paired flag. End fails while not started, a second Start fails while
  // already started, and End then succeeds.
  EXPECT_EQ(BaseImageEnd(), -1);
  EXPECT_EQ(BaseImageStart(), 0);
  EXPECT_EQ(BaseImageStart(), -1);
  EXPECT_EQ(BaseImageEnd(), 0);
}

TEST(ImageOps, CopyImageRectClipsEveryEdge) {
  // The destination is filled with a marker value, so pixels the copy leaves alone can be told
  // apart.
  Image src(8, 8), dst(6, 6, 0x11111111);
  // Source hanging 3 pixels over the left edge: 3 fewer pixels, destination moved right by 3.
  EXPECT_EQ(CopyImageRect(-3, 0, 5, 1, 0, 0, &src.b, &dst.b), 0);
  EXPECT_EQ(dst.At(2, 0), 0x11111111u);
  EXPECT_EQ(dst.At(3, 0), src.At(0, 0));
  EXPECT_EQ(dst.At(4, 0), src.At(1, 0));
  EXPECT_EQ(dst.At(5, 0), 0x11111111u);
  // Negative destination and the far edges.
  EXPECT_EQ(CopyImageRect(0, 0, 8, 8, -2, 4, &src.b, &dst.b), 0);
  EXPECT_EQ(dst.At(0, 4), src.At(2, 0));
  EXPECT_EQ(dst.At(5, 5), src.At(7, 1));
  // Fully clipped: nothing changes and it is not an error.
  Image before(6, 6, 0x22222222);
  EXPECT_EQ(CopyImageRect(0, 0, 4, 4, 10, 10, &src.b, &before.b), 0);
  // The first call puts the destination wholly beyond the far edge. This call starts the source at
  // x = 9, past the 8-wide source.
  EXPECT_EQ(CopyImageRect(9, 0, 4, 4, 0, 0, &src.b, &before.b), 0);
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 6; x++) ASSERT_EQ(before.At(x, y), 0x22222222u);
}

TEST(ImageOps, PixelAccessBoundsAndPalette) {
  Image img(2, 2);
  int r, g, b, a;
  EXPECT_EQ(ReadImagePixel(&img.b, -1, 0, &r, &g, &b, &a), -1);
  EXPECT_EQ(ReadImagePixel(&img.b, 2, 0, &r, &g, &b, &a), -1);
  EXPECT_EQ(WriteImagePixel(&img.b, 0, 2, 1, 2, 3, 4), -1);
  EXPECT_EQ(WriteImagePixel(&img.b, 1, 1, 1, 2, 3, 4), 0);
  // Channels are given as r, g, b, a and stored as 0xAARRGGBB, so (1,2,3,4) becomes 0x04010203.
  EXPECT_EQ(img.At(1, 1), 0x04010203u);
  // A null channel pointer is simply not written.
  EXPECT_EQ(ReadImagePixel(&img.b, 1, 1, &r, nullptr, &b, &a), 0);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(a, 4);
  BaseImage pal;
  memset(&pal, 0, sizeof(pal));
  ColorFormat f;
  memset(&f, 0, sizeof(f));
  MakePalette8Format(&f);
  // Entries are stored blue, green, red, alpha, as the read-back shows: entry 3 gives r = 30 from
  // [2] and b = 10 from [0].
  f.paletteEntries[3][0] = 10;
  f.paletteEntries[3][1] = 20;
  f.paletteEntries[3][2] = 30;
  f.paletteEntries[3][3] = 40;
  ASSERT_EQ(CreateBaseImage(1, 1, &f, &pal), 0);
  // Every other entry is zero, so the colour (31,19,11) lies closest to entry 3 and is stored as
  // index 3.
  EXPECT_EQ(WriteImagePixel(&pal, 0, 0, 31, 19, 11, 0), 0);
  EXPECT_EQ(static_cast<uint8_t*>(pal.pixels)[0], 3);
  EXPECT_EQ(ReadImagePixel(&pal, 0, 0, &r, &g, &b, &a), 0);
  EXPECT_EQ(r, 30);
  EXPECT_EQ(g, 20);
  EXPECT_EQ(b, 10);
  EXPECT_EQ(a, 40);
  ReleaseBaseImage(&pal);
}

TEST(ImageOps, MirrorFlipAndHalve) {
  Image img(3, 3);
  uint32_t corner = img.At(0, 0), far = img.At(2, 0);
  EXPECT_EQ(MirrorImage(&img.b), 0);
  EXPECT_EQ(img.At(2, 0), corner);
  EXPECT_EQ(img.At(0, 0), far);
  // After the mirror, the original (0,0) sits at (2,0), and the vertical flip moves it to (2,2).
  EXPECT_EQ(FlipImage(&img.b), 0);
  EXPECT_EQ(img.At(2, 2), corner);
  BaseImage empty;
  memset(&empty, 0, sizeof(empty));
  // A zeroed image with no pixels is refused.
  EXPECT_EQ(MirrorImage(&empty), -1);

  const ColorFormat* argb = ColorFormatForDeviceFormat(kFmtA8R8G8B8);
  // The four pixels form a 2 × 2 block with a source pitch of 8 bytes. The arguments are the
  // output and its pitch, the source and its pitch, then the width and height.
  uint32_t src[4] = {0x10203040, 0x30405060, 0x01010101, 0xFFFFFFFF}, out[4] = {};
  EXPECT_EQ(HalveImage(argb, out, 8, src, 8, 3, 2), -1);
  EXPECT_EQ(HalveImage(argb, out, 8, src, 8, 2, 2), 0);
  // Each channel is the sum of the four pixels shifted right by 2, so fractions are truncated.
  EXPECT_EQ(
      out[0],
      uint32_t(((0x10 + 0x30 + 0x01 + 0xFF) >> 2) << 24 | ((0x20 + 0x40 + 0x01 + 0xFF) >> 2) << 16 |
               ((0x30 + 0x50 + 0x01 + 0xFF) >> 2) << 8 | ((0x40 + 0x60 + 0x01 + 0xFF) >> 2)));
  EXPECT_EQ(HalveImage(argb, out, 8, src, 8, 2, 1), 0);  // horizontal pair
  // Horizontally, pixels 0 and 1 are averaged: (0x10 + 0x30) / 2 = 0x20, and so on for each
  // channel.
  EXPECT_EQ(out[0], 0x20304050u);
  EXPECT_EQ(HalveImage(argb, out, 4, src, 8, 1, 2), 0);  // vertical pair
  // Vertically, pixel 0 pairs with pixel 2, one 8-byte row below: (0x10 + 0x01) >> 1 = 0x08, (0x20
  // + 0x01) >> 1 = 0x10, and so on.
  EXPECT_EQ(out[0], uint32_t(0x08 << 24 | 0x10 << 16 | 0x18 << 8 | 0x20));
  const ColorFormat* r565 = ColorFormatForDeviceFormat(kFmtR5G6B5);
  uint16_t s16[2] = {0xF800, 0x0800}, o16 = 0;
  EXPECT_EQ(HalveImage(r565, &o16, 2, s16, 4, 2, 1), 0);
  // The 5-bit red fields 31 and 1 average to 16, while the green and blue fields stay zero.
  EXPECT_EQ(o16, uint16_t(((31 + 1) >> 1) << 11));
}

TEST(ImageOps, ScaleNearestAndBilinear) {
  // The four source corners get distinct colours. The last argument of ScaleImageRect picks the
  // mode: 0 is nearest and 1 is bilinear.
  Image src(2, 2, 0), dst(4, 4, 0);
  src.Set(0, 0, 0xFF000000);
  src.Set(1, 0, 0xFFFF0000);
  src.Set(0, 1, 0xFF0000FF);
  src.Set(1, 1, 0xFFFFFFFF);
  EXPECT_EQ(ScaleImageRect(0, 0, 2, 2, &src.b, 0, 0, 4, 4, &dst.b, 0), 0);
  // At twice the size, nearest mode maps dst (1,1) back to src (0,0) and dst (2,0) to src (1,0).
  EXPECT_EQ(dst.At(1, 1), 0xFF000000u);
  EXPECT_EQ(dst.At(2, 0), 0xFFFF0000u);
  EXPECT_EQ(dst.At(3, 3), 0xFFFFFFFFu);
  EXPECT_EQ(ScaleImageRect(0, 0, 2, 2, &src.b, 0, 0, 4, 4, &dst.b, 1), 0);
  uint32_t mid = dst.At(1, 0);  // halfway between black and red
  EXPECT_NEAR(int((mid >> 16) & 0xFF), 127, 1);
  // A 3-wide source rect is refused, because the source is only 2 pixels wide.
  EXPECT_EQ(ScaleImageRect(0, 0, 3, 2, &src.b, 0, 0, 4, 4, &dst.b, 0), -1);
  EXPECT_EQ(ScaleImageRect(1, 0, 1, 2, &src.b, 0, 0, 4, 4, &dst.b, 0), -1);
}

namespace {

// One DXT image of a single 4 x 4 block, decoded.
std::vector<uint32_t> DecodeBlock(int compression, const std::vector<uint8_t>& block) {
  BaseImage image;
  memset(&image, 0, sizeof(image));
  // This assumes the texture kinds are consecutive, so compression 1 to 5 selects
  // kTextureCompressed1 to kTextureCompressed5.
  image.format = *ColorFormatForTextureKind(kTextureCompressed1 + compression - 1);
  image.width = image.height = 4;
  image.pixels = TrackedAlloc(uint32_t(block.size()), "", 0);
  memcpy(image.pixels, block.data(), block.size());
  EXPECT_EQ(DecompressImage(&image), 0);
  // Decoding replaces the block with plain ARGB: the compression is cleared, and the pitch becomes
  // 4 pixels × 4 bytes.
  EXPECT_EQ(image.format.compression, 0);
  EXPECT_EQ(image.pitch, 16);
  std::vector<uint32_t> out(16);
  memcpy(out.data(), image.pixels, 64);
  ReleaseBaseImage(&image);
  return out;
}

}  // namespace

TEST(ImageDxt, Dxt1ModesAndEndpoints) {
  // c0 = pure red (0xF800) > c1 = pure blue (0x001F): four opaque colours.
  auto four =
      DecodeBlock(1, {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4});  // indexes 0,1,2,3 per row
  // The block holds little-endian c0 and c1, then one index byte per row. 0xE4 read two bits at a
  // time from the low end gives 0, 1, 2, 3.
  EXPECT_EQ(four[0], 0xFFFF0000u);
  EXPECT_EQ(four[1], 0xFF0000FFu);
  EXPECT_EQ(four[2], 0xFFAA0055u);  // (2*255 + 0)/3 = 170, (0 + 255)/3 = 85
  // Index 3 is (c0 + 2 × c1) / 3, which gives red 85 and blue 170.
  EXPECT_EQ(four[3], 0xFF5500AAu);
  // Equal endpoints: three-colour mode, index 3 transparent.
  auto three = DecodeBlock(1, {0x1F, 0x00, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4});
  EXPECT_EQ(three[2], 0xFF0000FFu);
  // In three-colour mode, index 3 keeps the blue colour bits but has alpha 0.
  EXPECT_EQ(three[3], 0x000000FFu);
  // c0 < c1: the middle entry is the plain average.
  auto avg = DecodeBlock(1, {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4});
  // Averaging full blue and full red gives 255 / 2 = 127 in each channel.
  EXPECT_EQ(avg[2], 0xFF7F007Fu);
}

TEST(ImageDxt, AlphaBlocks) {
  // The first 8 bytes are explicit 4-bit alpha. All nibbles are 0xF, which expands to 255.
  std::vector<uint8_t> dxt3(16, 0xFF);
  dxt3[8] = 0x00;
  dxt3[9] = 0xF8;  // colour half: red, whatever the rest says
  auto a3 = DecodeBlock(3, dxt3);
  for (uint32_t p : a3) EXPECT_EQ(p >> 24, 255u);
  // DXT5 with a0 > a1: eight-value mode; a0 <= a1: six values plus 0 and 255.
  std::vector<uint8_t> dxt5 = {200, 100, 0x88, 0xC6, 0xFA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  auto a5 = DecodeBlock(5, dxt5);
  // indexes of pixels 0..7: 0,1,2,3,4,5,6,7
  EXPECT_EQ(a5[0] >> 24, 200u);
  EXPECT_EQ(a5[1] >> 24, 100u);
  // Index 2 is 1300 / 7, truncated to 185. Index 7 is 800 / 7, truncated to 114.
  EXPECT_EQ(a5[2] >> 24, (6 * 200 + 100) / 7u);
  EXPECT_EQ(a5[7] >> 24, (200 + 6 * 100) / 7u);
  dxt5[0] = 50;
  dxt5[1] = 150;
  auto b5 = DecodeBlock(5, dxt5);
  // In six-value mode, index 2 is (4 × 50 + 150) / 5 = 70, while indexes 6 and 7 are the fixed 0
  // and 255.
  EXPECT_EQ(b5[2] >> 24, (4 * 50 + 150) / 5u);
  EXPECT_EQ(b5[6] >> 24, 0u);
  EXPECT_EQ(b5[7] >> 24, 255u);
}

TEST(ImageDxt, PremultipliedColorIsDividedExceptAtAlphaZero) {
  // DXT4: alpha 0 for pixel 0 (index 6 in six-value mode), 128 elsewhere (a0 = a1 = 128 → index 0).
  std::vector<uint8_t> dxt4 = {128, 128, 6, 0, 0, 0, 0, 0, 0x00, 0x40, 0x00, 0x40, 0, 0, 0, 0};
  auto p = DecodeBlock(4, dxt4);        // colour 0x4000: red 8/31 → 65
  EXPECT_EQ(p[0], uint32_t(65) << 16);  // alpha 0: colour kept, no division
  // Pixel 1 has alpha 128, so red is divided back up: 65 × 255 / 128 = 129.
  EXPECT_EQ(p[1], (128u << 24) | (uint32_t(65 * 255 / 128) << 16));
  // DXT2: explicit alpha 1 (17) with colour 255 premultiplied nonsense stays within a byte.
  std::vector<uint8_t> dxt2(16, 0x11);
  // Both colour endpoints are 0xFFFF (white), and the index bytes are zero, so every pixel takes
  // c0. Dividing 255 by an alpha of 17 would overflow a byte, so 255 is expected.
  dxt2[8] = 0xFF;
  dxt2[9] = 0xFF;
  dxt2[10] = 0xFF;
  dxt2[11] = 0xFF;
  memset(&dxt2[12], 0, 4);
  auto q = DecodeBlock(2, dxt2);
  EXPECT_EQ(q[0], 0x11FFFFFFu);
}

TEST(ImageDxt, PartialBlocksAndCopyDecodesFirst) {
  BaseImage image;
  memset(&image, 0, sizeof(image));
  image.format = *ColorFormatForTextureKind(kTextureCompressed1);
  image.width = 6;
  image.height = 2;  // no whole block row: nothing decoded, but a valid 6 x 2 image
  // A one-byte buffer is enough, because no block is read.
  image.pixels = TrackedAlloc(1, "", 0);
  EXPECT_EQ(DecompressImage(&image), 0);
  // The pitch is 6 pixels × 4 bytes, as for any decoded ARGB image.
  EXPECT_EQ(image.pitch, 24);
  EXPECT_EQ(FlipImage(&image), 0);
  ReleaseBaseImage(&image);
  image.format = *ColorFormatForTextureKind(kTextureCompressed1);
  // After release the image has no pixels but again carries the compressed format, and FlipImage
  // refuses it.
  EXPECT_EQ(FlipImage(&image), -1);
}
