// ReadDds: DirectDraw surfaces, uncompressed (masks or a format number) or DXT1..DXT5, with an
// optional mip chain.
#include <cstring>

#include "core/memory.h"
#include "image/format_codes.h"
#include "image/image_load.h"
#include "image/reader_io.h"

namespace LmLib {

namespace {

constexpr uint32_t kDdsFlagPitch = 0x8, kDdsFlagMipCount = 0x20000;
constexpr uint32_t kDdsPixelFourCc = 0x4, kDdsPixelRgb = 0x40;
constexpr uint32_t kDdsCapsComplex = 0x8, kDdsCapsMipMap = 0x400000;
constexpr int kDdsMaxMipLevels = 32;

struct NumberedFormat {
  uint32_t code;
  int bits;
  uint32_t red, green, blue, alpha;
};
const NumberedFormat kNumberedFormats[] = {
    {kFmtR8G8B8, 24, 0xFF0000, 0xFF00, 0xFF, 0},
    {kFmtA8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {kFmtX8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {kFmtR5G6B5, 16, 0xF800, 0x7E0, 0x1F, 0},
    {kFmtX1R5G5B5, 16, 0x7C00, 0x3E0, 0x1F, 0},
    {kFmtA1R5G5B5, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {kFmtA4R4G4B4, 16, 0xF00, 0xF0, 0xF, 0xF000},
    {kFmtR3G3B2, 8, 0xE0, 0x1C, 0x3, 0},
    {kFmtA8R3G3B2, 16, 0xE0, 0x1C, 0x3, 0xFF00},
    {kFmtX4R4G4B4, 16, 0xF00, 0xF0, 0xF, 0},
    {kFmtA2B10G10R10, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000},
    {kFmtA8B8G8R8, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
    {kFmtX8B8G8R8, 32, 0xFF, 0xFF00, 0xFF0000, 0},
    {kFmtA2R10G10B10, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000},
};

// The format from the pixel-format block; false when declined.
bool DdsFormat(const uint8_t* file, ColorFormat* f) {
  // Offsets 80 and 84 are the pixel-format flags and the code within the 128-byte header that
  // ReadDds reads.
  uint32_t flags = Le32(file + 80), fourCc = Le32(file + 84);
  // When the flags are exactly the code flag, the code is first looked up among the numbered
  // uncompressed formats. If it is not found, it falls through to the DXT codes below.
  if (flags == kDdsPixelFourCc) {
    for (const NumberedFormat& n : kNumberedFormats)
      if (n.code == fourCc) {
        MakeColorFormat(f, n.bits, n.red, n.green, n.blue, n.alpha, 0, 0, 0);
        return true;
      }
  }
  if (flags & kDdsPixelFourCc) {
    const uint32_t dxt[5] = {kFmtDxt1, kFmtDxt2, kFmtDxt3, kFmtDxt4, kFmtDxt5};
    for (int i = 0; i < 5; i++)
      if (fourCc == dxt[i]) {
        MakeArgb32Format(f);
        // DXT1..DXT5 become kCompressionDxt1 plus their index. DXT1 counts as 4 bits per pixel,
        // the others as 8.
        f->compression = uint8_t(kCompressionDxt1 + i);
        f->bitsPerPixel = i == 0 ? 4 : 8;
        return true;
      }
    return false;
  }
  // Masked formats take the bit count at offset 88, then the red, green, blue and alpha masks at
  // 92, 96, 100 and 104.
  if (flags & kDdsPixelRgb) {
    int bits = int(Le32(file + 88));
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    MakeColorFormat(f, bits, Le32(file + 92), Le32(file + 96), Le32(file + 100), Le32(file + 104),
                    0, 0, 0);
    return true;
  }
  return false;
}

// Bytes of all stored levels: each level a quarter of the one before; a block-compressed level
// holds at least one block.
uint64_t DdsDataSize(uint64_t top, int mipLevels, uint64_t minimum) {
  // Example: DXT1 at 16 x 16 with 5 levels gives 128, 32 and 8, then 2 and 0 are both raised to 8,
  // for a total of 184. Zero or one level returns top alone.
  if (mipLevels <= 1) return top;
  uint64_t total = 0, level = top;
  for (int i = 0; i < mipLevels; i++) {
    if (level < minimum) level = minimum;
    total += level;
    level /= 4;
  }
  return total;
}

}  // namespace

int ReadDds(StreamSource* source, BaseImage* image) {
  uint8_t file[128];
  if (!ReadExact(source, file, 4) || memcmp(file, "DDS", 3) != 0) return -1;
  if (!ReadExact(source, file + 4, 124)) return -1;
  uint32_t flags = Le32(file + 8), caps = Le32(file + 108);
  int32_t height = int32_t(Le32(file + 12)), width = int32_t(Le32(file + 16));
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return -1;
  ColorFormat* f = &image->format;
  if (!DdsFormat(file, f)) return -1;
  int mipLevels = 0;
  // A mip count counts only when the count flag and both the mipmap and complex caps are set;
  // otherwise mipLevels stays 0.
  if ((flags & kDdsFlagMipCount) && (caps & kDdsCapsMipMap) && (caps & kDdsCapsComplex)) {
    uint32_t count = Le32(file + 28);
    if (count > uint32_t(kDdsMaxMipLevels)) return -1;
    mipLevels = int(count);
  }
  uint64_t top, minimum = 0;
  int32_t pitch = 0;
  if (f->compression) {
    uint64_t block = f->compression == kCompressionDxt1 ? 8 : 16;
    // The size counts whole 4 x 4 blocks. Example: DXT5 at 64 x 32 gives 16 * 8 * 16 = 2048 bytes.
    // Pitch stays 0 for compressed data.
    top = uint64_t(height / 4) * uint64_t(width / 4) * block;
    minimum = block;
  } else {
    uint64_t rowBytes = uint64_t(f->bytesPerPixel) * uint64_t(width);
    // The header's pitch is used when its flag is set, but it must cover a full row and fit an
    // int32_t.
    uint64_t stored = (flags & kDdsFlagPitch) ? Le32(file + 20) : rowBytes;
    if (stored < rowBytes || stored > 0x7FFFFFFF) return -1;
    pitch = int32_t(stored);
    top = stored * uint64_t(height);
  }
  uint64_t size = DdsDataSize(top, mipLevels, minimum);
  int64_t remaining = SourceRemaining(source);
  // The whole chain must fit in what remains of the stream before allocation. At least one byte is
  // allocated, so a zero size still yields a buffer.
  if (size > kMaxImageBytes || remaining < 0 || size > uint64_t(remaining)) return -1;
  void* pixels = TrackedAlloc(uint32_t(size ? size : 1), "", 0);
  if (!pixels) return -1;
  if (!ReadExact(source, pixels, size_t(size))) {
    TrackedFree(pixels);
    return -1;
  }
  image->width = width;
  image->height = height;
  image->pitch = pitch;
  // All levels lie one after another in pixels, in the order they were read.
  image->mipLevels = mipLevels;
  image->pixels = pixels;
  return 0;
}

}  // namespace LmLib
