// The load entry point graphic creation uses, from memory: an image and its alpha image (both
// any kind of file), mirrored or not, the pixels then taken with their alpha into A8R8G8B8 as a
// texture upload does; and the same image handed over as a DIB and read back from it.
// Input: one byte of flags (bit 0 mirror), the image's length (4 bytes, little-endian; cut to
// what follows), the image, then the alpha image.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "image/convert_pixels.h"
#include "image/image_load.h"

using namespace LmLib;

namespace {

// Each pixel with its alpha taken from the alpha image, when that covers the picture.
void TakeWithAlpha(BaseImage* image, BaseImage* alpha) {
  if (DecompressImage(image) != 0) return;
  if (alpha &&
      (DecompressImage(alpha) != 0 || alpha->width < image->width || alpha->height < image->height))
    alpha = nullptr;
  if (image->width <= 0 || image->height <= 0 || image->width > 512 || image->height > 512) return;
  BaseImage argb;
  memset(&argb, 0, sizeof(argb));
  if (CreateArgb32Image(image->width, image->height, &argb) != 0) return;
  ImageRect rect = {0, 0, image->width, image->height};
  ConvertPixels(argb.pixels, argb.pitch, &argb.format, image->pixels, image->pitch, &image->format,
                alpha ? alpha->pixels : nullptr, alpha ? alpha->pitch : 0,
                alpha ? &alpha->format : nullptr, 0, 0, &rect, alpha == nullptr, 0, 0, 0, 0);
  ReleaseBaseImage(&argb);
}

void LoadAsDibAndBack(const LoaderSettings* settings, const uint8_t* data, int size, int mirror) {
  BaseImage image;
  memset(&image, 0, sizeof(image));
  DibInfo* info = nullptr;
  void* bits = nullptr;
  if (LoadBaseImage(settings, nullptr, data, size, 1, 1, mirror, &image, &info, &bits) != 0) {
    if (info || bits || image.pixels) __builtin_trap();  // a failed load hands nothing over
    return;
  }
  BaseImage back;
  if (ImageFromDib(info, bits, &back, 0) == 1) ReleaseBaseImage(&back);
  TrackedFree(info);
  TrackedFree(bits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5 || size > (1u << 24)) return 0;
  const int mirror = data[0] & 1;
  const uint32_t rest = static_cast<uint32_t>(size - 5);
  uint32_t imageSize = uint32_t{data[1]} | uint32_t{data[2]} << 8 | uint32_t{data[3]} << 16 |
                       uint32_t{data[4]} << 24;
  if (imageSize > rest) imageSize = rest;
  const uint8_t* imageBytes = data + 5;
  const int32_t before = AllocCount();
  LoaderSettings settings;
  MakeLoaderSettings(&settings);
  BaseImage image, alpha;
  const int got = LoadBaseImageWithAlpha(&settings, nullptr, imageBytes, int(imageSize), 1,
                                         imageBytes + imageSize, int(rest - imageSize), 1, &image,
                                         &alpha, mirror);
  if (got >= 0) {
    TakeWithAlpha(&image, got == 0 ? &alpha : nullptr);
    ReleaseBaseImage(&image);
    if (got == 0) ReleaseBaseImage(&alpha);
  }
  LoadAsDibAndBack(&settings, imageBytes, int(imageSize), mirror);
  if (AllocCount() != before) std::abort();  // every block of a load is released with it
  return 0;
}
