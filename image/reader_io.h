#pragma once
// Reading helpers shared by the image readers. Every read goes through the source's operations
// with element size 1, so a short read is seen exactly.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "file/stream.h"

namespace LmLib {

inline bool ReadExact(StreamSource* source, void* buffer, size_t size) {
  if (size == 0) return true;
  return source->ops.read(buffer, 1, size, source->handle) == size;
}

inline int SourceTell(StreamSource* source) { return source->ops.tell(source->handle); }
inline bool SourceSeek(StreamSource* source, int offset, int origin) {
  return source->ops.seek(source->handle, offset, origin) == 0;
}

// Bytes from the current position to the end; the position is kept. −1 when it cannot be told.
inline int64_t SourceRemaining(StreamSource* source) {
  int start = SourceTell(source);
  if (!SourceSeek(source, 0, 2)) return -1;
  int end = SourceTell(source);
  if (!SourceSeek(source, start, 0)) return -1;
  return end < start ? 0 : int64_t(end) - start;
}

// Swaps row y with row rows-1-y in place: a bottom-up image becomes top row first without a
// second buffer of the whole image.
inline void FlipRowsInPlace(uint8_t* pixels, size_t pitch, int rows) {
  uint8_t chunk[256];
  for (int y = 0; y < rows / 2; y++) {
    uint8_t* a = pixels + size_t(y) * pitch;
    uint8_t* b = pixels + size_t(rows - 1 - y) * pitch;
    for (size_t at = 0; at < pitch; at += sizeof(chunk)) {
      size_t n = pitch - at < sizeof(chunk) ? pitch - at : sizeof(chunk);
      memcpy(chunk, a + at, n);
      memcpy(a + at, b + at, n);
      memcpy(b + at, chunk, n);
    }
  }
}

inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace LmLib
