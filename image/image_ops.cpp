// BaseImage operations built on the converter: clipped and scaled copies, pixel access, mirror,
// flip, halving and clearing.
#include <cstring>

#include "image/convert_internal.h"
#include "image/convert_pixels.h"

namespace LmLib {

// Both images are decompressed in place first. The rectangle is then clipped to both images: a
// negative source or destination origin moves both origins forward and shrinks the size by the
// same amount. Example: srcX -3, width 10 and destX 5 become srcX 0, width 7 and destX 8.
int CopyImageRect(int srcX, int srcY, int width, int height, int destX, int destY, BaseImage* src,
                  BaseImage* dest) {
  if (DecompressImage(src) < 0 || DecompressImage(dest) < 0) return -1;
  if (srcX < 0) {
    width += srcX;
    destX -= srcX;
    srcX = 0;
  }
  if (srcY < 0) {
    height += srcY;
    destY -= srcY;
    srcY = 0;
  }
  if (destX < 0) {
    srcX -= destX;
    width += destX;
    destX = 0;
  }
  if (destY < 0) {
    srcY -= destY;
    height += destY;
    destY = 0;
  }
  // The size is then cut to what fits to the right and below in each image; if nothing is left the
  // call succeeds without copying.
  if (width > dest->width - destX) width = dest->width - destX;
  if (height > dest->height - destY) height = dest->height - destY;
  if (width > src->width - srcX) width = src->width - srcX;
  if (height > src->height - srcY) height = src->height - srcY;
  if (width <= 0 || height <= 0) return 0;
  ImageRect rect = {srcX, srcY, srcX + width, srcY + height};
  // The converter handles any difference between the two formats; the clipped rectangle is given
  // in source coordinates together with the destination origin.
  ConvertPixels(dest->pixels, dest->pitch, &dest->format, src->pixels, src->pitch, &src->format,
                nullptr, 0, nullptr, destX, destY, &rect, 0, 0, 0, 0, 1);
  return 0;
}

int CopyImageAt(int destX, int destY, BaseImage* src, BaseImage* dest) {
  return CopyImageRect(0, 0, src->width, src->height, destX, destY, src, dest);
}

// True only when the rectangle is non-empty and lies wholly inside the image, because scaling
// rejects rectangles instead of clipping them as CopyImageRect does.
static bool ValidScaleRect(int left, int top, int right, int bottom, const BaseImage* image) {
  return left < right && top < bottom && left >= 0 && top >= 0 && left < image->width &&
         top < image->height && right > 0 && bottom > 0 && right <= image->width &&
         bottom <= image->height;
}

// A sample next to the sampled position; past the right or bottom edge the edge pixel is used.
static void ReadClamped(BaseImage* image, int x, int y, int c[4]) {
  // Only the high side needs clamping, because the neighbours read are x0 + 1 and y0 + 1, which
  // never go below zero.
  if (x >= image->width) x = image->width - 1;
  if (y >= image->height) y = image->height - 1;
  ReadImagePixel(image, x, y, &c[0], &c[1], &c[2], &c[3]);
}

int ScaleImageRect(int srcLeft, int srcTop, int srcRight, int srcBottom, BaseImage* src,
                   int destLeft, int destTop, int destRight, int destBottom, BaseImage* dest,
                   int bilinear) {
  if (!ValidScaleRect(srcLeft, srcTop, srcRight, srcBottom, src) ||
      !ValidScaleRect(destLeft, destTop, destRight, destBottom, dest))
    return -1;
  int sw = srcRight - srcLeft, sh = srcBottom - srcTop;
  int dw = destRight - destLeft, dh = destBottom - destTop;
  // Equal sizes fall through to a plain clipped copy.
  if (sw == dw && sh == dh)
    return CopyImageRect(srcLeft, srcTop, sw, sh, destLeft, destTop, src, dest);
  if (DecompressImage(src) < 0 || DecompressImage(dest) < 0) return -1;
  // The source step per destination pixel is in 16.16 fixed point. Example: 10 source pixels onto
  // 4 give (10 << 16) / 4 = 163840, which is 2.5 pixels, so columns sample at 0, 2.5, 5 and 7.5
  // from srcLeft.
  uint32_t stepX = (uint32_t(sw) << 16) / uint32_t(dw);
  uint32_t stepY = (uint32_t(sh) << 16) / uint32_t(dh);
  for (int i = 0; i < dh; i++) {
    uint32_t y = (uint32_t(srcTop) << 16) + uint32_t(i) * stepY;
    for (int j = 0; j < dw; j++) {
      uint32_t x = (uint32_t(srcLeft) << 16) + uint32_t(j) * stepX;
      int x0 = int(x >> 16), y0 = int(y >> 16);
      int out[4];
      // Any value other than 1 takes the nearest sample, which is the top-left pixel of the sample
      // position.
      if (bilinear != 1) {
        ReadImagePixel(src, x0, y0, &out[0], &out[1], &out[2], &out[3]);
      } else {
        uint32_t fx = x & 0xFFFF, fy = y & 0xFFFF;
        // Weights come from the 16-bit fractions, and the weighted sum is shifted down by 16
        // again. At fx = fy = 0, w00 is 0xFFFE, so a channel of 255 comes out as 254.
        uint32_t w00 = ((0xFFFF - fx) * (0xFFFF - fy)) >> 16, w10 = (fx * (0xFFFF - fy)) >> 16;
        uint32_t w01 = ((0xFFFF - fx) * fy) >> 16, w11 = (fx * fy) >> 16;
        int c00[4], c10[4], c01[4], c11[4];
        ReadClamped(src, x0, y0, c00);
        ReadClamped(src, x0 + 1, y0, c10);
        ReadClamped(src, x0, y0 + 1, c01);
        ReadClamped(src, x0 + 1, y0 + 1, c11);
        for (int k = 0; k < 4; k++)
          out[k] = int((w00 * uint32_t(c00[k]) + w10 * uint32_t(c10[k]) + w01 * uint32_t(c01[k]) +
                        w11 * uint32_t(c11[k])) >>
                       16);
      }
      WriteImagePixel(dest, destLeft + j, destTop + i, out[0], out[1], out[2], out[3]);
    }
  }
  return 0;
}

// The pitch is signed and multiplied in ptrdiff_t, so a negative pitch walks upward in memory.
static uint8_t* PixelAddress(BaseImage* image, int x, int y) {
  return static_cast<uint8_t*>(image->pixels) + ptrdiff_t(y) * image->pitch +
         ptrdiff_t(x) * image->format.bytesPerPixel;
}

int ReadImagePixel(BaseImage* image, int x, int y, int* red, int* green, int* blue, int* alpha) {
  if (DecompressImage(image) < 0) return -1;
  // Casting to unsigned turns negative coordinates into huge values, so one compare also rejects
  // them.
  if (uint32_t(x) >= uint32_t(image->width) || uint32_t(y) >= uint32_t(image->height)) return -1;
  const ColorFormat* f = &image->format;
  // Only mask formats are read. One-byte formats are looked up in the palette, whose entries are
  // stored as blue, green, red, alpha.
  if (!IsMaskFormat(f)) return -1;
  const uint8_t* p = PixelAddress(image, x, y);
  if (f->bytesPerPixel == 1) {
    const uint8_t* e = f->paletteEntries[p[0]];
    if (red) *red = e[2];
    if (green) *green = e[1];
    if (blue) *blue = e[0];
    if (alpha) *alpha = e[3];
    return 0;
  }
  // Wider pixels are loaded as bytesPerPixel bytes and split into channels by the format's masks.
  return UnpackColor(f, LoadPixel(p, f->bytesPerPixel), red, green, blue, alpha);
}

int WriteImagePixel(BaseImage* image, int x, int y, int red, int green, int blue, int alpha) {
  if (DecompressImage(image) < 0) return -1;
  if (uint32_t(x) >= uint32_t(image->width) || uint32_t(y) >= uint32_t(image->height)) return -1;
  const ColorFormat* f = &image->format;
  if (!IsMaskFormat(f)) return -1;
  StorePixel(PixelAddress(image, x, y), f->bytesPerPixel, PackColor(f, red, green, blue, alpha));
  return 0;
}

// B is the pixel size in bytes; the four-byte temporary covers every size MirrorImage passes in.
template <int B>
static void ReverseRow(uint8_t* row, int width) {
  uint8_t t[4];
  for (int l = 0, r = width - 1; l < r; l++, r--) {
    memcpy(t, row + l * B, B);
    memcpy(row + l * B, row + r * B, B);
    memcpy(row + r * B, t, B);
  }
}

// Nothing is decompressed here, so compressed images and pixels wider than four bytes are refused;
// LoadBaseImage decompresses before calling this.
int MirrorImage(BaseImage* image) {
  if (image->width <= 0 || image->height <= 0) return -1;
  int bytes = image->format.bytesPerPixel;
  if (image->format.compression != 0 || bytes < 1 || bytes > 4) return -1;
  for (int y = 0; y < image->height; y++) {
    uint8_t* row = PixelAddress(image, 0, y);
    switch (bytes) {
      case 1: ReverseRow<1>(row, image->width); break;
      case 2: ReverseRow<2>(row, image->width); break;
      case 3: ReverseRow<3>(row, image->width); break;
      default: ReverseRow<4>(row, image->width); break;
    }
  }
  return 0;
}

int FlipImage(BaseImage* image) {
  if (image->format.compression != 0) return -1;
  // Rows are swapped in chunks through a 256-byte buffer, so no allocation is needed. The absolute
  // pitch is used, so padding bytes are swapped along with the pixels.
  size_t rowBytes = size_t(image->pitch < 0 ? -image->pitch : image->pitch);
  // With an odd height the middle row stays where it is.
  for (int i = 0; i < image->height / 2; i++) {
    uint8_t* a = PixelAddress(image, 0, i);
    uint8_t* b = PixelAddress(image, 0, image->height - 1 - i);
    uint8_t t[256];
    for (size_t done = 0; done < rowBytes; done += sizeof(t)) {
      size_t n = rowBytes - done < sizeof(t) ? rowBytes - done : sizeof(t);
      memcpy(t, a + done, n);
      memcpy(a + done, b + done, n);
      memcpy(b + done, t, n);
    }
  }
  return 0;
}

// Sum of one channel over up to four pixels, then shifted back.
static uint32_t AverageField(const uint32_t* v, int count, uint32_t mask, int shift) {
  uint64_t sum = 0;
  for (int i = 0; i < count; i++) sum += (v[i] & mask) >> shift;
  // Division by 4 or 2 is done as a shift, and a count of 1 leaves the sum unchanged. Example: red
  // fields 31, 30, 29 and 28 sum to 118, and 118 >> 2 gives 29.
  sum >>= (count == 4 ? 2 : count == 2 ? 1 : 0);
  return uint32_t((sum << shift) & mask);
}

int HalveImage(const ColorFormat* format, void* destPixels, int destPitch, const void* srcPixels,
               int srcPitch, int srcWidth, int srcHeight) {
  // Each side must be even or exactly 1. A side of 1 stays 1 and is not averaged along, so 8x1
  // gives 4x1 from horizontal pairs only.
  if ((srcWidth != 1 && (srcWidth & 1)) || (srcHeight != 1 && (srcHeight & 1))) return -1;
  if (srcWidth <= 0 || srcHeight <= 0) return -1;
  int bytes = format->bytesPerPixel;
  // Compressed formats, and formats other than 16 or 32 bits, return 0 with nothing written, the
  // same result as success.
  if (format->compression != 0 || (format->bitsPerPixel != 16 && format->bitsPerPixel != 32))
    return 0;
  int dw = srcWidth == 1 ? 1 : srcWidth / 2, dh = srcHeight == 1 ? 1 : srcHeight / 2;
  int sx = srcWidth == 1 ? 0 : 1, sy = srcHeight == 1 ? 0 : 1;
  const uint8_t* src = static_cast<const uint8_t*>(srcPixels);
  uint8_t* dst = static_cast<uint8_t*>(destPixels);
  for (int y = 0; y < dh; y++) {
    const uint8_t* r0 = src + ptrdiff_t(y * 2) * srcPitch;
    const uint8_t* r1 = src + ptrdiff_t(y * 2 + sy) * srcPitch;
    for (int x = 0; x < dw; x++) {
      uint32_t v[4];
      int count = 0;
      v[count++] = LoadPixel(r0 + (x * 2) * bytes, bytes);
      if (sx) v[count++] = LoadPixel(r0 + (x * 2 + 1) * bytes, bytes);
      if (sy) v[count++] = LoadPixel(r1 + (x * 2) * bytes, bytes);
      if (sx && sy) v[count++] = LoadPixel(r1 + (x * 2 + 1) * bytes, bytes);
      // Each channel is averaged separately within its own mask; bits outside every channel are
      // taken from the first pixel loaded.
      uint32_t out = AverageField(v, count, format->redFieldMask, format->redShift) |
                     AverageField(v, count, format->greenFieldMask, format->greenShift) |
                     AverageField(v, count, format->blueFieldMask, format->blueShift) |
                     AverageField(v, count, format->alphaFieldMask, format->alphaShift) |
                     (v[0] & format->unusedFieldMask);
      StorePixel(dst + ptrdiff_t(y) * destPitch + x * bytes, bytes, out);
    }
  }
  return 0;
}

int ClearImageRect(BaseImage* image, int x, int y, int width, int height) {
  // Kept inside the image: a rectangle hanging over an edge clears only what it covers.
  if (x < 0) {
    width += x;
    x = 0;
  }
  if (y < 0) {
    height += y;
    y = 0;
  }
  if (width > image->width - x) width = image->width - x;
  if (height > image->height - y) height = image->height - y;
  // Every case returns 0, including an empty rectangle, a null pixel block and a compressed image.
  if (width <= 0 || height <= 0 || !image->pixels || image->format.compression != 0) return 0;
  size_t rowBytes = size_t(width) * image->format.bytesPerPixel;
  for (int i = 0; i < height; i++) memset(PixelAddress(image, x, y + i), 0, rowBytes);
  return 0;
}

}  // namespace LmLib
