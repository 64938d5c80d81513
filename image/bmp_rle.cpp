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

  // Row of the current position inside the buffer, or null when the position is outside the
  // image: runs there are skipped whole, so the work follows the pixels really written.
  uint8_t* Row() const {
    if (row < 0 || row >= rows || x >= width) return nullptr;
    int64_t outRow = topDown ? row : rows - 1 - row;
    return pixels + size_t(outRow) * pitch;
  }
  // Pixels of a run of n starting at x that land inside the row.
  int Inside(int n) const { return x >= width ? 0 : int(n < width - x ? n : width - x); }
};

}  // namespace

int DecodeBmpRle(bool rle4, bool topDown, const uint8_t* data, size_t size, BaseImage* image) {
  int width = image->width, rows = image->height;
  size_t pitch = (size_t(width) + 3) & ~size_t(3);
  uint64_t total = uint64_t(pitch) * uint64_t(rows);
  // A sparse file (end-of-line, delta and end-of-bitmap codes) covers any size with a few bytes,
  // so the data size says nothing about the image size. The buffer is bounded like every other
  // image, and the decoding below only touches pixels that land inside it.
  if (total > kMaxImageBytes) return -1;
  uint8_t* pixels = static_cast<uint8_t*>(TrackedAlloc(uint32_t(total), "", 0));
  if (!pixels) return -1;
  memset(pixels, 0, size_t(total));
  RleCursor c = {pixels, pitch, width, rows, topDown, 0, 0};
  size_t i = 0;
  while (i + 2 <= size && c.row < rows) {
    int n = data[i], v = data[i + 1];
    i += 2;
    if (n > 0) {
      if (uint8_t* line = c.Row()) {
        uint8_t hi = uint8_t(rle4 ? v >> 4 : v), lo = uint8_t(rle4 ? v & 0xF : v);
        int inside = c.Inside(n);
        for (int k = 0; k < inside; k++) line[c.x + k] = (k & 1) ? lo : hi;
      }
      c.x += n;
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
      if (uint8_t* line = c.Row()) {
        int inside = c.Inside(v);
        for (int k = 0; k < inside; k++) {
          size_t at = i + (rle4 ? size_t(k / 2) : size_t(k));
          if (at >= size) break;
          uint8_t b = data[at];
          line[c.x + k] = rle4 ? ((k & 1) ? (b & 0xF) : (b >> 4)) : b;
        }
      }
      c.x += v;
      i += padded;
    }
  }
  image->pixels = pixels;
  image->pitch = int32_t(pitch);
  return 0;
}

}  // namespace LmLib
