// Streams over a block of memory, for loading from data the caller already holds.
#include <cstring>

#include "core/memory.h"
#include "file/stream.h"

namespace LmLib {

static MemoryStream* AsMemory(StreamHandle handle) {
  return reinterpret_cast<MemoryStream*>(handle);
}

MemoryStream* OpenMemoryStream(const void* data, int size) {
  if (size < 0 || (data == nullptr && size > 0)) return nullptr;
  MemoryStream* stream = static_cast<MemoryStream*>(TrackedAlloc(sizeof(MemoryStream), "", 0));
  if (stream == nullptr) return nullptr;
  stream->data = data;
  stream->size = size;
  stream->position = 0;
  stream->eof = 0;
  return stream;
}

int MemoryStreamTell(StreamHandle handle) { return AsMemory(handle)->position; }

int MemoryStreamSeek(StreamHandle handle, int offset, int origin) {
  MemoryStream* stream = AsMemory(handle);
  int64_t target = offset;
  if (origin == 1) target += stream->position;
  if (origin == 2) target += stream->size;
  if (target < 0) target = 0;
  if (target > stream->size) target = stream->size;
  stream->position = static_cast<int>(target);
  stream->eof = 0;
  return 0;
}

size_t MemoryStreamRead(void* buffer, size_t elementSize, size_t count, StreamHandle handle) {
  MemoryStream* stream = AsMemory(handle);
  if (stream->position >= stream->size) {
    stream->eof = 1;
    return 0;
  }
  const size_t remaining = static_cast<size_t>(stream->size - stream->position);
  const unsigned char* from = static_cast<const unsigned char*>(stream->data) + stream->position;
  size_t bytes;
  size_t result;
  if (elementSize != 0 && count <= remaining / elementSize) {
    bytes = elementSize * count;
    result = count;
  } else if (elementSize == 0) {
    return 0;
  } else if (remaining / elementSize > 0) {
    result = remaining / elementSize;
    bytes = result * elementSize;
  } else {
    // Less than one element is left: hand over the tail and count it as one element, so a
    // reader of fixed-size records still sees the last partial one.
    bytes = remaining;
    result = 1;
  }
  if (bytes > 0) {
    memcpy(buffer, from, bytes);
    stream->eof = 0;
  }
  stream->position += static_cast<int>(bytes);
  return result;
}

int MemoryStreamEof(StreamHandle handle) { return AsMemory(handle)->eof; }
int MemoryStreamIsIdle(StreamHandle handle) { return 1; }

int MemoryStreamClose(StreamHandle handle) {
  TrackedFree(AsMemory(handle));
  return 0;
}

}  // namespace LmLib
