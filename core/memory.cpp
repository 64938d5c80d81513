// The tracked allocator: every block is linked into one list (newest first, ending at a static
// sentinel) and carries two guard copies of its header, so damage and leaks can be reported.
#include "core/memory.h"

#include <atomic>
#include <cstddef>
#include <cstring>

#include "core/heap.h"
#include "core/log.h"
#include "core/memory_block.h"
#include "platform/thread.h"

namespace LmLib {

int32_t AllocCheckAll = 0;
int32_t AllocTraceSize = 0;
int32_t AllocTraceAll = 0;
int32_t AllocPrintTotals = 0;

namespace {

// The lock: the owning thread's id (0 when free) and its depth of re-entry. The critical
// sections are a few dozen instructions, so a thread that finds the lock taken spins briefly
// before it yields; a sleeping lock made two threads allocating together take turns through the
// scheduler. Being constant-initialised, it needs no creation and cannot be raced at first use.
std::atomic<uint32_t> gOwner{0};
uint32_t gDepth = 0;  // only the owner touches it
constexpr int kSpinsBeforeYield = 200;

AllocHeader* gHead = nullptr;
alignas(16) unsigned char gSentinel[kAllocOverhead];
uint16_t gNextId = 0;
uint32_t gTotalSize = 0;
int32_t gCount = 0;

AllocHeader* Sentinel() { return reinterpret_cast<AllocHeader*>(gSentinel); }

inline void CpuPause() {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_ia32_pause();
#endif
}

// Recursive: tracing writes to the log, which may allocate its buffer here.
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

void RefreshGuards(AllocHeader* header) {
  if (header == nullptr) return;
  unsigned char* bytes = AllocBytes(header);
  std::memcpy(bytes + kAllocHeaderBytes, bytes, kAllocHeaderBytes);
  std::memcpy(bytes + kAllocUserOffset + header->size, bytes, kAllocHeaderBytes);
}

// Changes one link of a block in its header and in both copies: the rest of the copies already
// equals the header (a damaged one stays different, to be reported when the block is checked).
// TEMP2 follows the user data, so it may be unaligned.
void SetLink(AllocHeader* header, size_t field, AllocHeader* link) {
  unsigned char* bytes = AllocBytes(header);
  std::memcpy(bytes + field, &link, sizeof(link));
  std::memcpy(bytes + kAllocHeaderBytes + field, &link, sizeof(link));
  std::memcpy(bytes + kAllocUserOffset + header->size + field, &link, sizeof(link));
}

void SetNext(AllocHeader* header, AllocHeader* next) {
  SetLink(header, offsetof(AllocHeader, next), next);
}

void SetPrev(AllocHeader* header, AllocHeader* prev) {
  SetLink(header, offsetof(AllocHeader, prev), prev);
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
  SetPrev(gHead, header);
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
  if (header->next != nullptr) SetPrev(header->next, header->prev);
  if (header->prev != nullptr) SetNext(header->prev, header->next);
  if (gHead == header) gHead = header->next;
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
