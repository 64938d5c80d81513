// DecompressImage: the top level of a DXT1..DXT5 image into A8R8G8B8.
#include <cstring>

#include "core/memory.h"
#include "image/convert_pixels.h"

namespace LmLib {

namespace {

// Channels are held as 32-bit values so interpolation sums and the final shift into one pixel do
// not overflow.
struct Rgba {
  uint32_t r, g, b, a;
};

// Scales the 5- and 6-bit fields to 0..255 with truncation: 31 maps to 255, and 16 maps to 4080 /
// 31 = 131.
Rgba Expand565(uint16_t c) {
  return {uint32_t((c >> 11) & 31) * 255 / 31, uint32_t((c >> 5) & 63) * 255 / 63,
          uint32_t(c & 31) * 255 / 31, 255};
}

// The two endpoints are little-endian 565 values. When c0 > c1, or when three-colour mode is not
// allowed, the two extra entries sit at thirds between the endpoints. Otherwise entry 2 is the
// midpoint and entry 3 is the same colour with alpha 0.
void ColorPalette(const uint8_t* block, bool allowThreeColor, Rgba out[4]) {
  uint16_t c0 = uint16_t(block[0] | (block[1] << 8));
  uint16_t c1 = uint16_t(block[2] | (block[3] << 8));
  out[0] = Expand565(c0);
  out[1] = Expand565(c1);
  if (!allowThreeColor || c0 > c1) {
    out[2] = {(2 * out[0].r + out[1].r) / 3, (2 * out[0].g + out[1].g) / 3,
              (2 * out[0].b + out[1].b) / 3, 255};
    out[3] = {(out[0].r + 2 * out[1].r) / 3, (out[0].g + 2 * out[1].g) / 3,
              (out[0].b + 2 * out[1].b) / 3, 255};
  } else {
    out[2] = {(out[0].r + out[1].r) / 2, (out[0].g + out[1].g) / 2, (out[0].b + out[1].b) / 2, 255};
    out[3] = out[2];
    out[3].a = 0;
  }
}

// Two alpha endpoints are followed by 48 bits of 3-bit indexes, with pixel 0 in the lowest bits.
// When a0 > a1 there are six steps in sevenths; otherwise four steps in fifths plus fixed 0 and
// 255. Example: a0 255 and a1 0 give table[2] = 6 * 255 / 7 = 218.
void InterpolatedAlpha(const uint8_t* block, uint8_t out[16]) {
  uint32_t a0 = block[0], a1 = block[1];
  uint32_t table[8] = {a0, a1};
  if (a0 > a1) {
    for (int i = 1; i <= 6; i++) table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
  } else {
    for (int i = 1; i <= 4; i++) table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
    table[6] = 0;
    table[7] = 255;
  }
  uint64_t bits = 0;
  for (int i = 0; i < 6; i++) bits |= uint64_t(block[2 + i]) << (8 * i);
  for (int i = 0; i < 16; i++) out[i] = uint8_t(table[(bits >> (3 * i)) & 7]);
}

// Holds sixteen 4-bit alphas, low nibble first; multiplying by 17 maps 15 to 255 and 8 to 136.
void ExplicitAlpha(const uint8_t* block, uint8_t out[16]) {
  for (int i = 0; i < 16; i++) {
    int nibble = (block[i / 2] >> ((i & 1) * 4)) & 0xF;
    out[i] = uint8_t(nibble * 17);
  }
}

// Premultiplied colour back to straight colour; a pixel with alpha 0 keeps its colour (there is
// nothing to divide by and its colour is invisible anyway).
uint32_t Unpremultiply(uint32_t c, uint32_t a) {
  if (a == 0) return c;
  uint32_t v = c * 255 / a;
  return v > 255 ? 255 : v;
}

// Writes one 4x4 block to dest at four bytes per pixel, with rows pitch bytes apart. Every kind
// except the first carries an 8-byte alpha half before the colour half, and for those kinds the
// palette always uses the four-colour rule.
void DecodeBlock(int compression, const uint8_t* block, uint8_t* dest, int pitch) {
  uint8_t alpha[16];
  bool hasAlphaHalf = compression != kCompressionDxt1;
  if (compression == kCompressionDxt2 || compression == kCompressionDxt3)
    ExplicitAlpha(block, alpha);
  else if (hasAlphaHalf)
    InterpolatedAlpha(block, alpha);
  const uint8_t* color = hasAlphaHalf ? block + 8 : block;
  Rgba palette[4];
  ColorPalette(color, !hasAlphaHalf, palette);
  // Each pixel has a 2-bit palette index, with pixel 0 in the lowest bits and pixels in row order.
  uint32_t indexes = uint32_t(color[4]) | (uint32_t(color[5]) << 8) | (uint32_t(color[6]) << 16) |
                     (uint32_t(color[7]) << 24);
  bool premultiplied = compression == kCompressionDxt2 || compression == kCompressionDxt4;
  for (int i = 0; i < 16; i++) {
    Rgba c = palette[(indexes >> (2 * i)) & 3];
    if (hasAlphaHalf) c.a = alpha[i];
    if (premultiplied) {
      c.r = Unpremultiply(c.r, c.a);
      c.g = Unpremultiply(c.g, c.a);
      c.b = Unpremultiply(c.b, c.a);
    }
    // The pixel is packed as A8R8G8B8 and stored with memcpy in host byte order.
    uint32_t v = (c.a << 24) | (c.r << 16) | (c.g << 8) | c.b;
    memcpy(dest + (i / 4) * pitch + (i % 4) * 4, &v, 4);
  }
}

}  // namespace

int DecompressImage(BaseImage* image) {
  int compression = image->format.compression;
  // Compression 0 means the pixels are already uncompressed, so the image is left as it is.
  if (compression == 0) return 0;
  if (compression > kCompressionDxt5 || image->width < 0 || image->height < 0 ||
      image->width > kMaxImageSide || image->height > kMaxImageSide)
    return -1;
  uint64_t pitch = uint64_t(image->width) * 4;
  uint64_t size = pitch * uint64_t(image->height);
  if (size > kMaxImageBytes) return -1;
  uint8_t* pixels = static_cast<uint8_t*>(TrackedAlloc(uint32_t(size), "", 0));
  if (!pixels) return -1;
  // Zeroing leaves any pixel outside whole blocks transparent black. With width 6 only the block
  // covering columns 0..3 is decoded, so columns 4 and 5 stay 0.
  if (size) memset(pixels, 0, size_t(size));
  int blockBytes = compression == kCompressionDxt1 ? 8 : 16;
  int blocksX = image->width / 4, blocksY = image->height / 4;
  const uint8_t* block = static_cast<const uint8_t*>(image->pixels);
  for (int by = 0; by < blocksY; by++)
    for (int bx = 0; bx < blocksX; bx++, block += blockBytes)
      DecodeBlock(compression, block, pixels + size_t(by) * 4 * pitch + size_t(bx) * 16,
                  int(pitch));
  // The compressed data is replaced, and mip levels are dropped because only the top level was
  // decoded.
  if (image->pixels) TrackedFree(image->pixels);
  image->pixels = pixels;
  MakeArgb32Format(&image->format);
  image->format.compression = 0;
  image->pitch = int32_t(pitch);
  image->mipLevels = 0;
  return 0;
}

}  // namespace LmLib
