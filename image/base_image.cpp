// BaseImage life cycle.
#include "image/base_image.h"

#include <cstring>

#include "core/memory.h"

namespace LmLib {

static bool BaseImageStarted = false;

// Start and End only flip this flag. A second start, or an end without a start, returns −1.
int BaseImageStart() {
  if (BaseImageStarted) return -1;
  BaseImageStarted = true;
  return 0;
}

int BaseImageEnd() {
  if (!BaseImageStarted) return -1;
  BaseImageStarted = false;
  return 0;
}

int CreateBaseImage(int width, int height, const ColorFormat* format, BaseImage* image) {
  // Negative or oversized sides fail before anything is allocated. A zero width or height passes
  // on a size of 0.
  if (width < 0 || height < 0 || width > kMaxImageSide || height > kMaxImageSide) return -1;
  // Each row is padded to a multiple of 4 bytes: width 3 at 3 bytes per pixel gives 9, rounded up
  // to 12. The 64-bit arithmetic keeps 32768 × 32768 × 4 from wrapping before the kMaxImageBytes
  // check.
  uint64_t pitch = (uint64_t(width) * format->bytesPerPixel + 3) & ~uint64_t(3);
  uint64_t size = pitch * uint64_t(height);
  if (size > kMaxImageBytes) return -1;
  void* pixels = TrackedAlloc(uint32_t(size), "", 0);
  // The pixels are not cleared. On failure the image record is left untouched.
  if (!pixels) return -1;
  image->format = *format;
  image->width = width;
  image->height = height;
  image->pitch = int32_t(pitch);
  image->pixels = pixels;
  image->mipLevels = 0;
  return 0;
}

int CreateArgb32Image(int width, int height, BaseImage* image) {
  ColorFormat format;
  memset(&format, 0, sizeof(format));
  MakeArgb32Format(&format);
  return CreateBaseImage(width, height, &format, image);
}

int CreateXrgb32Image(int width, int height, BaseImage* image) {
  ColorFormat format;
  memset(&format, 0, sizeof(format));
  MakeXrgb32Format(&format);
  return CreateBaseImage(width, height, &format, image);
}

int ReleaseBaseImage(BaseImage* image) {
  // Zeroing the whole record means a second release finds null pixels and only clears the record
  // again.
  if (image->pixels) TrackedFree(image->pixels);
  memset(image, 0, sizeof(*image));
  return 0;
}

uint32_t BaseImageDataSize(const BaseImage* image) {
  uint64_t top;
  bool dxt = image->format.compression != 0;
  // Block-compressed sizes count 4×4 blocks of 8 bytes for Dxt1 and 16 bytes otherwise. For
  // example, 256×256 Dxt1 gives 64 × 64 × 8 = 32768.
  if (!dxt)
    top = uint64_t(uint32_t(image->pitch)) * uint32_t(image->height);
  else
    top = uint64_t(uint32_t(image->height) / 4) * (uint32_t(image->width) / 4) *
          (image->format.compression == kCompressionDxt1 ? 8 : 16);
  if (image->mipLevels < 2) return uint32_t(top);
  // A mip level of a block-compressed image holds at least one whole block.
  uint64_t minimum = !dxt ? 0 : image->format.compression == kCompressionDxt1 ? 8 : 16;
  uint64_t total = 0, level = top;
  // Each level is a quarter of the one before, at most 32 levels are summed, and block-compressed
  // levels are floored at one block. An uncompressed image with a 262144-byte top level and 3
  // levels totals 262144 + 65536 + 16384.
  for (int i = 0; i < image->mipLevels && i < 32; i++) {
    if (level < minimum) level = minimum;
    total += level;
    level /= 4;
  }
  return uint32_t(total);
}

}  // namespace LmLib
