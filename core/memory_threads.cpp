// The tracked allocator's threads: their records, the lock and exclusive mode, IDs and reused
// blocks.
//
// A thread works on its own list without a lock: it raises its busy flag, looks whether a thread
// is exclusive, and if none is goes ahead; the exclusive thread raises its flag first and then
// waits until every busy flag is down. Either the owner sees the exclusive flag or the exclusive
// thread sees the busy flag. That needs a full barrier between each side's store and load; on
// systems that can put one into every running thread on request, the exclusive side asks for it
// and the owners' frequent side needs none.
#include "core/memory_threads.h"

#include <cstring>
#include <new>

#include "core/heap.h"
#include "platform/thread.h"

namespace LmLib {

AllocSharedRecord AllocShared = {{0}, false};

namespace {

// The lock: the owning thread's id (0 when free) and its depth of re-entry. The work under it is
// short, so a thread that finds it taken spins briefly before it yields. Being
// constant-initialised, it needs no creation and cannot be raced at first use.
std::atomic<uint32_t> gOwner{0};
uint32_t gDepth = 0;  // only the owner touches it
constexpr int kSpinsBeforeYield = 200;

bool gBarrierDecided = false;
AllocThreadRecord* gFirstRecord = nullptr;
AllocThreadRecord* gLastRecord = nullptr;
// For threads the system gives no slot to: they share it and always take the lock.
AllocThreadRecord* gSlotlessRecord = nullptr;

// IDs come from one counter in runs of 64, so threads allocating together touch it once per 64
// blocks. A lone thread still numbers its blocks one after another, and because 64 divides
// 65536 its IDs wrap to 0 exactly as a single counter's would.
std::atomic<uint32_t> gIdCounter{0};
constexpr uint32_t kIdRun = 64;

inline void CpuPause() {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_ia32_pause();
#endif
}

void Lock() {
  const uint32_t me = PlatformCurrentThreadId();
  if (gOwner.load(std::memory_order_relaxed) == me) {
    ++gDepth;
    return;
  }
  for (int spins = 0;; ++spins) {
    uint32_t expected = 0;
    if (gOwner.load(std::memory_order_relaxed) == 0 &&
        gOwner.compare_exchange_weak(expected, me, std::memory_order_acquire,
                                     std::memory_order_relaxed)) {
      break;
    }
    if (spins < kSpinsBeforeYield) {
      CpuPause();
    } else {
      PlatformSleep(0);
    }
  }
  gDepth = 1;
}

void Unlock() {
  if (--gDepth == 0) gOwner.store(0, std::memory_order_release);
}

void WaitUntilStill(AllocThreadRecord* record) {
  for (int spins = 0; record->busy.load(std::memory_order_acquire) != 0; ++spins) {
    if (spins < kSpinsBeforeYield) {
      CpuPause();
    } else {
      PlatformSleep(0);
    }
  }
}

void ReleaseKept(AllocThreadRecord* record) {
  for (void*& first : record->kept) {
    while (first != nullptr) {
      void* next;
      std::memcpy(&next, first, sizeof(next));
      RawHeapFree(first);
      first = next;
    }
  }
  record->keptBytes = 0;
}

// Runs in the ending thread. Its kept blocks are its own; its list stays, with the blocks still
// alive, for the next thread that needs a record.
void ThreadEnded(void* raw) {
  AllocThreadRecord* record = static_cast<AllocThreadRecord*>(raw);
  ReleaseKept(record);
  record->idsLeft = 0;
  record->inUse.store(false, std::memory_order_release);
}

AllocThreadRecord* MakeRecord() {
  // Its own cache line, so one thread's busy flag and counters do not slow another's.
  constexpr size_t kLine = 64;
  void* raw = RawHeapAlloc(sizeof(AllocThreadRecord) + kLine);
  if (raw == nullptr) return nullptr;
  const uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + kLine - 1) & ~(uintptr_t)(kLine - 1);
  AllocThreadRecord* record = new (reinterpret_cast<void*>(at)) AllocThreadRecord();
  record->busy.store(0, std::memory_order_relaxed);
  record->inUse.store(true, std::memory_order_relaxed);
  record->nextRecord = nullptr;
  std::memset(record->sentinel, 0, sizeof(record->sentinel));
  record->head = reinterpret_cast<AllocHeader*>(record->sentinel);
  record->totalSize.store(0, std::memory_order_relaxed);
  record->count.store(0, std::memory_order_relaxed);
  record->nextId = 0;
  record->idsLeft = 0;
  for (void*& first : record->kept) first = nullptr;
  record->keptBytes = 0;
  if (gLastRecord != nullptr) {
    gLastRecord->nextRecord = record;
  } else {
    gFirstRecord = record;
  }
  gLastRecord = record;
  return record;
}

// Under the lock, for a thread without a record: an ended thread's, or a new one. Null only when
// the heap cannot hold a new record.
AllocThreadRecord* RecordForThisThread() {
  AllocThreadRecord* record = nullptr;
  for (AllocThreadRecord* r = gFirstRecord; r != nullptr && record == nullptr; r = r->nextRecord) {
    bool taken = false;
    if (r->inUse.compare_exchange_strong(taken, true)) record = r;
  }
  if (record == nullptr) record = MakeRecord();
  if (record == nullptr) return gSlotlessRecord;
  if (HeapSetThreadRecord(record, ThreadEnded)) return record;
  if (gSlotlessRecord == nullptr) {
    gSlotlessRecord = record;  // in use for good
  } else {
    record->inUse.store(false, std::memory_order_release);  // for the next thread
  }
  return gSlotlessRecord;
}

}  // namespace

AllocThreadRecord* EnterExclusive() {
  Lock();
  if (gDepth == 1) {
    if (!gBarrierDecided) {
      AllocShared.farBarrier = HeapStartFarBarrier();
      gBarrierDecided = true;
    }
    AllocShared.exclusive.store(1, std::memory_order_seq_cst);
    if (AllocShared.farBarrier) {
      HeapFarBarrier();
    } else {
      std::atomic_thread_fence(std::memory_order_seq_cst);  // the other half of the owners' fence
    }
    for (AllocThreadRecord* r = gFirstRecord; r != nullptr; r = r->nextRecord) WaitUntilStill(r);
  }
  AllocThreadRecord* record = static_cast<AllocThreadRecord*>(HeapThreadRecord());
  return record != nullptr ? record : RecordForThisThread();
}

void LeaveExclusive() {
  if (gDepth == 1) AllocShared.exclusive.store(0, std::memory_order_release);
  Unlock();
}

AllocThreadRecord* FirstAllocRecord() { return gFirstRecord; }

AllocHeader* TakeHeapBlock(AllocThreadRecord* owner, uint32_t size) {
  if (size > SIZE_MAX - kAllocPrefixBytes - kAllocOverhead) return nullptr;
  void* raw = RawHeapAlloc(kAllocPrefixBytes + kAllocOverhead + AllocCapacity(size));
  if (raw == nullptr) return nullptr;
  std::memcpy(raw, &owner, sizeof(owner));
  return AllocHeaderOfRaw(raw);
}

void TakeIdRun(AllocThreadRecord* record) {
  record->nextId = gIdCounter.fetch_add(kIdRun, std::memory_order_relaxed);
  record->idsLeft = kIdRun;
}

}  // namespace LmLib
