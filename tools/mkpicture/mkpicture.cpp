// Writes the test application's picture: an 816 x 880 RGBA PNG with opaque, half-transparent and
// fully transparent regions, made of large flat areas so the file stays small.
//   mkpicture <output.png>
#include <png.h>

#include <cstdio>
#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 816, kHeight = 880;

struct Rgba {
  uint8_t r, g, b, a;
};

// The picture, pixel by pixel. Bands from top to bottom:
//   0..279    opaque: eight colour bars, each 102 pixels wide, a white frame 4 pixels wide
//   280..559  half transparent (alpha 128): the same bars, with an opaque black square in the middle
//   560..879  fully transparent, except an opaque 200 x 120 red block and a diagonal staircase of
//             64-pixel squares at alpha 64 and 192
Rgba PixelAt(int x, int y) {
  static const Rgba bars[8] = {{255, 255, 255, 255}, {255, 255, 0, 255}, {0, 255, 255, 255},
                               {0, 255, 0, 255},     {255, 0, 255, 255}, {255, 0, 0, 255},
                               {0, 0, 255, 255},     {32, 32, 32, 255}};
  if (y < 280) {
    if (x < 4 || x >= kWidth - 4 || y < 4 || y >= 276) return {255, 255, 255, 255};
    return bars[x / 102];
  }
  if (y < 560) {
    if (x >= 358 && x < 458 && y >= 370 && y < 470) return {0, 0, 0, 255};
    Rgba c = bars[x / 102];
    c.a = 128;
    return c;
  }
  if (x >= 40 && x < 240 && y >= 600 && y < 720) return {255, 0, 0, 255};
  int step = (x - 300) / 64;
  if (x >= 300 && step < 8 && y >= 580 + step * 36 && y < 580 + step * 36 + 64)
    return step % 2 ? Rgba{0, 128, 255, 192} : Rgba{255, 128, 0, 64};
  return {0, 0, 0, 0};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: mkpicture <output.png>\n");
    return 2;
  }
  FILE* out = fopen(argv[1], "wb");
  if (!out) {
    perror(argv[1]);
    return 1;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    fclose(out);
    return 1;
  }
  png_init_io(png, out);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(kWidth * 4);
  for (int y = 0; y < kHeight; y++) {
    for (int x = 0; x < kWidth; x++) {
      Rgba c = PixelAt(x, y);
      row[x * 4 + 0] = c.r;
      row[x * 4 + 1] = c.g;
      row[x * 4 + 2] = c.b;
      row[x * 4 + 3] = c.a;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return fclose(out) == 0 ? 0 : 1;
}
