// ReadBmp: Windows bitmaps. Palette, 24- and 32-bit and run-length files are decoded here; the
// other kinds (1- and 16-bit, bit fields) go to the platform's DIB renderer.
#include <cstring>

#include "core/memory.h"
#include "image/bmp_rle.h"
#include "image/image_load.h"
#include "image/reader_io.h"

namespace LmLib {

namespace {

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitFields = 3;

struct BmpHeader {
  uint32_t headerSize;
  int32_t width;
  int32_t height;  // as stored: negative means top-down
  int bitCount;
  uint32_t compression;
  uint32_t colorsUsed;
  int rows;  // |height|
  bool topDown;
  uint64_t rowSize;  // stored row, padded to 4 bytes
};

void CopyPalette(const uint8_t* stored, int count, ColorFormat* format) {
  for (int i = 0; i < count; i++) {
    memcpy(format->paletteEntries[i], stored + i * 4, 4);
    format->paletteEntries[i][3] = 0;
  }
}

int Unpack4Bit(const BmpHeader& h, const uint8_t* data, BaseImage* image) {
  size_t pitch = (size_t(h.width) + 3) & ~size_t(3);
  uint8_t* pixels = static_cast<uint8_t*>(TrackedAlloc(uint32_t(pitch * h.rows), "", 0));
  if (!pixels) return -1;
  for (int y = 0; y < h.rows; y++) {
    const uint8_t* s = data + size_t(h.topDown ? y : h.rows - 1 - y) * size_t(h.rowSize);
    uint8_t* d = pixels + size_t(y) * pitch;
    for (int x = 0; x < h.width; x++) d[x] = (x & 1) ? (s[x / 2] & 0x0F) : (s[x / 2] >> 4);
  }
  image->pixels = pixels;
  image->pitch = int32_t(pitch);
  return 0;
}

// The kinds this reader leaves to the platform, with the header trimmed to 40 bytes and the
// colours or masks right behind it, as the renderer expects.
int ToPlatform(const BmpHeader& h, const uint8_t* headerCopy, const uint8_t* data,
               uint64_t dataSize, BaseImage* image) {
  bool known = (h.compression == kBiRgb && (h.bitCount == 1 || h.bitCount == 16)) ||
               (h.compression == kBiBitFields && (h.bitCount == 16 || h.bitCount == 32));
  if (!known || h.rowSize * uint64_t(h.rows) > dataSize) return -1;
  DibInfo info;
  memcpy(&info, headerCopy, sizeof(info));
  info.header.biSize = 40;
  info.header.biClrUsed = 0;
  info.header.biSizeImage = 0;
  return PlatformDibToRgb24(&info, data, h.width, h.rows, image);
}

int ReadHeader(StreamSource* source, BmpHeader* h, uint8_t* copy, uint32_t* dataOffset,
               int64_t* fileSize) {
  uint8_t fileHeader[14];
  *fileSize = SourceRemaining(source);
  if (*fileSize < 0 || !ReadExact(source, fileHeader, 14) || fileHeader[0] != 'B' ||
      fileHeader[1] != 'M')
    return -1;
  *dataOffset = Le32(fileHeader + 10);
  if (!ReadExact(source, copy, 44)) return -1;
  h->headerSize = Le32(copy);
  h->width = int32_t(Le32(copy + 4));
  h->height = int32_t(Le32(copy + 8));
  h->bitCount = Le16(copy + 14);
  h->compression = Le32(copy + 16);
  h->colorsUsed = Le32(copy + 32);
  // Smaller (OS/2) headers have another layout; a header past the data is a forgery.
  if (h->headerSize < 40 || uint64_t(h->headerSize) + 14 > uint64_t(*fileSize)) return -1;
  if (h->width <= 0 || h->width > kMaxImageSide || h->height == 0 || h->height < -kMaxImageSide ||
      h->height > kMaxImageSide)
    return -1;
  int b = h->bitCount;
  if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32) return -1;
  h->rows = h->height < 0 ? -h->height : h->height;
  h->topDown = h->height < 0;
  h->rowSize = ((uint64_t(h->width) * uint64_t(b) + 7) / 8 + 3) & ~uint64_t(3);
  return 0;
}

// Colours (8 bits or fewer) from behind the header, or the three masks of 16/32-bit and bit-field
// files (at byte 40 of the header copy, where every header version keeps them).
int ReadColorsOrMasks(StreamSource* source, BmpHeader* h, uint8_t* copy) {
  if (h->bitCount <= 8) {
    uint32_t count = 1u << h->bitCount;
    // A file that lists fewer colours stores only those; the rest stay 0.
    if (h->colorsUsed > 0 && h->colorsUsed < count) count = h->colorsUsed;
    if (!SourceSeek(source, int(14 + h->headerSize), 0)) return -1;
    memset(copy + 40, 0, 1024);
    return ReadExact(source, copy + 40, count * 4) ? 0 : -1;
  }
  if (h->bitCount == 16 || h->bitCount == 32 || h->compression == kBiBitFields)
    return ReadExact(source, copy + 44, 8) ? 0 : -1;
  return 0;
}

int DecodeBmp(const BmpHeader& h, const uint8_t* copy, uint8_t* data, uint64_t dataSize,
              BaseImage* image, bool* dataIsPixels) {
  image->width = h.width;
  image->height = h.rows;
  if (h.compression == kBiRle8 || h.compression == kBiRle4) {
    MakePalette8Format(&image->format);
    CopyPalette(copy + 40, h.compression == kBiRle8 ? 256 : 16, &image->format);
    return DecodeBmpRle(h.compression == kBiRle4, h.topDown, data, size_t(dataSize), image);
  }
  if (h.compression == kBiRgb && h.bitCount == 4) {
    if (h.rowSize * uint64_t(h.rows) > dataSize) return -1;
    MakePalette8Format(&image->format);
    CopyPalette(copy + 40, 16, &image->format);
    return Unpack4Bit(h, data, image);
  }
  if (h.compression == kBiRgb && (h.bitCount == 8 || h.bitCount == 24 || h.bitCount == 32)) {
    if (h.rowSize * uint64_t(h.rows) > dataSize) return -1;
    if (h.bitCount == 8) {
      MakePalette8Format(&image->format);
      CopyPalette(copy + 40, 256, &image->format);
    } else if (h.bitCount == 24) {
      MakeRgb24Format(&image->format);
    } else {
      MakeArgb32Format(&image->format);
    }
    image->pitch = int32_t(h.rowSize);
    if (!h.topDown) FlipRowsInPlace(data, size_t(h.rowSize), h.rows);
    image->pixels = data;
    *dataIsPixels = true;
    return 0;
  }
  return ToPlatform(h, copy, data, dataSize, image);
}

}  // namespace

int ReadBmp(StreamSource* source, BaseImage* image) {
  BmpHeader h;
  uint8_t copy[44 + 1024];
  memset(copy, 0, sizeof(copy));
  uint32_t dataOffset = 0;
  int64_t fileSize = 0;
  if (ReadHeader(source, &h, copy, &dataOffset, &fileSize) < 0) return -1;
  if (ReadColorsOrMasks(source, &h, copy) < 0) return -1;
  if (uint64_t(dataOffset) > uint64_t(fileSize) || !SourceSeek(source, int(dataOffset), 0))
    return -1;
  uint64_t dataSize = uint64_t(fileSize) - dataOffset;
  if (dataSize > kMaxImageBytes) return -1;
  uint8_t* data = static_cast<uint8_t*>(TrackedAlloc(uint32_t(dataSize ? dataSize : 1), "", 0));
  if (!data) return -1;
  bool dataIsPixels = false;
  int result = -1;
  if (ReadExact(source, data, size_t(dataSize)))
    result = DecodeBmp(h, copy, data, dataSize, image, &dataIsPixels);
  if (!dataIsPixels) TrackedFree(data);
  return result;
}

}  // namespace LmLib
