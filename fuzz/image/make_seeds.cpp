// Writes the image fuzz targets' seed corpus from the test fixtures.
//   make_image_seeds <dir>    → <dir>/bmp, jpeg, png, bgra, tga, dds, decode, load
// The load seeds pair an image with an alpha image of another kind, in the load target's input
// layout: flags, the image's length, the image, the alpha image.
#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "tests/support/image_fixtures.h"

using namespace lmtest;

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_image_seeds <dir>\n");
    return 2;
  }
  std::string root = argv[1];
  const char* kinds[] = {"bmp", "jpeg", "png", "bgra", "tga", "dds", "decode", "load"};
  mkdir(root.c_str(), 0755);
  for (const char* k : kinds) mkdir((root + "/" + k).c_str(), 0755);
  int count = 0;
  std::vector<Bytes> all;
  auto put = [&](const char* kind, const Bytes& b) {
    std::string name = std::string(kind) + "_" + std::to_string(count++);
    WriteFile(root + "/" + kind + "/" + name, b);
    WriteFile(root + "/decode/" + name, b);
    all.push_back(b);
  };
  Picture p = TestPicture(9, 7, true), small = TestPicture(4, 4, false);
  std::vector<uint32_t> pal;
  std::vector<uint8_t> idx;
  for (int i = 0; i < 16; i++) pal.push_back(uint32_t(i * 0x0F0D0B));
  for (int i = 0; i < 63; i++) idx.push_back(uint8_t(i % 16));
  for (bool top : {false, true}) {
    put("bmp", BuildBmp(24, top, p, {}, {}));
    put("bmp", BuildBmp(32, top, p, {}, {}));
    put("bmp", BuildBmp(8, top, p, idx, pal));
    put("bmp", BuildBmp(4, top, p, idx, pal));
    put("bmp", BuildBmp(1, top, p, idx, pal));
    put("bmp", BuildBmp(16, top, p, {}, {}));
  }
  put("bmp", BuildBmpRle(1, 6, 3, {3, 5, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 0, 2, 9, 0, 1}, pal));
  put("bmp", BuildBmpRle(2, 8, 1, {5, 0x12, 0, 3, 0x34, 0x50, 0, 1}, pal));
  put("jpeg", BuildJpeg(TestPicture(24, 17, false), 3));
  put("jpeg", BuildJpeg(TestPicture(16, 8, false), 1));
  put("png", BuildRgbaPng(p, false));
  put("png", BuildRgbaPng(p, true));
  put("png", BuildPng(9, 7, PNG_COLOR_TYPE_PALETTE, 4, false, Bytes(35, 0x12), pal, Bytes(4, 7)));
  put("png", BuildPng(9, 7, PNG_COLOR_TYPE_GRAY, 2, true, Bytes(21, 0x1B)));
  put("png", BuildPng(9, 7, PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, Bytes(252, 0x40)));
  put("bgra", BuildBgra(p, false));
  put("bgra", BuildBgra(small, true));
  for (int type : {1, 2, 9, 10})
    for (int depth : {16, 24, 32})
      put("tga", BuildTga(type, depth, type == 9 ? 0x10 : 0x20, small, 2, type == 10));
  Bytes argb;
  for (uint32_t c : small.argb) Put32(argb, c);
  put("dds", BuildDdsMasks(4, 4, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, argb));
  put("dds", BuildDdsFourCc(4, 4, 23, Bytes(32, 0x5A)));
  const uint32_t dxt[5] = {0x31545844, 0x32545844, 0x33545844, 0x34545844, 0x35545844};
  for (int i = 0; i < 5; i++)
    put("dds",
        BuildDdsFourCc(8, 8, dxt[i], Bytes(i == 0 ? 56 : 112, uint8_t(0x35 * i + 1)), 4, true));
  // Every image once, with the next one as its alpha image; odd ones mirrored.
  for (size_t i = 0; i < all.size(); i++) {
    Bytes load = {uint8_t(i & 1)};
    Put32(load, uint32_t(all[i].size()));
    load.insert(load.end(), all[i].begin(), all[i].end());
    const Bytes& alpha = all[(i + 1) % all.size()];
    load.insert(load.end(), alpha.begin(), alpha.end());
    WriteFile(root + "/load/load_" + std::to_string(i), load);
  }
  printf("%d seeds\n", count);
  return 0;
}
