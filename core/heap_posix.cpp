// The C heap stands in for the process heap on the host.
#include "core/heap.h"

#include <linux/membarrier.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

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

namespace {

pthread_key_t gThreadEndKey;
bool gThreadEndKeyMade = false;
pthread_once_t gThreadEndOnce = PTHREAD_ONCE_INIT;
void (*gOnThreadEnd)(void*) = nullptr;

void ThreadEnded(void* record) {
  HeapThreadRecordSlot = nullptr;
  gOnThreadEnd(record);
}

void MakeThreadEndKey() {
  gThreadEndKeyMade = pthread_key_create(&gThreadEndKey, ThreadEnded) == 0;
}

}  // namespace

bool HeapSetThreadRecord(void* record, void (*onEnd)(void* record)) {
  gOnThreadEnd = onEnd;
  pthread_once(&gThreadEndOnce, MakeThreadEndKey);
  if (!gThreadEndKeyMade || pthread_setspecific(gThreadEndKey, record) != 0) return false;
  HeapThreadRecordSlot = record;
  return true;
}

// membarrier's expedited private command interrupts every processor running a thread of this
// process; kernels before 4.14, or a sandbox that filters the call, refuse the registration.
bool HeapStartFarBarrier() {
  return syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}

// Once registered the command cannot fail; if it ever did, the lists could no longer be kept
// whole, so the process ends rather than run on.
void HeapFarBarrier() {
  if (syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0) std::abort();
}

}  // namespace LmLib
