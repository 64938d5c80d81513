// Handle tables: slot choice, check numbers, the list of live records, deletion that waits for
// a running asynchronous load.
#include "core/handle.h"

#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "platform/thread.h"

namespace LmLib {

// Both stay null until a loader plugs in. Null makes HandleDelete and HandleDeleteAll skip the
// drop request.
int (*HandleAsyncDropRequest)(int requestNumber) = nullptr;
void (*HandleAsyncPump)() = nullptr;

// The sentinels carry handle -1 and null data. Records always sit between them, so adding and
// removing never test for a null neighbour.
void HandleListInit(HandleListNode* head, HandleListNode* tail) {
  head->handle = tail->handle = -1;
  head->data = tail->data = nullptr;
  head->prev = nullptr;
  head->next = tail;
  tail->prev = head;
  tail->next = nullptr;
}

// Inserts right after the head, so walking from the head visits the newest record first.
void HandleListAdd(HandleListNode* head, HandleListNode* node, int handle, void* data) {
  node->handle = handle;
  node->data = data;
  node->prev = head;
  node->next = head->next;
  head->next->prev = node;
  head->next = node;
}

// Leaves the removed node's own pointers as they were.
void HandleListRemove(HandleListNode* node) {
  node->prev->next = node->next;
  node->next->prev = node->prev;
}

int HandleTableInit(HandleTable* table, int typeBits, int recordSize, int capacity,
                    HandleInitCallback initCallback, HandleDeleteCallback deleteCallback,
                    const char* typeName) {
  // The flag is read before the memset, so a table must start zeroed, or zeroed by
  // HandleTableTerm, before its first init.
  if (table->initialised) return -1;
  // Records must hold their header; indices must fit the 16 index bits.
  if (recordSize < static_cast<int>(sizeof(HandleHeader)) || capacity <= 0 ||
      capacity > kHandleIndexMask + 1) {
    return -1;
  }
  // Clears count, the index bounds and nextCheck, so check numbers start at 0.
  std::memset(table, 0, sizeof(*table));
  table->slots = static_cast<HandleHeader**>(
      TrackedAllocZeroed(static_cast<uint32_t>(sizeof(HandleHeader*) * capacity), "", 0));
  if (table->slots == nullptr) return -1;
  HandleListInit(&table->listHead, &table->listTail);
  table->typeBits = typeBits;
  table->recordSize = recordSize;
  table->capacity = capacity;
  PlatformLockInit(&table->lock);
  table->initCallback = initCallback;
  table->deleteCallback = deleteCallback;
  table->typeName = typeName;
  table->initialised = 1;
  return 0;
}

namespace {

// Called under the lock with count < capacity. The order of choice is: the requested index if it
// is in range and free, then 0 for an empty table, then the slot above the highest, then the slot
// below the lowest. Slot 0 is never chosen in that third step; the scan reaches it only when the
// lowest index is 1.
int ChooseSlot(const HandleTable* table, int requested) {
  if (requested >= 0) {
    const int index = requested & kHandleIndexMask;
    if (index < table->capacity && table->slots[index] == nullptr) return index;
  }
  if (table->count == 0) return 0;
  if (table->highestIndex + 1 < table->capacity) return table->highestIndex + 1;
  if (table->lowestIndex - 1 > 0) return table->lowestIndex - 1;
  int index = 0;
  while (table->slots[index] != nullptr) ++index;  // count < capacity: a free slot exists
  return index;
}

void ForgetSlot(HandleTable* table, int index) {
  table->slots[index] = nullptr;
  table->count -= 1;
  // With slots 2, 5 and 9 used, removing 9 walks the highest index down through 8, 7 and 6 to stop
  // at 5. The count is still above zero, so an occupied slot exists to stop on.
  if (table->count == 0) {
    table->lowestIndex = table->highestIndex = 0;
  } else if (index == table->highestIndex) {
    while (table->slots[table->highestIndex] == nullptr) table->highestIndex -= 1;
  } else if (index == table->lowestIndex) {
    while (table->slots[table->lowestIndex] == nullptr) table->lowestIndex += 1;
  }
}

// Waits, without the table lock, until the load busy with the handle has ended; the loading
// thread may need the main thread meanwhile, and it may delete the handle itself.
void WaitForRunningLoad(HandleTable* table, int handle) {
  // Entered and left with the lock held. The record may be freed while the lock is out, so the
  // caller must look it up again.
  PlatformLockLeave(&table->lock);
  for (;;) {
    // Records are freed only under the lock, so the count is read under it too.
    PlatformLockEnter(&table->lock);
    HandleHeader* record = HandleCheckManaged(table, handle);
    const bool busy = record != nullptr && record->asyncLoadCount != 0;
    PlatformLockLeave(&table->lock);
    if (!busy) break;
    // The pump runs the main-thread calls the loading thread is waiting for, and sleeping 0 yields
    // the processor.
    if (HandleAsyncPump != nullptr) HandleAsyncPump();
    PlatformSleep(0);
  }
  PlatformLockEnter(&table->lock);
}

}  // namespace

int HandleCreate(HandleTable* table, int requestedHandle) {
  if (!table->initialised) return -1;
  PlatformLockEnter(&table->lock);
  if (table->count == table->capacity) {
    PlatformLockLeave(&table->lock);
    LogAddFormat("%sハンドルの数が限界数( %d )に達していて新たなハンドルを作成できません",
                 table->typeName, table->capacity);
    return -1;
  }
  const int index = ChooseSlot(table, requestedHandle);
  HandleHeader* record = static_cast<HandleHeader*>(
      TrackedAllocZeroed(static_cast<uint32_t>(table->recordSize), "", 0));
  if (record == nullptr) {
    PlatformLockLeave(&table->lock);
    LogAddFormat("%sハンドルのデータを格納するメモリ領域の確保に失敗しました", table->typeName);
    return -1;
  }
  int check;
  if (requestedHandle >= 0) {
    // A requested handle keeps its own check bits even when ChooseSlot could not give it the
    // requested index.
    check = (requestedHandle & kHandleCheckMask) >> 16;
  } else {
    check = table->nextCheck;
    // Otherwise the check numbers cycle through 0..1022.
    table->nextCheck = check + 1 == kHandleCheckLimit ? 0 : check + 1;
  }
  record->checkNumber = check;
  record->recordSize = table->recordSize;
  // For example, check 5, type bits 0x04000000 and index 3 give 0x04050003.
  const int handle = (check << 16) | table->typeBits | index;
  record->handle = handle;
  if (table->count == 0) {
    table->lowestIndex = table->highestIndex = index;
  } else {
    if (index > table->highestIndex) table->highestIndex = index;
    if (index < table->lowestIndex) table->lowestIndex = index;
  }
  table->count += 1;
  table->slots[index] = record;
  HandleListAdd(&table->listHead, &record->node, handle, record);
  // The callback runs with the lock still held.
  if (table->initCallback != nullptr) table->initCallback(record);
  PlatformLockLeave(&table->lock);
  return handle;  // the record may be gone already once the lock is released
}

int HandleDelete(HandleTable* table, int handle) {
  if (!table->initialised) return -1;
  PlatformLockEnter(&table->lock);
  // Uses the managed check, so a handle whose load is still pending can be deleted.
  HandleHeader* record = HandleCheckManaged(table, handle);
  // Only a load already running (-2) is waited for. A dropped or unknown request goes straight on
  // to deletion.
  if (record != nullptr && record->asyncLoadCount != 0 && HandleAsyncDropRequest != nullptr &&
      HandleAsyncDropRequest(record->asyncRequest) == -2) {
    WaitForRunningLoad(table, handle);
    record = HandleCheckManaged(table, handle);
    if (record == nullptr) {  // the load failed and took the handle with it
      PlatformLockLeave(&table->lock);
      return 0;
    }
  }
  if (record == nullptr) {
    PlatformLockLeave(&table->lock);
    return -1;
  }
  // A delete callback that returns 1 keeps the slot, the list node and the memory.
  if (table->deleteCallback == nullptr || table->deleteCallback(record) != 1) {
    HandleListRemove(&record->node);
    ForgetSlot(table, handle & kHandleIndexMask);
    TrackedFree(record);
  }
  PlatformLockLeave(&table->lock);
  return 0;
}

int HandleResize(HandleTable* table, int handle, int newSize) {
  if (!table->initialised || newSize < static_cast<int>(sizeof(HandleHeader))) return -1;
  PlatformLockEnter(&table->lock);
  HandleHeader* record = HandleCheckManaged(table, handle);
  // A size equal to the current one returns 0 without reallocating.
  if (record == nullptr || newSize == record->recordSize) {
    PlatformLockLeave(&table->lock);
    return record == nullptr ? -1 : 0;
  }
  HandleHeader* moved =
      static_cast<HandleHeader*>(TrackedRealloc(record, static_cast<uint32_t>(newSize), "", 0));
  if (moved == nullptr) {
    PlatformLockLeave(&table->lock);
    return -1;
  }
  // A moved record leaves the slot and both list neighbours pointing at the old address, so all
  // three are repointed.
  if (moved != record) {
    table->slots[handle & kHandleIndexMask] = moved;
    moved->node.data = moved;
    moved->node.prev->next = &moved->node;
    moved->node.next->prev = &moved->node;
  }
  moved->recordSize = newSize;
  PlatformLockLeave(&table->lock);
  return 0;
}

int HandleDeleteAll(HandleTable* table, HandleFilter filter) {
  if (!table->initialised) return -1;
  PlatformLockEnter(&table->lock);
  // The first pass, under the lock, asks the loader to drop the queued loads of the selected
  // records (a filter result of 0 selects). Only a load still running keeps its count, and the
  // later HandleDelete waits for it.
  for (int i = table->lowestIndex; i <= table->highestIndex && table->count > 0; ++i) {
    HandleHeader* record = table->slots[i];
    if (record == nullptr || (filter != nullptr && filter(record) != 0)) continue;
    if (record->asyncLoadCount != 0 &&
        (HandleAsyncDropRequest == nullptr || HandleAsyncDropRequest(record->asyncRequest) != -2)) {
      record->asyncLoadCount = 0;
    }
  }
  PlatformLockLeave(&table->lock);
  // Deleting lowers the highest index, so it is read afresh on every step.
  for (int i = table->lowestIndex; i <= table->highestIndex && table->count > 0; ++i) {
    HandleHeader* record = table->slots[i];
    if (record == nullptr || (filter != nullptr && filter(record) != 0)) continue;
    HandleDelete(table, record->handle);
  }
  return 0;
}

int HandleTableTerm(HandleTable* table) {
  if (!table->initialised) return -1;
  HandleDeleteAll(table, nullptr);
  TrackedFree(table->slots);
  PlatformLockTerm(&table->lock);
  // Zeroing the table allows HandleTableInit to run on it again.
  std::memset(table, 0, sizeof(*table));
  return 0;
}

int HandleAsyncBegin(HandleTable* table, int handle, int requestNumber) {
  if (!table->initialised) return -1;
  PlatformLockEnter(&table->lock);
  HandleHeader* record = HandleCheckManaged(table, handle);
  if (record != nullptr) {
    // The count allows several queued loads. asyncRequest keeps only the newest request, which is
    // the one a delete asks to drop.
    record->asyncLoadCount += 1;
    record->asyncRequest = requestNumber;
  }
  PlatformLockLeave(&table->lock);
  return record != nullptr ? 0 : -1;
}

int HandleAsyncEnd(HandleTable* table, int handle) {
  if (!table->initialised) return -1;
  PlatformLockEnter(&table->lock);
  HandleHeader* record = HandleCheckManaged(table, handle);
  // The count never goes below 0, and a handle deleted during its load returns -1.
  if (record != nullptr && record->asyncLoadCount > 0) record->asyncLoadCount -= 1;
  PlatformLockLeave(&table->lock);
  return record != nullptr ? 0 : -1;
}

}  // namespace LmLib
