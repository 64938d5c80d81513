// The process heap. HEAP_ZERO_MEMORY on a reallocation zero-fills only the grown part, which is
// what the tracked allocator relies on.
#include "core/heap.h"

#include <windows.h>

#include <atomic>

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

namespace {

// A fiber-local slot rather than a thread-local one because only its callback tells a static
// library that a thread has ended. Taken once, under the allocator's lock, before any record.
std::atomic<DWORD> gRecordSlot{FLS_OUT_OF_INDEXES};
void (*gOnThreadEnd)(void*) = nullptr;

void WINAPI ThreadEnded(void* record) {
  if (record != nullptr) gOnThreadEnd(record);
}

}  // namespace

void* HeapThreadRecord() {
  const DWORD slot = gRecordSlot.load(std::memory_order_acquire);
  return slot == FLS_OUT_OF_INDEXES ? nullptr : FlsGetValue(slot);
}

bool HeapSetThreadRecord(void* record, void (*onEnd)(void* record)) {
  gOnThreadEnd = onEnd;
  DWORD slot = gRecordSlot.load(std::memory_order_acquire);
  if (slot == FLS_OUT_OF_INDEXES) {
    slot = FlsAlloc(ThreadEnded);
    gRecordSlot.store(slot, std::memory_order_release);
  }
  return slot != FLS_OUT_OF_INDEXES && FlsSetValue(slot, record) != FALSE;
}

// Threads take a full processor barrier of their own on Windows: FlushProcessWriteBuffers is not
// trusted to reach every processor under every Wine.
bool HeapStartFarBarrier() { return false; }

void HeapFarBarrier() {}

}  // namespace LmLib
