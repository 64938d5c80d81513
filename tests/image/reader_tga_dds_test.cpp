// TGA and DDS readers.
#include "image/format_codes.h"
#include "reader_support.h"

using namespace LmLib;
using namespace readers;

TEST(ImageTga, EveryTypeDepthAndOrientation) {
  Picture p = lmtest::TestPicture(5, 3, true);
  // Repeated pixels so the run-length files hold run packets as well as raw ones.
  for (int x = 0; x < 4; x++) p.argb[size_t(5 + x)] = p.argb[5];
  for (int type : {1, 2, 9, 10}) {
    for (int depth : {16, 24, 32}) {
      for (int descriptor : {0x00, 0x20, 0x10, 0x30}) {
        SCOPED_TRACE(testing::Message()
                     << "type " << type << " depth " << depth << " descriptor " << descriptor);
        BaseImage image;
        ASSERT_EQ(Decode(lmtest::BuildTga(type, depth, descriptor | (depth == 32 ? 8 : 0), p),
                         &image, ReadTga),
                  0);
        EXPECT_EQ(image.pitch, 5 * depth / 8);
        if (depth == 16) {
          EXPECT_EQ(image.format.unusedFieldMask, 0x8000u);
          EXPECT_EQ(image.format.alphaBitCount, 0);
          EXPECT_TRUE(SamePixels(&image, p, false, 0, 0xF8F8F8));
        } else {
          EXPECT_TRUE(SamePixels(&image, p, depth == 32));
        }
        ReleaseBaseImage(&image);
      }
    }
  }
}

TEST(ImageTga, HeaderRules) {
  Picture p = lmtest::TestPicture(4, 2, false);
  BaseImage image;
  // Identification field of 5 bytes: pixels from byte 23.
  Bytes withId = lmtest::BuildTga(2, 24, 0x20, p, 5);
  ASSERT_EQ(Decode(withId, &image, ReadTga), 0);
  EXPECT_TRUE(SamePixels(&image, p, false));
  ReleaseBaseImage(&image);
  // Footer: run-length data ends before it.
  ASSERT_EQ(Decode(lmtest::BuildTga(10, 24, 0x20, p, 0, true), &image, ReadTga), 0);
  EXPECT_TRUE(SamePixels(&image, p, false));
  ReleaseBaseImage(&image);
  Bytes wide = lmtest::BuildTga(2, 24, 0x20, p);
  wide[12] = 0x01;
  wide[13] = 0x20;  // 8193
  EXPECT_EQ(Decode(wide, &image, ReadTga), -1);
  Bytes origin = lmtest::BuildTga(2, 24, 0x20, p);
  origin[8] = 1;
  EXPECT_EQ(Decode(origin, &image, ReadTga), -1);
  for (int type : {0, 3, 4, 8, 11, 12}) {
    Bytes t = lmtest::BuildTga(2, 24, 0x20, p);
    t[2] = uint8_t(type);
    EXPECT_EQ(Decode(t, &image, ReadTga), -1) << type;
  }
  Bytes depth8 = lmtest::BuildTga(2, 24, 0x20, p);
  depth8[16] = 8;
  EXPECT_EQ(Decode(depth8, &image, ReadTga), -1);
}

TEST(ImageTga, HostileData) {
  Picture p = lmtest::TestPicture(8, 8, false);
  BaseImage image;
  Bytes rle = lmtest::BuildTga(10, 24, 0x20, p);
  // Data that ends before all pixels are produced is refused.
  for (size_t cut = 18; cut < rle.size(); cut += 5) {
    Bytes part(rle.begin(), rle.begin() + cut);
    EXPECT_EQ(Decode(part, &image, ReadTga), -1) << cut;
  }
  // A packet that runs past the image is cut at its end.
  Bytes over = lmtest::BuildTga(10, 24, 0x20, lmtest::TestPicture(1, 1, false));
  over[18] = 0xFF;  // run of 128 for one pixel
  ASSERT_EQ(Decode(over, &image, ReadTga), 0);
  ReleaseBaseImage(&image);
  // A colour map that does not fit in 256 entries.
  Bytes map = lmtest::BuildTga(1, 24, 0x20, p);
  map[3] = 250;  // first entry 250, length = the picture's colours (64)
  EXPECT_EQ(Decode(map, &image, ReadTga), -1);
  // A tiny run-length file claiming 8192 x 8192 is refused before allocating.
  Bytes claim = lmtest::BuildTga(10, 32, 0x20, lmtest::TestPicture(1, 1, false));
  claim[12] = claim[14] = 0x00;
  claim[13] = claim[15] = 0x20;
  EXPECT_EQ(Decode(claim, &image, ReadTga), -1);
}

namespace {

Bytes Argb32Data(const Picture& p) {
  Bytes d;
  for (uint32_t c : p.argb) lmtest::Put32(d, c);
  return d;
}

}  // namespace

TEST(ImageDds, UncompressedByMasksAndByNumber) {
  Picture p = lmtest::TestPicture(4, 4, true);
  BaseImage image;
  ASSERT_EQ(
      Decode(lmtest::BuildDdsMasks(4, 4, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, Argb32Data(p)),
             &image, ReadDds),
      0);
  EXPECT_EQ(image.pitch, 16);
  EXPECT_EQ(image.mipLevels, 0);
  EXPECT_TRUE(SamePixels(&image, p, true));
  ReleaseBaseImage(&image);
  Bytes d565;
  for (uint32_t c : p.argb)
    lmtest::Put16(d565, ((c >> 8) & 0xF800) | ((c >> 5) & 0x7E0) | ((c >> 3) & 0x1F));
  ASSERT_EQ(Decode(lmtest::BuildDdsFourCc(4, 4, kFmtR5G6B5, d565), &image, ReadDds), 0);
  EXPECT_EQ(image.format.redFieldMask, 0xF800u);
  EXPECT_TRUE(SamePixels(&image, p, false, 0, 0xF8FCF8));
  ReleaseBaseImage(&image);
  EXPECT_EQ(Decode(lmtest::BuildDdsFourCc(4, 4, 28, d565), &image, ReadDds),
            -1);  // not in the table
  EXPECT_EQ(
      Decode(lmtest::BuildDdsFourCc(4, 4, MakeFourCc('A', 'T', 'I', '2'), d565), &image, ReadDds),
      -1);
}

TEST(ImageDds, DxtSizesAndMipLevels) {
  // 8 x 8 DXT1 with 4 levels: 32 + 8 + 8 + 8 bytes.
  Bytes blocks(56, 0);
  BaseImage image;
  ASSERT_EQ(Decode(lmtest::BuildDdsFourCc(8, 8, kFmtDxt1, blocks, 4, true), &image, ReadDds), 0);
  EXPECT_EQ(image.mipLevels, 4);
  EXPECT_EQ(image.pitch, 0);
  EXPECT_EQ(image.format.compression, 1);
  EXPECT_EQ(BaseImageDataSize(&image), 56u);
  ReleaseBaseImage(&image);
  // One byte short: refused.
  EXPECT_EQ(Decode(lmtest::BuildDdsFourCc(8, 8, kFmtDxt1, Bytes(55, 0), 4, true), &image, ReadDds),
            -1);
  // DXT5: 64 + 16 + 16 + 16.
  ASSERT_EQ(Decode(lmtest::BuildDdsFourCc(8, 8, kFmtDxt5, Bytes(112, 0), 4, true), &image, ReadDds),
            0);
  EXPECT_EQ(image.format.bitsPerPixel, 8);
  ReleaseBaseImage(&image);
  // A mip count without the complex cap: top level only.
  ASSERT_EQ(Decode(lmtest::BuildDdsFourCc(8, 8, kFmtDxt3, Bytes(64, 0), 5, false), &image, ReadDds),
            0);
  EXPECT_EQ(image.mipLevels, 0);
  EXPECT_EQ(BaseImageDataSize(&image), 64u);
  ReleaseBaseImage(&image);
  // 2 x 2 DXT1: no whole block, zero bytes of data.
  ASSERT_EQ(Decode(lmtest::BuildDdsFourCc(2, 2, kFmtDxt1, Bytes(), 0, false), &image, ReadDds), 0);
  EXPECT_EQ(BaseImageDataSize(&image), 0u);
  EXPECT_EQ(DecompressImage(&image), 0);
  ReleaseBaseImage(&image);
  // Each DXT kind decodes through DecompressImage.
  for (uint32_t code : {kFmtDxt1, kFmtDxt2, kFmtDxt3, kFmtDxt4, kFmtDxt5}) {
    Bytes one(code == kFmtDxt1 ? 8 : 16, 0xFF);
    ASSERT_EQ(Decode(lmtest::BuildDdsFourCc(4, 4, code, one), &image, ReadDds), 0);
    int r, a;
    ASSERT_EQ(ReadImagePixel(&image, 3, 3, &r, nullptr, nullptr, &a), 0);
    EXPECT_EQ(r, 255);
    ReleaseBaseImage(&image);
  }
  // Absurd mip counts and sizes are refused.
  EXPECT_EQ(Decode(lmtest::BuildDdsFourCc(8, 8, kFmtDxt1, blocks, 1000, true), &image, ReadDds),
            -1);
  Bytes huge = lmtest::BuildDdsFourCc(8, 8, kFmtDxt1, blocks);
  huge[12] = huge[16] = 0;
  huge[15] = huge[19] = 0x40;
  EXPECT_EQ(Decode(huge, &image, ReadDds), -1);
}
