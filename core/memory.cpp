// The tracked allocator: every block is linked into one list (newest first, ending at a static
// sentinel) and carries two guard copies of its header, so damage and leaks can be reported.
#include "core/memory.h"

#include <atomic>
#include <cstring>

#include "core/heap.h"
#include "core/log.h"
#include "core/memory_block.h"
#include "platform/lock.h"
#include "platform/thread.h"

namespace LmLib {

int32_t AllocCheckAll = 0;
int32_t AllocTraceSize = 0;
int32_t AllocTraceAll = 0;
int32_t AllocPrintTotals = 0;

namespace {

PlatformLock gLock;
std::atomic<int> gLockState{0};  // 0 none, 1 being created, 2 ready

AllocHeader* gHead = nullptr;
alignas(16) unsigned char gSentinel[kAllocOverhead];
uint16_t gNextId = 0;
uint32_t gTotalSize = 0;
int32_t gCount = 0;

AllocHeader* Sentinel() { return reinterpret_cast<AllocHeader*>(gSentinel); }

// The first caller creates the lock; a thread that races it waits until the lock is usable.
void Lock() {
  if (gLockState.load(std::memory_order_acquire) != 2) {
    int expected = 0;
    if (gLockState.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
      PlatformLockInit(&gLock);
      gLockState.store(2, std::memory_order_release);
    } else {
      while (gLockState.load(std::memory_order_acquire) != 2) PlatformSleep(0);
    }
  }
  PlatformLockEnter(&gLock);
}

void Unlock() { PlatformLockLeave(&gLock); }

void RefreshGuards(AllocHeader* header) {
  if (header == nullptr) return;
  unsigned char* bytes = AllocBytes(header);
  std::memcpy(bytes + kAllocHeaderBytes, bytes, kAllocHeaderBytes);
  std::memcpy(bytes + kAllocUserOffset + header->size, bytes, kAllocHeaderBytes);
}

// Writes a whole header and both its copies from one record built beforehand, so the copies
// never read back what was just stored piecemeal.
void WriteHeader(AllocHeader* header, const AllocHeader& value) {
  unsigned char* bytes = AllocBytes(header);
  std::memcpy(bytes, &value, kAllocHeaderBytes);
  std::memcpy(bytes + kAllocHeaderBytes, &value, kAllocHeaderBytes);
  std::memcpy(bytes + kAllocUserOffset + value.size, &value, kAllocHeaderBytes);
}

// The caller's tag: the last 15 characters of the file name, terminated, 0xA5 behind.
void FillTags(AllocHeader& value, const char* file, int line) {
  static const char kEmptyName[16] = {0,      '\xA5', '\xA5', '\xA5', '\xA5', '\xA5',
                                      '\xA5', '\xA5', '\xA5', '\xA5', '\xA5', '\xA5',
                                      '\xA5', '\xA5', '\xA5', '\xA5'};
  std::memcpy(value.name, kEmptyName, sizeof(value.name));
  if (file != nullptr && file[0] != 0) {
    size_t length = std::strlen(file);
    const size_t keep = sizeof(value.name) - 1;
    if (length > keep) {
      file += length - keep;
      length = keep;
    }
    std::memcpy(value.name, file, length);
    value.name[length] = 0;
  }
  value.line = static_cast<uint16_t>(line);
  value.id = gNextId++;
}

bool Traced(uint32_t size) {
  return AllocTraceSize < 0 || static_cast<uint32_t>(AllocTraceSize) == size || AllocTraceAll == 1;
}

void AfterOperation(const char* traceText, AllocHeader* header, uint32_t size, bool check) {
  if (Traced(size)) {
    LogAdd(traceText);
    LogAllocBlockLine(header, true);
  }
  if (AllocPrintTotals == 1) LogAllocationTotals();
  if (check && AllocCheckAll == 1) CheckAllocations();
}

// size + overhead must not wrap on a 32-bit target.
bool SizeFits(uint32_t size) {
  if constexpr (sizeof(size_t) > sizeof(uint32_t)) {
    return true;
  } else {
    return size <= static_cast<uint32_t>(SIZE_MAX - kAllocOverhead);
  }
}

}  // namespace

void* TrackedAlloc(uint32_t size, const char* file, int line) {
  Lock();
  AllocHeader* header =
      SizeFits(size) ? static_cast<AllocHeader*>(RawHeapAlloc(size + kAllocOverhead)) : nullptr;
  if (header == nullptr) {
    DumpAllocations();
    CheckAllocations();
    Unlock();
    return nullptr;
  }
  AllocHeader value;
  FillTags(value, file, line);
  value.size = size;
  if (gHead == nullptr) gHead = Sentinel();
  value.next = gHead;
  value.prev = nullptr;
  WriteHeader(header, value);
  gHead->prev = header;
  RefreshGuards(gHead);
  gHead = header;
  gTotalSize += size;
  gCount += 1;
  AfterOperation("mem alloc  ", header, size, true);
  Unlock();
  return AllocUser(header);
}

void* TrackedAllocZeroed(uint32_t size, const char* file, int line) {
  void* user = TrackedAlloc(size, file, line);
  if (user != nullptr) std::memset(user, 0, size);
  return user;
}

void* TrackedRealloc(void* pointer, uint32_t size, const char* file, int line) {
  if (pointer == nullptr) return TrackedAlloc(size, file, line);
  Lock();
  AllocHeader* old = AllocHeaderOf(pointer);
  AllocHeader* header = old;
  const uint32_t oldSize = old->size;
  if (oldSize != size) {
    header = SizeFits(size) ? static_cast<AllocHeader*>(RawHeapRealloc(
                                  old, oldSize + kAllocOverhead, size + kAllocOverhead))
                            : nullptr;
    if (header == nullptr) {
      DumpAllocations();
      Unlock();
      return nullptr;
    }
    // The old TEMP2 copy now sits inside the user area: the caller sees zeros past the old end.
    if (size > oldSize) {
      std::memset(AllocUser(header) + oldSize, 0,
                  size - oldSize < kAllocHeaderBytes ? size - oldSize : kAllocHeaderBytes);
    }
  }
  AllocHeader value;
  FillTags(value, file, line);
  value.size = size;
  value.next = header->next;
  value.prev = header->prev;
  WriteHeader(header, value);
  header->next->prev = header;
  if (header->prev != nullptr) header->prev->next = header;
  if (gHead == old) gHead = header;
  gTotalSize += size - oldSize;
  RefreshGuards(header->next);
  RefreshGuards(header->prev);
  AfterOperation("mem realloc  ", header, size, true);
  Unlock();
  return AllocUser(header);
}

void TrackedFree(void* pointer) {
  if (pointer == nullptr) return;
  Lock();
  AllocHeader* header = AllocHeaderOf(pointer);
  gTotalSize -= header->size;
  gCount -= 1;
  if (AllocCheckAll == 1) {
    CheckAllocations();
  } else {
    CheckAllocBlock(header);
  }
  if (header->next != nullptr) header->next->prev = header->prev;
  if (header->prev != nullptr) header->prev->next = header->next;
  if (gHead == header) gHead = header->next;
  RefreshGuards(header->prev);
  RefreshGuards(header->next);
  AfterOperation("mem free  ", header, header->size, false);
  RawHeapFree(header);
  Unlock();
}

int CheckAllocations() {
  Lock();
  for (AllocHeader* h = gHead; h != nullptr && h != Sentinel(); h = h->next) CheckAllocBlock(h);
  Unlock();
  return 0;
}

void LogAllocationTotals() {
  Lock();
  LogAddFormat("\tTotal size:%d(%.3fkb)  Alloc num:%d", static_cast<int>(gTotalSize),
               gTotalSize * (1.0 / 1024), gCount);
  Unlock();
}

void DumpAllocations() {
  Lock();
  LogAdd("\n");
  LogAdd("Alloc memory dump\n");
  for (AllocHeader* h = gHead; h != nullptr && h != Sentinel(); h = h->next) {
    LogAllocBlockLine(h, true);
  }
  LogAllocationTotals();
  LogAdd("\n");
  Unlock();
}

uint32_t AllocTotalSize() {
  Lock();
  uint32_t total = gTotalSize;
  Unlock();
  return total;
}

int32_t AllocCount() {
  Lock();
  int32_t count = gCount;
  Unlock();
  return count;
}

}  // namespace LmLib
