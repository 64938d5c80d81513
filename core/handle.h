#pragma once
// Handles: a non-negative int naming a resource as type (bits 26-30), check number (16-25) and
// slot index (0-15). One HandleTable per resource type owns the records; every record begins
// with a HandleHeader.
#include <cstdint>

#include "platform/lock.h"

namespace LmLib {

constexpr int kHandleTypeMask = 0x7C000000;
constexpr int kHandleCheckMask = 0x03FF0000;
constexpr int kHandleIndexMask = 0x0000FFFF;
constexpr int kHandleCheckLimit = 1023;  // check numbers run 0..1022

struct HandleListNode {
  int handle;
  void* data;
  HandleListNode* prev;
  HandleListNode* next;
};

struct HandleHeader {
  int checkNumber;
  int handle;
  int recordSize;
  int asyncLoadCount;  // queued or running loads; non-zero means the data is not ready
  int unused;
  int asyncRequest;  // request slot of the newest asynchronous load
  HandleListNode node;
};

using HandleInitCallback = void (*)(HandleHeader* record);
// Returns 1 to keep the record alive.
using HandleDeleteCallback = int (*)(HandleHeader* record);
// Returns 0 for the records to select.
using HandleFilter = int (*)(HandleHeader* record);

struct HandleTable {
  int initialised;
  HandleHeader** slots;
  HandleListNode listHead;  // its next is the newest record's node
  HandleListNode listTail;
  int typeBits;
  int recordSize;
  int capacity;
  int count;
  int lowestIndex;
  int highestIndex;
  int nextCheck;
  PlatformLock lock;
  HandleInitCallback initCallback;
  HandleDeleteCallback deleteCallback;
  const char* typeName;
};

void HandleListInit(HandleListNode* head, HandleListNode* tail);
void HandleListAdd(HandleListNode* head, HandleListNode* node, int handle, void* data);
void HandleListRemove(HandleListNode* node);

int HandleTableInit(HandleTable* table, int typeBits, int recordSize, int capacity,
                    HandleInitCallback initCallback, HandleDeleteCallback deleteCallback,
                    const char* typeName);
int HandleCreate(HandleTable* table, int requestedHandle);
int HandleDelete(HandleTable* table, int handle);
int HandleResize(HandleTable* table, int handle, int newSize);
int HandleDeleteAll(HandleTable* table, HandleFilter filter);
int HandleTableTerm(HandleTable* table);
int HandleAsyncBegin(HandleTable* table, int handle, int requestNumber);
int HandleAsyncEnd(HandleTable* table, int handle);

// The asynchronous loader plugs in here when it starts (and clears both when it ends):
//  - HandleAsyncDropRequest(request): drop the queued request unless it is running;
//    0 dropped, -1 no such request, -2 running (it stays queued). Null: no loader, nothing runs.
//  - HandleAsyncPump(): run the main-thread calls the loading threads are waiting for.
extern int (*HandleAsyncDropRequest)(int requestNumber);
extern void (*HandleAsyncPump)();

// The handle check without the lock. The data form also refuses a handle whose asynchronous
// load has not finished; operations that only manage the handle use HandleCheckManaged.
inline HandleHeader* HandleCheckManaged(const HandleTable* table, int handle) {
  if (!table->initialised || handle < 0 || (handle & kHandleTypeMask) != table->typeBits) {
    return nullptr;
  }
  const int index = handle & kHandleIndexMask;
  if (index >= table->capacity) return nullptr;
  HandleHeader* record = table->slots[index];
  if (record == nullptr || (record->checkNumber << 16) != (handle & kHandleCheckMask)) {
    return nullptr;
  }
  return record;
}

inline HandleHeader* HandleCheck(const HandleTable* table, int handle) {
  HandleHeader* record = HandleCheckManaged(table, handle);
  return record != nullptr && record->asyncLoadCount == 0 ? record : nullptr;
}

// The record of a type, for types whose record begins with a HandleHeader.
template <typename Record>
Record* HandleRecord(const HandleTable* table, int handle) {
  return reinterpret_cast<Record*>(HandleCheck(table, handle));
}

}  // namespace LmLib
