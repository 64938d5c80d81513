// LoadBaseImage and LoadBaseImageWithAlpha through a file table and memory blocks, the "_a" name,
// DIB output and input.
#include <cstdio>
#include <map>
#include <string>

#include "core/memory.h"
#include "reader_support.h"

using namespace LmLib;
using namespace readers;

namespace {

// A file table over an in-memory map of names, so the tests need no disk layout.
std::map<std::string, Bytes> Files;
// One open stream holds a pointer into its Files entry and a read offset. The loader sees this
// struct's address as the handle.
struct OpenFile {
  const Bytes* data;
  int position;
};

StreamHandle TestOpen(const char* path, int, int, int) {
  auto it = Files.find(path);
  // A name not in the table yields handle 0, which is how missing.bmp fails to load.
  if (it == Files.end()) return 0;
  return reinterpret_cast<StreamHandle>(new OpenFile{&it->second, 0});
}
int TestClose(StreamHandle h) {
  // This frees the OpenFile made by TestOpen. It serves as both functions.close and the fileOps
  // close.
  delete reinterpret_cast<OpenFile*>(h);
  return 0;
}
int TestTell(StreamHandle h) { return reinterpret_cast<OpenFile*>(h)->position; }
int TestSeek(StreamHandle h, int offset, int origin) {
  OpenFile* f = reinterpret_cast<OpenFile*>(h);
  // Origins 0, 1 and 2 measure from the start, the current position and the end. A target before 0
  // fails, and one past the end is clamped to the size.
  int base = origin == 0 ? 0 : origin == 1 ? f->position : int(f->data->size());
  int to = base + offset;
  if (to < 0) return -1;
  f->position = to > int(f->data->size()) ? int(f->data->size()) : to;
  return 0;
}
size_t TestRead(void* buffer, size_t size, size_t count, StreamHandle h) {
  OpenFile* f = reinterpret_cast<OpenFile*>(h);
  size_t left = f->data->size() - size_t(f->position);
  // Like fread, this counts whole items only: size 4 and count 3 with 10 bytes left returns 2 and
  // advances 8 bytes. A size of 0 reads nothing.
  size_t n = size ? (size * count <= left ? count : left / size) : 0;
  memcpy(buffer, f->data->data() + f->position, n * size);
  f->position += int(n * size);
  return n;
}
// End of file is never reported, so readers rely on short reads to find the end.
int TestEof(StreamHandle h) { return 0; }
int TestIdle(StreamHandle) { return 1; }

LoaderSettings Settings() {
  LoaderSettings s;
  MakeLoaderSettings(&s);
  // The defaults are kept, but the function table is cleared, so only open and close are set, and
  // both go to the in-memory map.
  memset(&s.functions, 0, sizeof(s.functions));
  s.functions.open = TestOpen;
  s.functions.close = TestClose;
  s.fileOps = {TestTell, TestSeek, TestRead, TestEof, TestIdle, TestClose};
  return s;
}

}  // namespace

TEST(ImageLoad, AlphaFileNames) {
  char out[64];
  // "_a" goes just before the dot, or at the end when there is no dot. In "dir.x/chara" the only
  // dot is in the directory part, and the suffix still goes there.
  EXPECT_EQ(MakeAlphaFileName(out, sizeof(out), "chara.png"), 0);
  EXPECT_STREQ(out, "chara_a.png");
  MakeAlphaFileName(out, sizeof(out), "chara");
  EXPECT_STREQ(out, "chara_a");
  MakeAlphaFileName(out, sizeof(out), "dir.x/chara");
  EXPECT_STREQ(out, "dir_a.x/chara");
  MakeAlphaFileName(out, sizeof(out), "画像\\表.bmp");  // double-byte names stay whole
  EXPECT_STREQ(out, "画像\\表_a.bmp");
  // "chara_a.png" needs 12 bytes with its terminator, so an 8-byte buffer fails and leaves an
  // empty string.
  EXPECT_EQ(MakeAlphaFileName(out, 8, "chara.png"), -1);
  EXPECT_STREQ(out, "");
}

TEST(ImageLoad, FileMemoryMirrorAndAlphaCompanion) {
  Picture p = lmtest::TestPicture(6, 4, false);
  Picture a = lmtest::TestPicture(6, 4, false);
  // The companion is built from p's red channel, so its pixels differ from p's and the alpha image
  // can be told apart.
  for (auto& c : a.argb) c = (c & 0xFF0000) * 0x010101 / 0x10000 | 0xFF000000;
  Files.clear();
  Files["pic.bmp"] = lmtest::BuildBmp(24, false, p, {}, {});
  Files["pic_a.bmp"] = lmtest::BuildBmp(24, false, a, {}, {});
  Files["solo.png"] = lmtest::BuildRgbaPng(p);
  LoaderSettings s = Settings();
  BaseImage image, alpha;
  // With a name, no memory block and zero flags, the file is read through the test table. The
  // seventh argument set to 1 below requests the mirrored load.
  ASSERT_EQ(LoadBaseImage(&s, "pic.bmp", nullptr, 0, 0, 0, 0, &image, nullptr, nullptr), 0);
  EXPECT_TRUE(SamePixels(&image, p, false));
  ReleaseBaseImage(&image);
  EXPECT_EQ(LoadBaseImage(&s, "missing.bmp", nullptr, 0, 0, 0, 0, &image, nullptr, nullptr), -1);
  // Mirrored.
  ASSERT_EQ(LoadBaseImage(&s, "pic.bmp", nullptr, 0, 0, 0, 1, &image, nullptr, nullptr), 0);
  Picture m = p;
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 6; x++) m.argb[size_t(y * 6 + x)] = p.At(5 - x, y);
  EXPECT_TRUE(SamePixels(&image, m, false));
  ReleaseBaseImage(&image);
  // From memory.
  const Bytes& png = Files["solo.png"];
  // For a memory load the name is null, the data and size are given, and the fifth argument is 1.
  ASSERT_EQ(
      LoadBaseImage(&s, nullptr, png.data(), int(png.size()), 1, 0, 0, &image, nullptr, nullptr),
      0);
  EXPECT_TRUE(SamePixels(&image, p, true));
  ReleaseBaseImage(&image);
  // Only the first 20 bytes of the PNG are given, and the load fails.
  EXPECT_EQ(LoadBaseImage(&s, nullptr, png.data(), 20, 1, 0, 0, &image, nullptr, nullptr), -1);
  // Companion alpha image: found, missing, from memory, other modes.
  ASSERT_EQ(LoadBaseImageWithAlpha(&s, "pic.bmp", nullptr, 0, 0, nullptr, 0, 0, &image, &alpha, 0),
            0);
  EXPECT_TRUE(SamePixels(&alpha, a, false));
  ReleaseBaseImage(&image);
  ReleaseBaseImage(&alpha);
  // There is no solo_a.png, so the result is 1. The main image is loaded and alpha is left without
  // pixels.
  EXPECT_EQ(LoadBaseImageWithAlpha(&s, "solo.png", nullptr, 0, 0, nullptr, 0, 0, &image, &alpha, 0),
            1);
  EXPECT_EQ(alpha.pixels, nullptr);
  ReleaseBaseImage(&image);
  const Bytes& alphaBytes = Files["pic_a.bmp"];
  // Here the alpha image comes from a memory block, with flag 1, instead of from its file name.
  EXPECT_EQ(LoadBaseImageWithAlpha(&s, "pic.bmp", nullptr, 0, 0, alphaBytes.data(),
                                   int(alphaBytes.size()), 1, &image, &alpha, 0),
            0);
  ReleaseBaseImage(&image);
  ReleaseBaseImage(&alpha);
  EXPECT_EQ(LoadBaseImageWithAlpha(&s, "pic.bmp", nullptr, 0, 0, nullptr, 0, 2, &image, &alpha, 0),
            1);
  ReleaseBaseImage(&image);
  // A missing main image fails with -1 whatever the alpha settings.
  EXPECT_EQ(
      LoadBaseImageWithAlpha(&s, "missing.bmp", nullptr, 0, 0, nullptr, 0, 0, &image, &alpha, 0),
      -1);
}

TEST(ImageLoad, DibOutput) {
  Files.clear();
  Picture p = lmtest::TestPicture(5, 3, true);
  Files["a.png"] = lmtest::BuildRgbaPng(p);
  Files["b.bmp"] = lmtest::BuildBmp(24, true, lmtest::TestPicture(4, 2, false), {}, {});
  LoaderSettings s = Settings();
  BaseImage image;
  DibInfo* info = nullptr;
  void* bits = nullptr;
  // A 32-bit image is converted to a new 24-bit top-down buffer.
  ASSERT_EQ(LoadBaseImage(&s, "a.png", nullptr, 0, 0, 1, 0, &image, &info, &bits), 0);
  EXPECT_EQ(image.pixels, nullptr);
  EXPECT_EQ(info->header.biBitCount, 24);
  // The negative height marks rows stored top-down.
  EXPECT_EQ(info->header.biHeight, -3);
  const uint8_t* row1 = static_cast<const uint8_t*>(bits) + 16;  // 15 rounded up to 16
  uint32_t c = p.At(2, 1);
  // DIB pixels are stored blue, green, red, so pixel 2 starts at byte 6 with its blue byte, and
  // its red byte is byte 8.
  EXPECT_EQ(row1[6], uint8_t(c));
  EXPECT_EQ(row1[8], uint8_t(c >> 16));
  TrackedFree(bits);
  TrackedFree(info);
  // A 24-bit image with DIB rows already: the bits are the image's own.
  ASSERT_EQ(LoadBaseImage(&s, "b.bmp", nullptr, 0, 0, 1, 0, &image, &info, &bits), 0);
  EXPECT_EQ(info->header.biWidth, 4);
  TrackedFree(bits);
  TrackedFree(info);
}

// This builds a top-down 3 × 2 header with 16-bit bitfields, and the three 565 masks go into the
// colour table.
TEST(ImageLoad, DibInputAndOutput) {
  DibInfo info;
  memset(&info, 0, sizeof(info));
  info.header.biSize = 40;
  info.header.biWidth = 3;
  info.header.biHeight = -2;
  info.header.biPlanes = 1;
  info.header.biBitCount = 16;
  info.header.biCompression = 3;
  uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
  memcpy(info.colors, masks, 12);
  uint16_t bits[8] = {0xF800, 0x07E0, 0x001F, 0, 0xFFFF, 0, 0, 0};
  BaseImage image;
  // With flag 0 the image wraps the caller's bits without copying. The pitch is 3 × 2 bytes
  // rounded up to 8, and pixel 1 (0x07E0) reads as green 255.
  EXPECT_EQ(ImageFromDib(&info, bits, &image, 0), 0);
  EXPECT_EQ(image.pixels, bits);
  EXPECT_EQ(image.pitch, 8);
  int r, g, b;
  ReadImagePixel(&image, 1, 0, &r, &g, &b, nullptr);
  EXPECT_EQ(g, 255);
  // With flag 1 the result is 1 and the pixels are a new buffer. Row 1 starts at bits[4], which is
  // 0xFFFF, so it reads as white.
  EXPECT_EQ(ImageFromDib(&info, bits, &image, 1), 1);
  EXPECT_NE(image.pixels, bits);
  ReadImagePixel(&image, 0, 1, &r, &g, &b, nullptr);
  EXPECT_EQ(r + g + b, 765);
  // Back out as a DIB: converted to 24 bits.
  DibInfo out;
  void* outBits = nullptr;
  // A 16-bit image is converted into a newly allocated 24-bit buffer, and the result of 1 tells
  // the caller to free it.
  EXPECT_EQ(ImageToDib(&image, &out, &outBits, 0, 0), 1);
  EXPECT_EQ(static_cast<uint8_t*>(outBits)[2], 0xFF);  // red of the first pixel
  TrackedFree(outBits);
  ReleaseBaseImage(&image);
  // A palette image stays 8-bit unless true colour is forced; rows already DIB-shaped are shared.
  ColorFormat pal;
  memset(&pal, 0, sizeof(pal));
  MakeGray8Format(&pal);
  ASSERT_EQ(CreateBaseImage(4, 2, &pal, &image), 0);
  // The 4-byte rows already fit DIB alignment, so the result is 0 and outBits is the image's own
  // buffer, not freed here. The grey entries equal their index.
  EXPECT_EQ(ImageToDib(&image, &out, &outBits, 0, 0), 0);
  EXPECT_EQ(outBits, image.pixels);
  EXPECT_EQ(out.header.biBitCount, 8);
  EXPECT_EQ(out.colors[9][0], 9);
  // The fourth argument of 1 forces a copy, and the fifth forces 24 bits. Each returns 1, so the
  // caller frees the new buffer.
  EXPECT_EQ(ImageToDib(&image, &out, &outBits, 1, 0), 1);
  TrackedFree(outBits);
  EXPECT_EQ(ImageToDib(&image, &out, &outBits, 0, 1), 1);
  EXPECT_EQ(out.header.biBitCount, 24);
  TrackedFree(outBits);
  ReleaseBaseImage(&image);
  // Bottom-up DIBs go to the platform renderer (declined off Windows).
  info.header.biHeight = 2;
#ifdef LM_WIN32
  EXPECT_EQ(ImageFromDib(&info, bits, &image, 0), 1);
  ReleaseBaseImage(&image);
#else
  EXPECT_EQ(ImageFromDib(&info, bits, &image, 0), -1);
#endif
}
