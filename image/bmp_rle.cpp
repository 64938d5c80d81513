// Run-length bitmap decoding with every write kept inside the image.
#include "image/bmp_rle.h"

#include <cstring>

#include "core/memory.h"

namespace LmLib {

namespace {

struct RleCursor {
  uint8_t* pixels;
  size_t pitch;
  int width, rows;
  bool topDown;
  int64_t x, row;  // row counts stored rows from the first one in the file

  void Put(uint8_t index) {
    if (x >= 0 && x < width && row >= 0 && row < rows) {
      int64_t outRow = topDown ? row : rows - 1 - row;
      pixels[size_t(outRow) * pitch + size_t(x)] = index;
    }
    x++;
  }
};

}  // namespace

int DecodeBmpRle(bool rle4, bool topDown, const uint8_t* data, size_t size, BaseImage* image) {
  int width = image->width, rows = image->height;
  size_t pitch = (size_t(width) + 3) & ~size_t(3);
  uint64_t total = uint64_t(pitch) * uint64_t(rows);
  // An end-of-line code fills the rest of a row with two bytes, so real files stay far below
  // 4096 pixels per byte; a forged size on a few bytes of data is refused before allocating.
  if (total > kMaxImageBytes || uint64_t(width) * uint64_t(rows) > uint64_t(size) * 4096 + 65536)
    return -1;
  uint8_t* pixels = static_cast<uint8_t*>(TrackedAlloc(uint32_t(total), "", 0));
  if (!pixels) return -1;
  memset(pixels, 0, size_t(total));
  RleCursor c = {pixels, pitch, width, rows, topDown, 0, 0};
  size_t i = 0;
  while (i + 2 <= size && c.row < rows) {
    int n = data[i], v = data[i + 1];
    i += 2;
    if (n > 0) {
      for (int k = 0; k < n; k++) c.Put(uint8_t(rle4 ? ((k & 1) ? (v & 0xF) : (v >> 4)) : v));
      continue;
    }
    if (v == 0) {
      c.x = 0;
      c.row++;
    } else if (v == 1) {
      break;
    } else if (v == 2) {
      if (i + 2 > size) break;
      c.x += data[i];
      c.row += data[i + 1];
      i += 2;
    } else {
      size_t bytes = rle4 ? (size_t(v) + 1) / 2 : size_t(v);
      size_t padded = (bytes + 1) & ~size_t(1);
      for (int k = 0; k < v; k++) {
        size_t at = i + (rle4 ? size_t(k / 2) : size_t(k));
        if (at >= size) break;
        uint8_t b = data[at];
        c.Put(rle4 ? ((k & 1) ? (b & 0xF) : (b >> 4)) : b);
      }
      i += padded;
    }
  }
  image->pixels = pixels;
  image->pitch = int32_t(pitch);
  return 0;
}

}  // namespace LmLib
