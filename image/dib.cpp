// Images to and from device-independent bitmaps (graphic creation from a DIB, DIB output).
#include <cstring>

#include "core/memory.h"
#include "image/convert_pixels.h"
#include "image/image_load.h"
#include "image/reader_io.h"

namespace LmLib {

namespace {

// These are the biCompression values that DescribeTopDownDib accepts; any other compression is
// left to the platform conversion.
constexpr uint32_t kBiRgb = 0, kBiBitFields = 3;

// The layout of a top-down DIB this library can describe without converting; false otherwise.
bool DescribeTopDownDib(const DibInfo* info, BaseImage* image) {
  const DibInfoHeader& h = info->header;
  int bits = h.biBitCount;
  // Only top-down DIBs (negative height) of 16, 24 or 32 bits are described in place; bottom-up or
  // paletted ones return false.
  if (h.biHeight >= 0 || (bits != 16 && bits != 24 && bits != 32)) return false;
  ColorFormat* f = &image->format;
  if (h.biCompression == kBiBitFields) {
    if (bits == 24) return false;
    // The three 32-bit masks are read little-endian from the start of the colour table: red, then
    // green, then blue.
    const uint8_t* masks = info->colors[0];
    MakeColorFormat(f, bits, Le32(masks), Le32(masks + 4), Le32(masks + 8), 0, 0, 0, 0);
  } else if (h.biCompression == kBiRgb) {
    // A plain 16-bit DIB is 5-5-5 with the top bit unused.
    if (bits == 16)
      MakeColorFormat(f, 16, 0x7C00, 0x3E0, 0x1F, 0, 0, 0, 0);
    else if (bits == 24)
      MakeRgb24Format(f);
    // The fourth byte of a plain 32-bit DIB is undefined, so it is not taken as alpha.
    else
      MakeXrgb32Format(f);
  } else {
    return false;
  }
  UpdateUnusedMask(f);
  // DIB rows are padded to 4 bytes: width 5 at 24 bits gives 15 bytes, rounded to 16.
  image->pitch = int32_t((uint32_t(image->width) * (bits / 8) + 3) & ~3u);
  return true;
}

}  // namespace

int ImageFromDib(const DibInfo* info, const void* bits, BaseImage* image, int copyFlag) {
  memset(image, 0, sizeof(*image));
  const DibInfoHeader& h = info->header;
  if (h.biWidth <= 0 || h.biWidth > kMaxImageSide || h.biHeight == 0 ||
      h.biHeight < -kMaxImageSide || h.biHeight > kMaxImageSide)
    return -1;
  image->width = h.biWidth;
  image->height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // Undescribable layouts are converted by the platform into a new RGB24 image. Width and height
  // are saved first because the memset clears them.
  if (!DescribeTopDownDib(info, image)) {
    int width = image->width, height = image->height;
    memset(image, 0, sizeof(*image));
    return PlatformDibToRgb24(info, bits, width, height, image) < 0 ? -1 : 1;
  }
  // The image then points straight at the caller's bits, which must outlive it, and the return
  // value is copyFlag itself.
  if (copyFlag != 1) {
    image->pixels = const_cast<void*>(bits);
    return copyFlag;
  }
  // The product is taken in 64 bits so that pitch times height cannot wrap before the
  // kMaxImageBytes check.
  uint64_t size = uint64_t(uint32_t(image->pitch)) * uint32_t(image->height);
  if (size > kMaxImageBytes) return -1;
  image->pixels = TrackedAlloc(uint32_t(size), "", 0);
  if (!image->pixels) return -1;
  memcpy(image->pixels, bits, size_t(size));
  return 1;
}

// Copies rowBytes from each image row into rows of dibRow bytes and zeroes the padding after them.
// Returns null if the allocation fails.
static void* CopyRows(const BaseImage* image, size_t rowBytes, size_t dibRow) {
  uint8_t* out = static_cast<uint8_t*>(TrackedAlloc(uint32_t(dibRow * image->height), "", 0));
  if (!out) return nullptr;
  for (int y = 0; y < image->height; y++) {
    uint8_t* d = out + size_t(y) * dibRow;
    memcpy(d, static_cast<const uint8_t*>(image->pixels) + ptrdiff_t(y) * image->pitch, rowBytes);
    memset(d + rowBytes, 0, dibRow - rowBytes);
  }
  return out;
}

int ImageToDib(BaseImage* image, DibInfo* info, void** bits, int forceCopy, int forceTrueColor) {
  if (DecompressImage(image) < 0 || !IsMaskFormat(&image->format)) return -1;
  if (image->width <= 0 || image->height <= 0) return -1;
  memset(&info->header, 0, sizeof(info->header));
  info->header.biSize = 40;
  info->header.biWidth = image->width;
  // A negative height makes the DIB top-down, so rows keep the image's order.
  info->header.biHeight = -image->height;
  info->header.biPlanes = 1;
  info->header.biCompression = kBiRgb;
  const ColorFormat* f = &image->format;
  if (f->bitsPerPixel == 8 && f->bytesPerPixel == 1 && !forceTrueColor) {
    info->header.biBitCount = 8;
    memcpy(info->colors, f->paletteEntries, sizeof(info->colors));
    size_t row = (size_t(image->width) + 3) & ~size_t(3);
    // A copy is needed when it is forced or when the pitch differs from the DIB row: width 10
    // gives a row of 12.
    if (forceCopy == 1 || row != size_t(image->pitch)) {
      *bits = CopyRows(image, size_t(image->width), row);
      return *bits ? 1 : -1;
    }
    *bits = image->pixels;
    return forceCopy;
  }
  info->header.biBitCount = 24;
  size_t row = (size_t(image->width) * 3 + 3) & ~size_t(3);
  bool rgb24 = f->bitsPerPixel == 24 && f->redFieldMask == 0xFF0000 &&
               f->greenFieldMask == 0xFF00 && f->blueFieldMask == 0xFF;
  // Other layouts are converted into a zeroed buffer, so the row padding stays zero.
  if (!rgb24 || forceCopy == 1) {
    uint8_t* out = static_cast<uint8_t*>(TrackedAllocZeroed(uint32_t(row * image->height), "", 0));
    if (!out) return -1;
    ColorFormat rgb;
    memset(&rgb, 0, sizeof(rgb));
    MakeRgb24Format(&rgb);
    ImageRect rect = {0, 0, image->width, image->height};
    ConvertPixels(out, int(row), &rgb, image->pixels, image->pitch, f, nullptr, 0, nullptr, 0, 0,
                  &rect, 0, 0, 0, 0, 0);
    *bits = out;
    return 1;
  }
  if (row != size_t(image->pitch)) {
    *bits = CopyRows(image, size_t(image->width) * 3, row);
    return *bits ? 1 : -1;
  }
  *bits = image->pixels;
  return forceCopy;
}

}  // namespace LmLib
