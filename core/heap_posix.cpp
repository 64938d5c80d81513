// The C heap stands in for the process heap on the host.
#include "core/heap.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace LmLib {

void* RawHeapAlloc(size_t bytes) { return std::malloc(bytes); }

void* RawHeapRealloc(void* block, size_t oldBytes, size_t newBytes) {
  unsigned char* moved = static_cast<unsigned char*>(std::realloc(block, newBytes));
  if (moved != nullptr && newBytes > oldBytes) {
    std::memset(moved + oldBytes, 0, newBytes - oldBytes);
  }
  return moved;
}

void RawHeapFree(void* block) { std::free(block); }

size_t RawHeapBlockSize(void* block) { return malloc_usable_size(block); }

void TerminateAbnormally() { std::abort(); }

}  // namespace LmLib
