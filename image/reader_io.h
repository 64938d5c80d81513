#pragma once
// Reading helpers shared by the image readers. Every read goes through the source's operations
// with element size 1, so a short read is seen exactly.
#include <cstddef>
#include <cstdint>

#include "file/stream.h"

namespace LmLib {

inline bool ReadExact(StreamSource* source, void* buffer, size_t size) {
  if (size == 0) return true;
  return source->ops.Read(buffer, 1, size, source->handle) == size;
}

inline int SourceTell(StreamSource* source) { return source->ops.Tell(source->handle); }
inline bool SourceSeek(StreamSource* source, int offset, int origin) {
  return source->ops.Seek(source->handle, offset, origin) == 0;
}

// Bytes from the current position to the end; the position is kept. −1 when it cannot be told.
inline int64_t SourceRemaining(StreamSource* source) {
  int start = SourceTell(source);
  if (!SourceSeek(source, 0, 2)) return -1;
  int end = SourceTell(source);
  if (!SourceSeek(source, start, 0)) return -1;
  return end < start ? 0 : int64_t(end) - start;
}

inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace LmLib
