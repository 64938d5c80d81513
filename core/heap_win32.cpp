// The process heap. HEAP_ZERO_MEMORY on a reallocation zero-fills only the grown part, which is
// what the tracked allocator relies on.
#include "core/heap.h"

#include <windows.h>

namespace LmLib {

void* RawHeapAlloc(size_t bytes) { return HeapAlloc(GetProcessHeap(), 0, bytes); }

void* RawHeapRealloc(void* block, size_t oldBytes, size_t newBytes) {
  return HeapReAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, block, newBytes);
}

void RawHeapFree(void* block) { HeapFree(GetProcessHeap(), 0, block); }

size_t RawHeapBlockSize(void* block) {
  SIZE_T size = HeapSize(GetProcessHeap(), 0, block);
  return size == static_cast<SIZE_T>(-1) ? 0 : size;
}

void TerminateAbnormally() {
  // No atexit handlers, no DLL detach work that could touch the damaged heap.
  TerminateProcess(GetCurrentProcess(), 3);
  for (;;) {}
}

}  // namespace LmLib
