// BMP, PNG, JPEG and BGRA readers and the order DecodeImage tries them in.
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>

#include "reader_support.h"

using namespace LmLib;
using namespace readers;
using lmtest::BuildBmp;

namespace {

std::vector<uint32_t> Palette(int count) {
  std::vector<uint32_t> p;
  for (int i = 0; i < count; i++)
    p.push_back(uint32_t((i * 40 + 7) & 0xFF) << 16 | uint32_t((255 - i * 9) & 0xFF) << 8 |
                uint32_t((i * 13) & 0xFF));
  return p;
}

Picture IndexedPicture(int w, int h, int colors, std::vector<uint8_t>* indexes,
                       const std::vector<uint32_t>& pal) {
  Picture p;
  p.width = w;
  p.height = h;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint8_t i = uint8_t((x * 3 + y * 5) % colors);
      indexes->push_back(i);
      p.argb.push_back(pal[i]);
    }
  return p;
}

}  // namespace

TEST(ImageBmp, TrueColorBothOrientations) {
  for (bool topDown : {false, true}) {
    for (int bits : {24, 32}) {
      Picture p = lmtest::TestPicture(5, 4, bits == 32);
      BaseImage image;
      ASSERT_EQ(Decode(BuildBmp(bits, topDown, p, {}, {}), &image, ReadBmp), 0) << bits << topDown;
      EXPECT_TRUE(SamePixels(&image, p, bits == 32));
      EXPECT_EQ(image.format.alphaBitCount, bits == 32 ? 8 : 0);
      ReleaseBaseImage(&image);
    }
  }
  // A 2x2 24-bit file keeps its padded rows.
  BaseImage image;
  ASSERT_EQ(Decode(BuildBmp(24, true, lmtest::TestPicture(2, 2, false), {}, {}), &image, ReadBmp),
            0);
  EXPECT_EQ(image.pitch, 8);
  ReleaseBaseImage(&image);
}

TEST(ImageBmp, ThirtyTwoBitWithZeroFourthBytesHasAlphaZero) {
  Picture p = lmtest::TestPicture(3, 2, false);
  for (auto& c : p.argb) c &= 0xFFFFFF;
  BaseImage image;
  ASSERT_EQ(Decode(BuildBmp(32, false, p, {}, {}), &image, ReadBmp), 0);
  EXPECT_TRUE(SamePixels(&image, p, true));
  ReleaseBaseImage(&image);
}

TEST(ImageBmp, PaletteFiles) {
  for (int bits : {4, 8}) {
    for (bool topDown : {false, true}) {
      std::vector<uint32_t> pal = Palette(bits == 4 ? 16 : 200);
      std::vector<uint8_t> idx;
      Picture p = IndexedPicture(7, 3, int(pal.size()), &idx, pal);
      BaseImage image;
      ASSERT_EQ(Decode(BuildBmp(bits, topDown, p, idx, pal), &image, ReadBmp), 0);
      EXPECT_EQ(image.format.bytesPerPixel, 1);
      EXPECT_TRUE(SamePixels(&image, p, false));
      EXPECT_EQ(image.format.paletteEntries[1][3], 0);
      ReleaseBaseImage(&image);
    }
  }
}

TEST(ImageBmp, ShortPaletteIsNotReadPastItsEnd) {
  // One pixel, two colours listed: the file ends right after its four-byte row.
  std::vector<uint32_t> pal = {0x102030, 0x405060};
  std::vector<uint8_t> idx = {1};
  Picture p;
  p.width = p.height = 1;
  p.argb = {0x405060};
  BaseImage image;
  ASSERT_EQ(Decode(BuildBmp(8, false, p, idx, pal), &image, ReadBmp), 0);
  EXPECT_TRUE(SamePixels(&image, p, false));
  ReleaseBaseImage(&image);
}

TEST(ImageBmp, RunLengthFiles) {
  std::vector<uint32_t> pal = Palette(16);
  // RLE8, 6 x 3 bottom-up: run, literal (odd, padded), end of line, delta, end of bitmap.
  Bytes rle8 = {3, 5, 0, 3, 1, 2, 3, 0, 0, 0,  // first stored row (the bottom one): 5 5 5 1 2 3
                0, 2, 2, 0,                    // delta: x += 2 on the next stored row
                2, 9, 0, 1};                   // 9 9 there, then the end of the bitmap
  BaseImage image;
  ASSERT_EQ(Decode(lmtest::BuildBmpRle(1, 6, 3, rle8, pal), &image, ReadBmp), 0);
  const uint8_t* px = static_cast<const uint8_t*>(image.pixels);
  uint8_t bottom[6] = {5, 5, 5, 1, 2, 3}, middle[6] = {0, 0, 9, 9, 0, 0};
  EXPECT_EQ(memcmp(px + 2 * image.pitch, bottom, 6), 0);
  EXPECT_EQ(memcmp(px + 1 * image.pitch, middle, 6), 0);
  EXPECT_EQ(image.pitch, 8);
  ReleaseBaseImage(&image);
  // RLE4: run of 5 alternating nibbles, literal of 3 nibbles.
  Bytes rle4 = {5, 0x12, 0, 3, 0x34, 0x50, 0, 1};
  ASSERT_EQ(Decode(lmtest::BuildBmpRle(2, 8, 1, rle4, pal), &image, ReadBmp), 0);
  uint8_t row[8] = {1, 2, 1, 2, 1, 3, 4, 5};
  EXPECT_EQ(memcmp(image.pixels, row, 8), 0);
  ReleaseBaseImage(&image);
}

TEST(ImageBmp, HostileRunLengthStaysInside) {
  std::vector<uint32_t> pal = Palette(16);
  const Bytes cases[] = {
      {255, 1, 255, 2, 0, 0, 255, 3},  // runs far past the row
      {0, 2, 255, 255, 7, 7, 0, 1},    // delta past the image, then a run
      {0, 200, 1, 2, 3},               // literal longer than the data
      {0, 2},                          // delta without its bytes
      {3},                             // half a code
  };
  for (const Bytes& data : cases) {
    for (int compression : {1, 2}) {
      BaseImage image;
      int r = Decode(lmtest::BuildBmpRle(compression, 4, 2, data, pal), &image, ReadBmp);
      EXPECT_EQ(r, 0);
      ReleaseBaseImage(&image);
    }
  }
}

// Sparse files are valid however large the image is against the data: the end-of-bitmap code
// alone, or one run and a delta, leave everything else at index 0.
TEST(ImageBmp, SparseRunLengthFilesLoad) {
  std::vector<uint32_t> pal = Palette(16);
  struct Case {
    Bytes data;
    int width, height;
  } cases[] = {
      {{0, 1}, 300, 300},
      {{2, 0x77, 0, 2, 250, 255, 0, 2, 0, 255, 1, 0x99, 0, 1}, 300, 600},
  };
  for (const Case& c : cases) {
    for (int compression : {1, 2}) {
      BaseImage image;
      ASSERT_EQ(
          Decode(lmtest::BuildBmpRle(compression, c.width, c.height, c.data, pal), &image, ReadBmp),
          0)
          << c.width << "x" << c.height << " compression " << compression;
      EXPECT_EQ(image.width, c.width);
      EXPECT_EQ(image.height, c.height);
      const uint8_t* px = static_cast<const uint8_t*>(image.pixels);
      int set = 0;
      for (int y = 0; y < c.height; y++)
        for (int x = 0; x < c.width; x++) set += px[size_t(y) * image.pitch + x] != 0;
      EXPECT_EQ(set, c.data.size() > 2 ? 3 : 0);
      ReleaseBaseImage(&image);
    }
  }
}

TEST(ImageBmp, PlatformKindsAndBadFiles) {
  Picture p = lmtest::TestPicture(4, 3, false);
  std::vector<uint8_t> idx(12);
  for (int i = 0; i < 12; i++) idx[i] = uint8_t(i & 1);
  Bytes oneBit = BuildBmp(1, false, p, idx, {0x000000, 0xFFFFFF});
  Bytes sixteen = BuildBmp(16, false, p, {}, {});
  Bytes fields = BuildBmp(16, true, p, {}, {}, {0xF800, 0x07E0, 0x001F});
  BaseImage image;
#ifdef LM_WIN32
  // Drawn by GDI into a 24-bit image.
  ASSERT_EQ(Decode(oneBit, &image, ReadBmp), 0);
  EXPECT_EQ(image.format.bitsPerPixel, 24);
  Picture bw = p;
  for (int i = 0; i < 12; i++) bw.argb[i] = idx[i] ? 0xFFFFFF : 0;
  EXPECT_TRUE(SamePixels(&image, bw, false));
  ReleaseBaseImage(&image);
  ASSERT_EQ(Decode(sixteen, &image, ReadBmp), 0);
  EXPECT_TRUE(SamePixels(&image, p, false, 0, 0xF8F8F8));
  ReleaseBaseImage(&image);
  ASSERT_EQ(Decode(fields, &image, ReadBmp), 0);
  EXPECT_TRUE(SamePixels(&image, p, false, 0, 0xF8FCF8));
  ReleaseBaseImage(&image);
#else
  // Without the platform's renderer these kinds are declined.
  EXPECT_EQ(Decode(oneBit, &image, ReadBmp), -1);
  EXPECT_EQ(Decode(sixteen, &image, ReadBmp), -1);
  EXPECT_EQ(Decode(fields, &image, ReadBmp), -1);
#endif
  Bytes good = BuildBmp(24, false, p, {}, {});
  Bytes notBm = good;
  notBm[0] = 'X';
  EXPECT_EQ(Decode(notBm, &image, ReadBmp), -1);
  EXPECT_EQ(Decode(notBm, &image), -1);  // and no other reader takes it
  Bytes truncated(good.begin(), good.end() - 5);
  EXPECT_EQ(Decode(truncated, &image, ReadBmp), -1);
  Bytes huge = good;
  huge[18] = 0xFF;  // width 0x7FFF....: far beyond any sane size
  huge[19] = 0xFF;
  huge[20] = 0xFF;
  huge[21] = 0x7F;
  EXPECT_EQ(Decode(huge, &image, ReadBmp), -1);
  Bytes badOffset = good;
  badOffset[10] = 0xFF;
  badOffset[11] = 0xFF;
  badOffset[12] = 0xFF;
  EXPECT_EQ(Decode(badOffset, &image, ReadBmp), -1);
  for (size_t cut = 0; cut < good.size(); cut += 7) {
    Bytes part(good.begin(), good.begin() + cut);
    EXPECT_EQ(Decode(part, &image), -1) << cut;
  }
}

namespace {

Bytes RawRows(const Picture& p, int channels) {
  Bytes raw;
  for (uint32_t c : p.argb) {
    uint8_t rgba[4] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)};
    raw.insert(raw.end(), rgba, rgba + channels);
  }
  return raw;
}

}  // namespace

TEST(ImagePng, ColorTypesAndInterlace) {
  Picture rgba = lmtest::TestPicture(13, 9, true);
  for (bool interlace : {false, true}) {
    BaseImage image;
    ASSERT_EQ(Decode(lmtest::BuildRgbaPng(rgba, interlace), &image, ReadPng), 0);
    EXPECT_EQ(image.format.alphaFieldMask, 0xFF000000u);
    EXPECT_EQ(image.pitch, 13 * 4);
    EXPECT_TRUE(SamePixels(&image, rgba, true));
    ReleaseBaseImage(&image);
  }
  Picture rgb = lmtest::TestPicture(5, 4, false);
  BaseImage image;
  ASSERT_EQ(Decode(lmtest::BuildPng(5, 4, PNG_COLOR_TYPE_RGB, 8, false, RawRows(rgb, 3)), &image,
                   ReadPng),
            0);
  EXPECT_EQ(image.format.bitsPerPixel, 24);
  EXPECT_EQ(image.pitch, 15);
  EXPECT_TRUE(SamePixels(&image, rgb, false));
  ReleaseBaseImage(&image);
  // 16-bit channels are cut to their high byte.
  Bytes wide;
  for (uint8_t b : RawRows(rgb, 3)) {
    wide.push_back(b);
    wide.push_back(0x77);
  }
  ASSERT_EQ(Decode(lmtest::BuildPng(5, 4, PNG_COLOR_TYPE_RGB, 16, true, wide), &image, ReadPng), 0);
  EXPECT_TRUE(SamePixels(&image, rgb, false));
  ReleaseBaseImage(&image);
}

TEST(ImagePng, PaletteAndTransparency) {
  std::vector<uint32_t> pal = Palette(20);
  std::vector<uint8_t> idx;
  Picture p = IndexedPicture(6, 5, 20, &idx, pal);
  BaseImage image;
  ASSERT_EQ(
      Decode(lmtest::BuildPng(6, 5, PNG_COLOR_TYPE_PALETTE, 8, false, idx, pal), &image, ReadPng),
      0);
  EXPECT_EQ(image.format.bytesPerPixel, 1);
  EXPECT_EQ(image.format.paletteEntries[25][2], 0);  // beyond the file's palette
  EXPECT_TRUE(SamePixels(&image, p, false));
  ReleaseBaseImage(&image);
  // With tRNS: expanded to A8R8G8B8.
  Bytes trns(20, 255);
  trns[3] = 0;
  trns[4] = 100;
  for (size_t i = 0; i < p.argb.size(); i++)
    p.argb[i] = (p.argb[i] & 0xFFFFFF) | (uint32_t(trns[idx[i]]) << 24);
  ASSERT_EQ(Decode(lmtest::BuildPng(6, 5, PNG_COLOR_TYPE_PALETTE, 8, false, idx, pal, trns), &image,
                   ReadPng),
            0);
  EXPECT_EQ(image.format.bitsPerPixel, 32);
  EXPECT_TRUE(SamePixels(&image, p, true));
  ReleaseBaseImage(&image);
  // Four-bit palette indexes come out one per byte.
  Bytes packed;
  for (size_t i = 0; i < idx.size(); i += 2)
    packed.push_back(uint8_t((idx[i] % 16) << 4 | (idx[i + 1] % 16)));
  for (size_t i = 0; i < idx.size(); i++) p.argb[i] = pal[idx[i] % 16];
  std::vector<uint32_t> pal16(pal.begin(), pal.begin() + 16);
  ASSERT_EQ(Decode(lmtest::BuildPng(6, 5, PNG_COLOR_TYPE_PALETTE, 4, false, packed, pal16), &image,
                   ReadPng),
            0);
  EXPECT_EQ(image.pitch, 6);
  EXPECT_TRUE(SamePixels(&image, p, false));
  ReleaseBaseImage(&image);
}

TEST(ImagePng, GreyKinds) {
  Picture p = lmtest::TestPicture(6, 3, true);
  Bytes grey8, grey16, greyAlpha, grey2;
  for (uint32_t& c : p.argb) {
    uint8_t g = uint8_t(c >> 16);
    grey8.push_back(g);
    grey16.push_back(g);
    grey16.push_back(0x33);
    greyAlpha.push_back(g);
    greyAlpha.push_back(uint8_t(c >> 24));
    c = (c & 0xFF000000) | g * 0x010101u;
  }
  BaseImage image;
  ASSERT_EQ(Decode(lmtest::BuildPng(6, 3, PNG_COLOR_TYPE_GRAY, 8, false, grey8), &image, ReadPng),
            0);
  EXPECT_EQ(image.format.bytesPerPixel, 1);
  EXPECT_TRUE(SamePixels(&image, p, false));
  ReleaseBaseImage(&image);
  ASSERT_EQ(Decode(lmtest::BuildPng(6, 3, PNG_COLOR_TYPE_GRAY, 16, false, grey16), &image, ReadPng),
            0);
  EXPECT_EQ(image.format.bytesPerPixel, 1);
  EXPECT_TRUE(SamePixels(&image, p, false));
  ReleaseBaseImage(&image);
  // Grey with alpha: 16 bits, the high byte unused, alpha dropped.
  ASSERT_EQ(Decode(lmtest::BuildPng(6, 3, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, greyAlpha), &image,
                   ReadPng),
            0);
  EXPECT_EQ(image.format.bitsPerPixel, 16);
  EXPECT_EQ(image.format.unusedFieldMask, 0xFF00u);
  EXPECT_EQ(image.format.alphaBitCount, 0);
  EXPECT_TRUE(SamePixels(&image, p, false));
  ReleaseBaseImage(&image);
  // Two-bit grey is expanded to 8-bit levels.
  grey2 = {0x1B, 0x10, 0x1B, 0x10, 0x1B, 0x10};  // rows of six levels: 0 1 2 3 0 1
  ASSERT_EQ(Decode(lmtest::BuildPng(6, 3, PNG_COLOR_TYPE_GRAY, 2, false, grey2), &image, ReadPng),
            0);
  int r;
  ReadImagePixel(&image, 3, 1, &r, nullptr, nullptr, nullptr);
  EXPECT_EQ(r, 255);
  ReadImagePixel(&image, 1, 2, &r, nullptr, nullptr, nullptr);
  EXPECT_EQ(r, 85);
  ReleaseBaseImage(&image);
}

TEST(ImagePng, BrokenFilesFailCleanly) {
  Bytes good = lmtest::BuildRgbaPng(lmtest::TestPicture(40, 30, true));
  BaseImage image;
  for (size_t cut = 8; cut < good.size(); cut += 11) {
    Bytes part(good.begin(), good.begin() + cut);
    EXPECT_EQ(Decode(part, &image, ReadPng), -1) << cut;
    EXPECT_EQ(image.pixels, nullptr);
  }
  Bytes corrupt = good;
  corrupt[40] ^= 0xFF;  // inside IDAT (CRC mismatch)
  EXPECT_EQ(Decode(corrupt, &image, ReadPng), -1);
}

TEST(ImageJpeg, MatchesLibjpegDecode) {
  for (int components : {1, 3}) {
    Picture p = lmtest::TestPicture(19, 11, false);
    Bytes file = lmtest::BuildJpeg(p, components);
    // Reference: libjpeg's own RGB (or grey) decode of the same bytes.
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file.data(), file.size());
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    Picture expect;
    expect.width = int(d.output_width);
    expect.height = int(d.output_height);
    std::vector<uint8_t> row(d.output_width * d.output_components);
    while (d.output_scanline < d.output_height) {
      JSAMPROW r = row.data();
      jpeg_read_scanlines(&d, &r, 1);
      for (JDIMENSION x = 0; x < d.output_width; x++) {
        uint32_t v = components == 1
                         ? row[x] * 0x010101u
                         : uint32_t(row[x * 3] << 16 | row[x * 3 + 1] << 8 | row[x * 3 + 2]);
        expect.argb.push_back(v);
      }
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    BaseImage image;
    ASSERT_EQ(Decode(file, &image, ReadJpeg), 0);
    EXPECT_EQ(image.pitch, 19 * components);
    EXPECT_EQ(image.format.bytesPerPixel, components);
    EXPECT_TRUE(SamePixels(&image, expect, false));
    ReleaseBaseImage(&image);
  }
}

TEST(ImageJpeg, TruncatedAndBrokenFiles) {
  Bytes good = lmtest::BuildJpeg(lmtest::TestPicture(32, 32, false), 3);
  BaseImage image;
  // Cut after the headers: decoded with the missing part filled in (a warning, not an error).
  Bytes tail(good.begin(), good.begin() + good.size() * 3 / 4);
  EXPECT_EQ(Decode(tail, &image, ReadJpeg), 0);
  ReleaseBaseImage(&image);
  for (size_t cut = 2; cut < 200 && cut < good.size(); cut += 9) {
    Bytes part(good.begin(), good.begin() + cut);
    int r = Decode(part, &image, ReadJpeg);
    if (r == 0)
      ReleaseBaseImage(&image);
    else
      EXPECT_EQ(image.pixels, nullptr);
  }
  Bytes garbage = {0xFF, 0xD8, 0x12, 0x34, 0x56};
  EXPECT_EQ(Decode(garbage, &image, ReadJpeg), -1);
}

TEST(ImageBgra, EightAndSixteenBits) {
  Picture p = lmtest::TestPicture(4, 3, true);
  for (bool wide : {false, true}) {
    BaseImage image;
    ASSERT_EQ(Decode(lmtest::BuildBgra(p, wide), &image, ReadBgra), 0);
    EXPECT_EQ(image.pitch, 16);
    EXPECT_TRUE(SamePixels(&image, p, true));
    ReleaseBaseImage(&image);
  }
  Bytes bad = lmtest::BuildBgra(p, false);
  bad[4] = 0x09;
  BaseImage image;
  EXPECT_EQ(Decode(bad, &image, ReadBgra), -1);
  Bytes short8 = lmtest::BuildBgra(p, false);
  short8.pop_back();
  EXPECT_EQ(Decode(short8, &image, ReadBgra), -1);
  Bytes liar = lmtest::BuildBgra(p, false);
  liar[10] = 0x7F;  // width in the millions
  EXPECT_EQ(Decode(liar, &image, ReadBgra), -1);
}

TEST(ImageDecode, ReaderOrder) {
  // A PNG is claimed by the PNG reader although BMP and JPEG come first.
  Picture p = lmtest::TestPicture(3, 3, true);
  BaseImage image;
  ASSERT_EQ(Decode(lmtest::BuildRgbaPng(p), &image), 0);
  EXPECT_TRUE(SamePixels(&image, p, true));
  ReleaseBaseImage(&image);
  // A TGA whose first bytes read "BM" is declined by the BMP reader and taken by the TGA reader.
  Bytes tga = lmtest::BuildTga(2, 24, 0x20, p, 'B');
  tga[1] = 'M';
  ASSERT_EQ(Decode(tga, &image), 0);
  EXPECT_TRUE(SamePixels(&image, p, false));
  ReleaseBaseImage(&image);
  // A BGRA file is also a file of no other kind; every reader starts from offset 0.
  ASSERT_EQ(Decode(lmtest::BuildBgra(p, false), &image), 0);
  EXPECT_TRUE(SamePixels(&image, p, true));
  ReleaseBaseImage(&image);
  EXPECT_EQ(Decode(Bytes{}, &image), -1);
  EXPECT_EQ(Decode(Bytes(100, 0), &image), -1);
}

TEST(ImageJpeg, CmykBecomesBlueGreenRed) {
  // A flat CMYK file (as Adobe stores it: inverted ink) decodes to ink × black / 255 per colour.
  Bytes file = lmtest::EncodeJpegRows(16, 8, 4, JCS_CMYK, 100, [](int, uint8_t* row) {
    for (int x = 0; x < 16; x++) {
      row[x * 4] = 200;      // "cyan" → red
      row[x * 4 + 1] = 100;  // green
      row[x * 4 + 2] = 50;   // blue
      row[x * 4 + 3] = 255;  // black
    }
  });
  BaseImage image;
  ASSERT_EQ(Decode(file, &image, ReadJpeg), 0);
  EXPECT_EQ(image.format.bitsPerPixel, 24);
  Picture expect;
  expect.width = 16;
  expect.height = 8;
  expect.argb.assign(128, 0xC86432);
  EXPECT_TRUE(SamePixels(&image, expect, false, 2));
  ReleaseBaseImage(&image);
}
