// Image decoding and conversion speed, each as a ratio against a bare reference measured in the
// same run: LoadBaseImage of an 816 x 880 RGBA PNG against bare libpng, a large JPEG against bare
// libjpeg, and ConvertPixels of the common pairs against memcpy of the bytes they write.
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "tests/support/timing.h"
#include "core/memory.h"
#include "image/convert_paths.h"
#include "image/convert_pixels.h"
#include "image/format_codes.h"
#include "image/image_load.h"
#include "tests/support/image_fixtures.h"

using namespace LmLib;
using Bytes = std::vector<uint8_t>;
// A decoded picture's bytes, not cleared before decoding (a cleared vector would add a pass over
// the whole picture that the library does not make).
using Pixels = std::unique_ptr<uint8_t[]>;

namespace {

using lmtest::BestSeconds;

// A picture with smooth gradients, noise and flat areas, so the codecs do realistic work.
std::vector<uint8_t> SceneRgba(int w, int h) {
  std::vector<uint8_t> out(size_t(w) * h * 4);
  uint32_t seed = 12345;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      seed = seed * 1103515245 + 12345;
      uint8_t noise = uint8_t((seed >> 16) & 7);
      uint8_t* p = &out[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(x * 255 / w + noise);
      p[1] = uint8_t(y * 255 / h);
      p[2] = uint8_t(((x / 40 + y / 40) & 1) ? 200 : 40 + noise);
      p[3] = uint8_t(y < h / 3 ? 255 : y < 2 * h / 3 ? 128 : (x & 64 ? 0 : 255));
    }
  return out;
}

void PngWrite(png_structp png, png_bytep data, png_size_t n) {
  Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

Bytes EncodePng(int w, int h) {
  std::vector<uint8_t> rgba = SceneRgba(w, h);
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, PngWrite, nullptr);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB_ALPHA, 0, 0, 0);
  png_write_info(png, info);
  for (int y = 0; y < h; y++) png_write_row(png, &rgba[size_t(y) * w * 4]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

struct MemReader {
  const Bytes* data;
  size_t at;
};
void PngRead(png_structp png, png_bytep out, png_size_t n) {
  MemReader* r = static_cast<MemReader*>(png_get_io_ptr(png));
  if (r->at + n > r->data->size()) png_error(png, "short");
  memcpy(out, r->data->data() + r->at, n);
  r->at += n;
}

// The reference: libpng alone, BGRA rows into one buffer.
void BarePng(const Bytes& file, Pixels& pixels) {
  MemReader r = {&file, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) abort();
  png_set_read_fn(png, &r, PngRead);
  png_read_info(png, info);
  png_set_bgr(png);
  png_read_update_info(png, info);
  size_t rowBytes = png_get_rowbytes(png, info);
  png_uint_32 h = png_get_image_height(png, info);
  pixels.reset(new uint8_t[rowBytes * h]);
  std::vector<png_bytep> rows(h);
  for (png_uint_32 y = 0; y < h; y++) rows[y] = &pixels[y * rowBytes];
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
}

Bytes EncodeJpeg(int w, int h) {
  std::vector<uint8_t> rgba = SceneRgba(w, h);
  return lmtest::EncodeJpegRows(w, h, 3, JCS_RGB, 90, [&](int y, uint8_t* row) {
    for (int x = 0; x < w; x++) memcpy(&row[x * 3], &rgba[(size_t(y) * w + x) * 4], 3);
  });
}

void BareJpeg(const Bytes& file, Pixels& pixels) {
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, const_cast<unsigned char*>(file.data()), (unsigned long)file.size());
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&d);
  size_t pitch = size_t(d.output_width) * 3;
  pixels.reset(new uint8_t[pitch * d.output_height]);
  while (d.output_scanline < d.output_height) {
    JSAMPROW rows[16];
    for (int i = 0; i < 16; i++)
      rows[i] = &pixels[std::min<size_t>(d.output_scanline + i, d.output_height - 1) * pitch];
    jpeg_read_scanlines(&d, rows, 16);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
}

void LoadOnce(const LoaderSettings& s, const Bytes& file) {
  BaseImage image;
  if (LoadBaseImage(&s, nullptr, file.data(), int(file.size()), 1, 0, 0, &image, nullptr,
                    nullptr) != 0)
    abort();
  ReleaseBaseImage(&image);
}

// The library and the bare codec in adjacent pairs, each pair in the other order than the last, so
// that a busy moment of the machine and the cost of coming second fall on both alike. The best
// round of each is reported; the ratio is the median of the pairs' ratios, which a load that comes
// and goes moves less than a ratio of two minima taken at different moments.
struct Paired {
  double libraryBest, bareBest, ratio;
};

template <typename F, typename G>
Paired Interleaved(int rounds, F library, G bare) {
  Paired out = {1e9, 1e9, 0};
  std::vector<double> ratios;
  for (int i = 0; i < rounds; i++) {
    double b, l;
    if (i & 1) {
      l = BestSeconds(1, library);
      b = BestSeconds(1, bare);
    } else {
      b = BestSeconds(1, bare);
      l = BestSeconds(1, library);
    }
    out.bareBest = std::min(out.bareBest, b);
    out.libraryBest = std::min(out.libraryBest, l);
    ratios.push_back(l / b);
  }
  std::sort(ratios.begin(), ratios.end());
  out.ratio = ratios[ratios.size() / 2];
  return out;
}

// One pair on the plain loop and on the best vector path, each against memcpy of the destination
// bytes (what the converter must write), best of 20.
void ConvertPair(const char* name, const ColorFormat* dst, const ColorFormat* src, int key,
                 bool alphaImage, int w, int h) {
  std::vector<uint8_t> s(size_t(w) * h * src->bytesPerPixel), d(size_t(w) * h * dst->bytesPerPixel),
      a(size_t(w) * h * 4), copy(d.size());
  for (size_t i = 0; i < s.size(); i++) s[i] = uint8_t(i * 7 + (i >> 9));
  const ColorFormat* x = ColorFormatForDeviceFormat(kFmtX8R8G8B8);
  ImageRect rect = {0, 0, w, h};
  int spitch = w * src->bytesPerPixel, dpitch = w * dst->bytesPerPixel;
  auto convert = [&] {
    ConvertPixels(d.data(), dpitch, dst, s.data(), spitch, src, alphaImage ? a.data() : nullptr,
                  w * 4, x, 0, 0, &rect, key, 0xFF00FF, 0, 0, 0);
  };
  int best = LimitConvertPath(kConvertSsse3);
  double fast = BestSeconds(20, convert);
  LimitConvertPath(kConvertPlain);
  double plain = BestSeconds(20, convert);
  LimitConvertPath(kConvertSsse3);
  double bytes = BestSeconds(20, [&] { memcpy(d.data(), copy.data(), copy.size()); });
  printf("  %-44s %7.3f ms (plain %7.3f)  memcpy %6.3f ms  %s  ratio %5.2f (target <= 2)\n", name,
         fast * 1e3, plain * 1e3, bytes * 1e3,
         best == kConvertSsse3  ? "ssse3"
         : best == kConvertSse2 ? "sse2 "
                                : "plain",
         fast / bytes);
}

// The codecs, each decoding one picture from memory through LoadBaseImage and through the bare
// library in alternate rounds.
void BenchCodecs(int rounds) {
  LoaderSettings settings;
  MakeLoaderSettings(&settings);
  Bytes png = EncodePng(816, 880);
  // The references allocate their output afresh each time and leave it unfilled until the codec
  // writes it, as the library does.
  Paired p = Interleaved(
      rounds, [&] { LoadOnce(settings, png); },
      [&] {
        Pixels out;
        BarePng(png, out);
      });
  printf(
      "PNG 816x880 RGBA (%zu bytes): LoadBaseImage %.2f ms, bare libpng %.2f ms, ratio %.3f "
      "(target <= 1.1)\n",
      png.size(), p.libraryBest * 1e3, p.bareBest * 1e3, p.ratio);
  Bytes jpeg = EncodeJpeg(2048, 1536);
  p = Interleaved(
      rounds, [&] { LoadOnce(settings, jpeg); },
      [&] {
        Pixels out;
        BareJpeg(jpeg, out);
      });
  printf(
      "JPEG 2048x1536 (%zu bytes): LoadBaseImage %.2f ms, bare libjpeg %.2f ms, ratio %.3f (target "
      "<= 1.1)\n",
      jpeg.size(), p.libraryBest * 1e3, p.bareBest * 1e3, p.ratio);
}

void BenchConversions() {
  ColorFormat pal;
  memset(&pal, 0, sizeof(pal));
  MakeGray8Format(&pal);
  const ColorFormat* argb = ColorFormatForDeviceFormat(kFmtA8R8G8B8);
  const ColorFormat* xrgb = ColorFormatForDeviceFormat(kFmtX8R8G8B8);
  const ColorFormat* rgb = ColorFormatForDeviceFormat(kFmtR8G8B8);
  const ColorFormat* r565 = ColorFormatForDeviceFormat(kFmtR5G6B5);
  const ColorFormat* a4 = ColorFormatForDeviceFormat(kFmtA4R4G4B4);
  const int w = 1024, h = 1024;
  printf("ConvertPixels, %dx%d (ratio against memcpy of the destination bytes):\n", w, h);
  ConvertPair("A8R8G8B8 -> X8R8G8B8", xrgb, argb, 0, false, w, h);
  ConvertPair("A8R8G8B8 -> A8R8G8B8 (same layout)", argb, argb, 0, false, w, h);
  ConvertPair("R8G8B8 -> A8R8G8B8", argb, rgb, 0, false, w, h);
  ConvertPair("R8G8B8 -> A8R8G8B8, transparent colour", argb, rgb, 1, false, w, h);
  ConvertPair("X8R8G8B8 -> A8R8G8B8, alpha image", argb, xrgb, 0, true, w, h);
  ConvertPair("A8R8G8B8 -> R5G6B5", r565, argb, 0, false, w, h);
  ConvertPair("A8R8G8B8 -> A4R4G4B4", a4, argb, 0, false, w, h);
  ConvertPair("8-bit palette -> A8R8G8B8", argb, &pal, 0, false, w, h);
  ConvertPair("8-bit palette -> A8R8G8B8, transparent colour", argb, &pal, 1, false, w, h);
  ConvertPair("R5G6B5 -> X8R8G8B8", xrgb, r565, 0, false, w, h);
}

}  // namespace

//   image_bench [codecs|convert|all] [codec rounds]   (default: all, 31 rounds)
int main(int argc, char** argv) {
  const char* part = argc > 1 ? argv[1] : "all";
  int rounds = argc > 2 ? atoi(argv[2]) : 31;
  bool all = !strcmp(part, "all");
  if (rounds < 1 || (!all && strcmp(part, "codecs") && strcmp(part, "convert"))) {
    fprintf(stderr, "usage: image_bench [codecs|convert|all] [codec rounds]\n");
    return 2;
  }
  if (all || !strcmp(part, "codecs")) BenchCodecs(rounds);
  if (all || !strcmp(part, "convert")) BenchConversions();
  return 0;
}
