// The tracked allocator: every block is linked into a list (newest first, ending at the list's
// sentinel) and carries two guard copies of its header, so damage and leaks can be reported.
// Each thread keeps a list of its own and works on it without the lock (memory_threads.h); a
// release from another thread, the diagnostics, dumps and checks take the slow road, holding
// every list still.
#include "core/memory.h"

#include <cstddef>
#include <cstring>

#include "core/heap.h"
#include "core/log.h"
#include "core/memory_block.h"
#include "core/memory_threads.h"

namespace LmLib {

int32_t AllocCheckAll = 0;
int32_t AllocTraceSize = 0;
int32_t AllocTraceAll = 0;
int32_t AllocPrintTotals = 0;

namespace {

AllocHeader* SentinelOf(AllocThreadRecord* record) {
  return reinterpret_cast<AllocHeader*>(record->sentinel);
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

// The fields of a header about to be written. The name is pointed to, not copied: the library
// tags nearly every block with the empty name, which is then read straight from a constant.
struct HeaderFields {
  const char* name;  // 16 bytes
  uint16_t id;
  uint16_t line;
  uint32_t size;
  AllocHeader* next;
  AllocHeader* prev;
};

void StoreHeader(unsigned char* at, const HeaderFields& fields) {
  std::memcpy(at + offsetof(AllocHeader, name), fields.name, sizeof(AllocHeader::name));
  std::memcpy(at + offsetof(AllocHeader, id), &fields.id, sizeof(fields.id));
  std::memcpy(at + offsetof(AllocHeader, line), &fields.line, sizeof(fields.line));
  std::memcpy(at + offsetof(AllocHeader, size), &fields.size, sizeof(fields.size));
  std::memcpy(at + offsetof(AllocHeader, next), &fields.next, sizeof(fields.next));
  std::memcpy(at + offsetof(AllocHeader, prev), &fields.prev, sizeof(fields.prev));
}

// Writes a whole header and both its copies field by field. Building the header in memory
// first and copying it whole made each copy wait until the pieces had been stored.
void WriteHeader(AllocHeader* header, const HeaderFields& fields) {
  unsigned char* bytes = AllocBytes(header);
  StoreHeader(bytes, fields);
  StoreHeader(bytes + kAllocHeaderBytes, fields);
  StoreHeader(bytes + kAllocUserOffset + fields.size, fields);
}

// The caller's tag: the last 15 characters of the file name, terminated, 0xA5 behind; name
// holds it unless the file name is empty.
const char* TagName(const char* file, char (&name)[16]) {
  static const char kEmptyName[16] = {0,      '\xA5', '\xA5', '\xA5', '\xA5', '\xA5',
                                      '\xA5', '\xA5', '\xA5', '\xA5', '\xA5', '\xA5',
                                      '\xA5', '\xA5', '\xA5', '\xA5'};
  if (file == nullptr || file[0] == 0) return kEmptyName;
  std::memcpy(name, kEmptyName, sizeof(name));
  size_t length = std::strlen(file);
  const size_t keep = sizeof(name) - 1;
  if (length > keep) {
    file += length - keep;
    length = keep;
  }
  std::memcpy(name, file, length);
  name[length] = 0;
  return name;
}

void AddTotals(AllocThreadRecord* record, uint32_t size, int32_t count) {
  record->totalSize.store(record->totalSize.load(std::memory_order_relaxed) + size,
                          std::memory_order_relaxed);
  record->count.store(record->count.load(std::memory_order_relaxed) + count,
                      std::memory_order_relaxed);
}

bool Traced(uint32_t size) {
  return AllocTraceSize < 0 || static_cast<uint32_t>(AllocTraceSize) == size || AllocTraceAll == 1;
}

// No diagnostic asks to see an operation on a block of this size: it may take the quick road.
bool Quiet(uint32_t size) { return !Traced(size) && AllocPrintTotals != 1 && AllocCheckAll != 1; }

void AfterOperation(const char* traceText, AllocHeader* header, uint32_t size, bool check) {
  if (Traced(size)) {
    LogAdd(traceText);
    LogAllocBlockLine(header, true);
  }
  if (AllocPrintTotals == 1) LogAllocationTotals();
  if (check && AllocCheckAll == 1) CheckAllocations();
}

// Two header copies hold the same bytes; compared a word at a time, inline, because every
// release asks this twice.
bool SameHeaderBytes(const unsigned char* a, const unsigned char* b) {
  static_assert(kAllocHeaderBytes % sizeof(uint64_t) == 0, "the header is whole words");
  uint64_t difference = 0;
#pragma GCC unroll 8
  for (size_t i = 0; i < kAllocHeaderBytes; i += sizeof(uint64_t)) {
    uint64_t x, y;
    std::memcpy(&x, a + i, sizeof(x));
    std::memcpy(&y, b + i, sizeof(y));
    difference |= x ^ y;
  }
  return difference == 0;
}

// The block check's verdict without its report: both copies equal the header.
bool Sound(AllocHeader* header) {
  const unsigned char* bytes = AllocBytes(header);
  return SameHeaderBytes(bytes, bytes + kAllocHeaderBytes) &&
         SameHeaderBytes(bytes, bytes + kAllocUserOffset + header->size);
}

void LinkNew(AllocThreadRecord* record, AllocHeader* header, uint32_t size, const char* file,
             int line) {
  char name[16];
  const HeaderFields fields = {TagName(file, name),
                               NextAllocId(record),
                               static_cast<uint16_t>(line),
                               size,
                               record->head,
                               nullptr};
  WriteHeader(header, fields);
  SetPrev(record->head, header);
  record->head = header;
  AddTotals(record, size, 1);
}

void Unlink(AllocThreadRecord* owner, AllocHeader* header) {
  if (header->next != nullptr) SetPrev(header->next, header->prev);
  if (header->prev != nullptr) SetNext(header->prev, header->next);
  if (owner->head == header) owner->head = header->next;
  AddTotals(owner, 0u - header->size, -1);
}

// Gives the block size user bytes (the grown part zero), new tags and a new ID, in the owner's
// list where it was. Null when the heap has no room; the old block then stays as it was.
AllocHeader* Resize(AllocThreadRecord* record, AllocThreadRecord* owner, AllocHeader* old,
                    uint32_t size, const char* file, int line) {
  AllocHeader* const next = old->next;
  AllocHeader* const prev = old->prev;
  const uint32_t oldSize = old->size;
  AllocHeader* header = old;
  bool keepOld = false;
  if (oldSize != size) {
    if (oldSize > kAllocLargestKept && size > kAllocLargestKept) {
      // Large blocks grow in the heap itself, which may extend them in place.
      if (size > SIZE_MAX - kAllocPrefixBytes - kAllocOverhead) return nullptr;
      void* raw = RawHeapRealloc(AllocRaw(old), kAllocPrefixBytes + kAllocOverhead + oldSize,
                                 kAllocPrefixBytes + kAllocOverhead + size);
      if (raw == nullptr) return nullptr;
      header = AllocHeaderOfRaw(raw);
      // The old TEMP2 copy now sits inside the user area; the heap zeroed what lies beyond.
      if (size > oldSize) {
        std::memset(AllocUser(header) + oldSize, 0,
                    size - oldSize < kAllocHeaderBytes ? size - oldSize : kAllocHeaderBytes);
      }
    } else if (AllocCapacity(oldSize) == AllocCapacity(size)) {
      if (size > oldSize) std::memset(AllocUser(old) + oldSize, 0, size - oldSize);
    } else {
      header = TakeBlock(record, owner, size);
      if (header == nullptr) return nullptr;
      std::memcpy(AllocUser(header), AllocUser(old), oldSize < size ? oldSize : size);
      if (size > oldSize) std::memset(AllocUser(header) + oldSize, 0, size - oldSize);
      keepOld = true;
    }
  }
  char name[16];
  const HeaderFields fields = {
      TagName(file, name), NextAllocId(record), static_cast<uint16_t>(line), size, next, prev};
  WriteHeader(header, fields);
  if (header != old) {
    SetPrev(next, header);
    if (prev != nullptr) SetNext(prev, header);
    if (owner->head == old) owner->head = header;
  }
  AddTotals(owner, size - oldSize, 0);
  if (keepOld) KeepBlock(record, old);
  return header;
}

// The record whose list holds the block. The word in front of the header is outside the
// guarded bytes, so it is believed only when it names a record; otherwise the lists are
// searched. Null when no list holds the block.
AllocThreadRecord* ListHolding(AllocHeader* header) {
  AllocThreadRecord* claimed = OwnerOf(header);
  for (AllocThreadRecord* r = FirstAllocRecord(); r != nullptr; r = r->nextRecord) {
    if (r == claimed) return r;
  }
  for (AllocThreadRecord* r = FirstAllocRecord(); r != nullptr; r = r->nextRecord) {
    for (AllocHeader* h = r->head; h != nullptr && h != SentinelOf(r); h = h->next) {
      if (h == header) return r;
    }
  }
  return nullptr;
}

void* SlowAlloc(uint32_t size, const char* file, int line) {
  AllocThreadRecord* record = EnterExclusive();
  AllocHeader* header = record != nullptr ? TakeBlock(record, record, size) : nullptr;
  if (header == nullptr) {
    DumpAllocations();
    CheckAllocations();
    LeaveExclusive();
    return nullptr;
  }
  LinkNew(record, header, size, file, line);
  AfterOperation("mem alloc  ", header, size, true);
  LeaveExclusive();
  return AllocUser(header);
}

void* SlowRealloc(AllocHeader* old, uint32_t size, const char* file, int line) {
  AllocThreadRecord* record = EnterExclusive();
  AllocThreadRecord* owner = ListHolding(old);
  if (owner == nullptr) ReportUnlistedBlock(old);
  AllocHeader* header = record != nullptr ? Resize(record, owner, old, size, file, line) : nullptr;
  if (header == nullptr) {
    DumpAllocations();
    LeaveExclusive();
    return nullptr;
  }
  AfterOperation("mem realloc  ", header, size, true);
  LeaveExclusive();
  return AllocUser(header);
}

void SlowFree(AllocHeader* header) {
  AllocThreadRecord* record = EnterExclusive();
  if (AllocCheckAll == 1) {
    CheckAllocations();
  } else {
    CheckAllocBlock(header);
  }
  AllocThreadRecord* owner = ListHolding(header);
  if (owner == nullptr) ReportUnlistedBlock(header);
  Unlink(owner, header);
  AfterOperation("mem free  ", header, header->size, false);
  KeepBlock(record, header);
  LeaveExclusive();
}

AllocThreadRecord* ThisThread() { return static_cast<AllocThreadRecord*>(HeapThreadRecord()); }

}  // namespace

void* TrackedAlloc(uint32_t size, const char* file, int line) {
  AllocThreadRecord* record = ThisThread();
  if (record != nullptr && Quiet(size) && EnterOwnList(record)) {
    AllocHeader* header = TakeBlock(record, record, size);
    if (header != nullptr) LinkNew(record, header, size, file, line);
    LeaveOwnList(record);
    if (header != nullptr) return AllocUser(header);
  }
  return SlowAlloc(size, file, line);
}

void* TrackedAllocZeroed(uint32_t size, const char* file, int line) {
  void* user = TrackedAlloc(size, file, line);
  if (user != nullptr) std::memset(user, 0, size);
  return user;
}

void* TrackedRealloc(void* pointer, uint32_t size, const char* file, int line) {
  if (pointer == nullptr) return TrackedAlloc(size, file, line);
  AllocHeader* old = AllocHeaderOf(pointer);
  AllocThreadRecord* record = ThisThread();
  if (record != nullptr && OwnerOf(old) == record && Quiet(size) && EnterOwnList(record)) {
    AllocHeader* header = Resize(record, record, old, size, file, line);
    LeaveOwnList(record);
    if (header != nullptr) return AllocUser(header);
  }
  return SlowRealloc(old, size, file, line);
}

void TrackedFree(void* pointer) {
  if (pointer == nullptr) return;
  AllocHeader* header = AllocHeaderOf(pointer);
  AllocThreadRecord* record = ThisThread();
  if (record != nullptr && OwnerOf(header) == record && Quiet(header->size) &&
      EnterOwnList(record)) {
    const bool sound = Sound(header);
    if (sound) {
      Unlink(record, header);
      KeepBlock(record, header);
    }
    LeaveOwnList(record);
    if (sound) return;
  }
  SlowFree(header);
}

int CheckAllocations() {
  EnterExclusive();
  for (AllocThreadRecord* r = FirstAllocRecord(); r != nullptr; r = r->nextRecord) {
    for (AllocHeader* h = r->head; h != nullptr && h != SentinelOf(r); h = h->next) {
      CheckAllocBlock(h);
    }
  }
  LeaveExclusive();
  return 0;
}

// Lists newest first within each thread's list; the lists follow in the order their first
// threads started allocating.
void DumpAllocations() {
  EnterExclusive();
  LogAdd("\n");
  LogAdd("Alloc memory dump\n");
  for (AllocThreadRecord* r = FirstAllocRecord(); r != nullptr; r = r->nextRecord) {
    for (AllocHeader* h = r->head; h != nullptr && h != SentinelOf(r); h = h->next) {
      LogAllocBlockLine(h, true);
    }
  }
  LogAllocationTotals();
  LogAdd("\n");
  LeaveExclusive();
}

uint32_t AllocTotalSize() {
  EnterExclusive();
  uint32_t total = 0;
  for (AllocThreadRecord* r = FirstAllocRecord(); r != nullptr; r = r->nextRecord) {
    total += r->totalSize.load(std::memory_order_relaxed);
  }
  LeaveExclusive();
  return total;
}

int32_t AllocCount() {
  EnterExclusive();
  uint32_t count = 0;  // summed without overflow worries; the true total fits
  for (AllocThreadRecord* r = FirstAllocRecord(); r != nullptr; r = r->nextRecord) {
    count += static_cast<uint32_t>(r->count.load(std::memory_order_relaxed));
  }
  LeaveExclusive();
  return static_cast<int32_t>(count);
}

void LogAllocationTotals() {
  EnterExclusive();
  const uint32_t total = AllocTotalSize();
  LogAddFormat("\tTotal size:%d(%.3fkb)  Alloc num:%d", static_cast<int>(total),
               total * (1.0 / 1024), AllocCount());
  LeaveExclusive();
}

}  // namespace LmLib
