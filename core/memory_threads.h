#pragma once
// The tracked allocator's threads. Each thread links its blocks into a list of its own and
// keeps freed blocks for reuse, so its ordinary allocations and releases take no lock and touch
// no line another thread writes. Everything else (a block released by another thread,
// diagnostics, dumps and checks, a failing heap) runs under one recursive lock with every list
// held still: "exclusive" below.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/heap.h"
#include "core/memory_block.h"

namespace LmLib {

// Blocks of up to 32 KiB are kept for reuse in classes of 16, 32, 48, 64, 96, 128 ... bytes (two
// per power of two, so at most a third of a block is slack); larger ones are rarer and go
// back to the heap at once.
constexpr uint32_t kAllocLargestKept = 32768;
constexpr int kAllocClasses = 22;  // 16 and 32, then two per power of two up to 32 KiB
// What one thread may keep away from the heap: a frame's worth of small records, not a burst.
constexpr size_t kAllocKeptBytesPerThread = 256 * 1024;

struct AllocThreadRecord {
  // 1 while the owner works on its list without the lock.
  std::atomic<uint32_t> busy;
  // Set while a thread owns the record; an ended thread's record waits for the next new thread.
  std::atomic<bool> inUse;
  AllocThreadRecord* nextRecord;  // every record, in the order they were made
  AllocHeader* head;              // newest block of this record's list
  // This list's end: a zero header of size 0 with both its copies.
  alignas(8) unsigned char sentinel[kAllocOverhead];
  // Written by the owner, or by the exclusive thread while the owner stands still; read by
  // anyone for the running totals.
  std::atomic<uint32_t> totalSize;
  std::atomic<int32_t> count;
  // IDs are handed to threads in runs (see memory_threads.cpp).
  uint32_t nextId;
  uint32_t idsLeft;
  // Blocks kept for reuse, per class, linked through their first word.
  void* kept[kAllocClasses];
  size_t keptBytes;
};

// Shared by every thread: whether one is exclusive, and which barrier the others take.
struct AllocSharedRecord {
  std::atomic<uint32_t> exclusive;
  bool farBarrier;  // decided under the lock before the first record exists, never changed
};
extern AllocSharedRecord AllocShared;

// Raises the record's busy flag when no thread is exclusive, so the owner may work on its list
// without the lock; then the caller must call LeaveOwnList when done.
inline bool EnterOwnList(AllocThreadRecord* record) {
  record->busy.store(1, std::memory_order_relaxed);
  if (AllocShared.farBarrier) {
    std::atomic_signal_fence(std::memory_order_seq_cst);
  } else {
    std::atomic_thread_fence(std::memory_order_seq_cst);
  }
  if (AllocShared.exclusive.load(std::memory_order_acquire) == 0) return true;
  record->busy.store(0, std::memory_order_relaxed);
  return false;
}
inline void LeaveOwnList(AllocThreadRecord* record) {
  record->busy.store(0, std::memory_order_release);
}
inline AllocThreadRecord* OwnerOf(AllocHeader* header) {
  AllocThreadRecord* owner;
  std::memcpy(&owner, AllocRaw(header), sizeof(owner));
  return owner;
}

// Recursive; while held, no thread works on any list. Returns the calling thread's record.
AllocThreadRecord* EnterExclusive();
void LeaveExclusive();
// Under the exclusive lock: the first record, for walks over every list.
AllocThreadRecord* FirstAllocRecord();

// Sizes, classes and reuse.
constexpr int AllocClassOf(uint32_t size) {
  if (size <= 32) return size <= 16 ? 0 : 1;
  const int power = 31 - __builtin_clz(size - 1);  // 2^power < size <= 2^(power+1)
  const int upperHalf = ((size - 1) >> (power - 1)) & 1;
  return 2 + 2 * (power - 5) + upperHalf;
}
constexpr uint32_t AllocClassCapacity(int klass) {
  if (klass < 2) return 16u << klass;
  const int power = 5 + (klass - 2) / 2;
  return (klass & 1) ? 2u << power : 3u << (power - 1);
}
static_assert(AllocClassOf(kAllocLargestKept) == kAllocClasses - 1 &&
                  AllocClassCapacity(kAllocClasses - 1) == kAllocLargestKept,
              "the last class holds the largest kept block");

// User bytes the heap block behind a block of this size has room for.
inline uint32_t AllocCapacity(uint32_t size) {
  return size <= kAllocLargestKept ? AllocClassCapacity(AllocClassOf(size)) : size;
}
// A block with room for size user bytes, from the record's kept blocks or the heap; null when
// the heap has none (or the size cannot be held at all). Its owner is set to owner.
AllocHeader* TakeHeapBlock(AllocThreadRecord* owner, uint32_t size);
inline AllocHeader* TakeBlock(AllocThreadRecord* record, AllocThreadRecord* owner, uint32_t size) {
  if (size <= kAllocLargestKept) {
    const int klass = AllocClassOf(size);
    void* raw = record->kept[klass];
    if (raw != nullptr) {
      std::memcpy(&record->kept[klass], raw, sizeof(void*));
      record->keptBytes -= AllocClassCapacity(klass);
      std::memcpy(raw, &owner, sizeof(owner));
      return AllocHeaderOfRaw(raw);
    }
  }
  return TakeHeapBlock(owner, size);
}

// Keeps a released block (its header still tells its size) or gives it back to the heap; with
// no record, always the heap.
inline void KeepBlock(AllocThreadRecord* record, AllocHeader* header) {
  void* raw = AllocRaw(header);
  const uint32_t size = header->size;
  if (record != nullptr && size <= kAllocLargestKept) {
    const int klass = AllocClassOf(size);
    const uint32_t capacity = AllocClassCapacity(klass);
    if (record->keptBytes + capacity <= kAllocKeptBytesPerThread) {
      std::memcpy(raw, &record->kept[klass], sizeof(void*));
      record->kept[klass] = raw;
      record->keptBytes += capacity;
      return;
    }
  }
  RawHeapFree(raw);
}

// IDs are handed to threads in runs (see memory_threads.cpp).
void TakeIdRun(AllocThreadRecord* record);
inline uint16_t NextAllocId(AllocThreadRecord* record) {
  if (record->idsLeft == 0) TakeIdRun(record);
  --record->idsLeft;
  return static_cast<uint16_t>(record->nextId++);
}

}  // namespace LmLib
