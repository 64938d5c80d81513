// ReadTga: Truevision TGA, colour-mapped (1, 9) and true colour (2, 10), run-length or not, in
// any of the four orientations.
#include <cstring>

#include "core/memory.h"
#include "image/image_load.h"
#include "image/reader_io.h"

namespace LmLib {

namespace {

constexpr int kTgaMaxSide = 8192;

struct TgaHeader {
  int type, mapFirst, mapLength, mapEntryBits, width, height, pixelBits, descriptor, idLength;
  int depth;  // bits of one produced pixel
  bool colorMapped, runLength;
};

bool ParseHeader(const uint8_t* b, TgaHeader* h) {
  h->idLength = b[0];
  h->type = b[2];
  h->mapFirst = Le16(b + 3);
  h->mapLength = Le16(b + 5);
  h->mapEntryBits = b[7];
  h->width = Le16(b + 12);
  h->height = Le16(b + 14);
  h->pixelBits = b[16];
  h->descriptor = b[17];
  if (h->type != 1 && h->type != 2 && h->type != 9 && h->type != 10) return false;
  if (Le16(b + 8) != 0 || Le16(b + 10) != 0) return false;
  if (h->width > kTgaMaxSide || h->height > kTgaMaxSide || h->width == 0 || h->height == 0)
    return false;
  h->colorMapped = h->type == 1 || h->type == 9;
  h->runLength = h->type >= 9;
  h->depth = h->colorMapped ? h->mapEntryBits : h->pixelBits;
  if (h->depth != 16 && h->depth != 24 && h->depth != 32) return false;
  // The table has 256 entries; a map that does not fit in it is a forgery.
  if (h->colorMapped && h->mapFirst + h->mapLength > 256) return false;
  return true;
}

void SetTgaFormat(int depth, ColorFormat* f) {
  if (depth == 16) {
    MakeColorFormat(f, 16, 0x7C00, 0x03E0, 0x001F, 0, 0, 0, 0);
  } else if (depth == 24) {
    MakeRgb24Format(f);
  } else {
    MakeArgb32Format(f);
  }
}

// Run-length packets of `unit`-byte values into `count` values; false when the data ends first.
bool DecodeRuns(const uint8_t* data, size_t size, size_t unit, uint8_t* out, size_t count) {
  size_t i = 0, produced = 0;
  while (produced < count) {
    if (i >= size) return false;
    uint8_t h = data[i++];
    size_t n = size_t(h & 0x7F) + 1;
    if (n > count - produced) n = count - produced;
    if (h & 0x80) {
      if (unit > size - i) return false;
      for (size_t k = 0; k < n; k++) memcpy(out + (produced + k) * unit, data + i, unit);
      i += unit;
    } else {
      if (n * unit > size - i) return false;
      memcpy(out + produced * unit, data + i, n * unit);
      i += n * unit;
    }
    produced += n;
  }
  return true;
}

// Stored values (indexes or pixels) of the whole image, in file order; null on failure.
uint8_t* ReadStoredValues(StreamSource* source, const TgaHeader& h, int64_t dataEnd, size_t unit) {
  size_t count = size_t(h.width) * size_t(h.height);
  int64_t available = dataEnd - SourceTell(source);
  if (available < 0) return nullptr;
  // A packet of 1 + unit bytes yields at most 128 values: less data cannot fill the image.
  if (h.runLength ? uint64_t(count) > uint64_t(available) / (1 + unit) * 128 + 128
                  : uint64_t(count) * unit > uint64_t(available))
    return nullptr;
  uint8_t* values = static_cast<uint8_t*>(TrackedAlloc(uint32_t(count * unit), "", 0));
  if (!values) return nullptr;
  bool ok;
  if (!h.runLength) {
    ok = ReadExact(source, values, count * unit);
  } else {
    uint8_t* data = static_cast<uint8_t*>(TrackedAlloc(uint32_t(available ? available : 1), "", 0));
    ok = data && ReadExact(source, data, size_t(available)) &&
         DecodeRuns(data, size_t(available), unit, values, count);
    if (data) TrackedFree(data);
  }
  if (!ok) {
    TrackedFree(values);
    return nullptr;
  }
  return values;
}

// Copies of a pixel size known to the compiler, so that each becomes one or two moves.
template <size_t B>
void MapIndexes(const uint8_t* indexes, size_t count, const uint8_t* map, uint8_t* pixels) {
  for (size_t i = 0; i < count; i++) memcpy(pixels + i * B, map + indexes[i] * B, B);
}

template <size_t B>
void ReverseRow(uint8_t* row, int width) {
  uint8_t t[B];
  for (int l = 0, r = width - 1; l < r; l++, r--) {
    memcpy(t, row + size_t(l) * B, B);
    memcpy(row + size_t(l) * B, row + size_t(r) * B, B);
    memcpy(row + size_t(r) * B, t, B);
  }
}

// Indexes replaced by their colour-map entries.
uint8_t* ApplyColorMap(const uint8_t* indexes, size_t count, const uint8_t* map, size_t bytes) {
  uint8_t* pixels = static_cast<uint8_t*>(TrackedAlloc(uint32_t(count * bytes), "", 0));
  if (!pixels) return nullptr;
  if (bytes == 2)
    MapIndexes<2>(indexes, count, map, pixels);
  else if (bytes == 3)
    MapIndexes<3>(indexes, count, map, pixels);
  else
    MapIndexes<4>(indexes, count, map, pixels);
  return pixels;
}

// Top row first, left to right.
// In place: rows exchanged top for bottom, pixels of each row reversed, as the file needs.
uint8_t* Reorient(uint8_t* pixels, const TgaHeader& h, size_t bytes) {
  bool topFirst = h.descriptor & 0x20, rightToLeft = h.descriptor & 0x10;
  size_t pitch = size_t(h.width) * bytes;
  if (rightToLeft) {
    for (int y = 0; y < h.height; y++) {
      uint8_t* row = pixels + size_t(y) * pitch;
      if (bytes == 2)
        ReverseRow<2>(row, h.width);
      else if (bytes == 3)
        ReverseRow<3>(row, h.width);
      else
        ReverseRow<4>(row, h.width);
    }
  }
  if (!topFirst) {
    FlipRowsInPlace(pixels, pitch, h.height);
  }
  return pixels;
}

}  // namespace

int ReadTga(StreamSource* source, BaseImage* image) {
  int64_t fileSize = SourceRemaining(source);
  if (fileSize < 18) return -1;
  int64_t dataEnd = fileSize;
  if (fileSize >= 26) {
    uint8_t footer[26];
    if (!SourceSeek(source, -26, 2) || !ReadExact(source, footer, 26)) return -1;
    if (memcmp(footer + 8, "TRUEVISION-XFILE", 16) == 0 && Le32(footer) == 0)
      dataEnd = fileSize - 26;
  }
  uint8_t raw[18];
  TgaHeader h;
  if (!SourceSeek(source, 0, 0) || !ReadExact(source, raw, 18) || !ParseHeader(raw, &h)) return -1;
  if (!SourceSeek(source, h.idLength, 1)) return -1;
  size_t bytes = size_t(h.depth / 8);
  size_t count = size_t(h.width) * size_t(h.height);
  uint8_t map[256 * 4];
  memset(map, 0, sizeof(map));
  if (h.colorMapped && !ReadExact(source, map + h.mapFirst * bytes, size_t(h.mapLength) * bytes))
    return -1;
  // A true-colour file may still carry a colour map; the pixels start behind it.
  if (!h.colorMapped && raw[1] == 1 && h.mapLength > 0 &&
      !SourceSeek(source, h.mapLength * ((h.mapEntryBits + 7) / 8), 1))
    return -1;
  uint8_t* pixels = ReadStoredValues(source, h, dataEnd, h.colorMapped ? 1 : bytes);
  if (pixels && h.colorMapped) {
    uint8_t* mapped = ApplyColorMap(pixels, count, map, bytes);
    TrackedFree(pixels);
    pixels = mapped;
  }
  if (pixels) pixels = Reorient(pixels, h, bytes);
  if (!pixels) return -1;
  SetTgaFormat(h.depth, &image->format);
  image->width = h.width;
  image->height = h.height;
  image->pitch = int32_t(size_t(h.width) * bytes);
  image->pixels = pixels;
  return 0;
}

}  // namespace LmLib
