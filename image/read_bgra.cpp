// ReadBgra: the library's raw format, "BGRA", a depth code, width and height, then rows of
// blue, green, red, alpha at 8 or 16 bits per channel.
#include <cstring>

#include "core/memory.h"
#include "image/image_load.h"
#include "image/reader_io.h"

namespace LmLib {

int ReadBgra(StreamSource* source, BaseImage* image) {
  uint8_t header[16];
  // The 16-byte header holds the tag, then the depth code, width and height, each a little-endian
  // 32-bit value.
  if (!ReadExact(source, header, 16) || memcmp(header, "BGRA", 4) != 0) return -1;
  uint32_t depth = Le32(header + 4);
  if (depth != 0x10101010 && depth != 0x08080808) return -1;
  bool wide = depth == 0x10101010;
  int32_t width = int32_t(Le32(header + 8)), height = int32_t(Le32(header + 12));
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return -1;
  uint64_t pitch = uint64_t(width) * 4;
  // Example: width 100 and height 50 at 16 bits per channel give pitch 400 and 40000 stored bytes.
  // The stream must still hold that many bytes before anything is allocated.
  uint64_t stored = pitch * uint64_t(height) * (wide ? 2 : 1);
  int64_t remaining = SourceRemaining(source);
  if (pitch * uint64_t(height) > kMaxImageBytes || remaining < 0 || stored > uint64_t(remaining))
    return -1;
  uint8_t* pixels = static_cast<uint8_t*>(TrackedAlloc(uint32_t(pitch * height), "", 0));
  if (!pixels) return -1;
  bool ok = true;
  if (!wide) {
    ok = ReadExact(source, pixels, size_t(pitch * height));
  } else {
    uint8_t* row = static_cast<uint8_t*>(TrackedAlloc(uint32_t(pitch * 2), "", 0));
    ok = row != nullptr;
    for (int32_t y = 0; ok && y < height; y++) {
      ok = ReadExact(source, row, size_t(pitch * 2));
      uint8_t* d = pixels + size_t(y) * size_t(pitch);
      // Only the second byte of each two-byte channel is kept, so 16-bit files end up at 8 bits
      // per channel in the same layout.
      for (size_t i = 0; ok && i < size_t(pitch); i++) d[i] = row[i * 2 + 1];
    }
    if (row) TrackedFree(row);
  }
  // After a short read the pixel buffer is freed and image is left untouched.
  if (!ok) {
    TrackedFree(pixels);
    return -1;
  }
  MakeArgb32Format(&image->format);
  image->width = width;
  image->height = height;
  image->pitch = int32_t(pitch);
  image->pixels = pixels;
  return 0;
}

}  // namespace LmLib
