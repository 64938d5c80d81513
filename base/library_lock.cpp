#include "base/library_lock.h"

#include <cstring>

#include "base/lifecycle.h"

namespace LmLib {

LibraryLockRecord LibraryLock;

static volatile LONG preparing = 0;

// Two threads may take the lock for the first time together: only one prepares it.
static void PrepareLibraryLock() {
  LibraryLockRecord& lock = LibraryLock;
  while (InterlockedExchange(&preparing, 1) != 0) Sleep(0);
  if (!lock.ready) {
    for (auto& waiter : lock.queue) waiter.event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    InitializeCriticalSection(&lock.guard);
    lock.owner = static_cast<DWORD>(-1);
    lock.ready = 1;
  }
  InterlockedExchange(&preparing, 0);
}

// The woken head leaves the queue; its event moves to the end so that no event is lost.
static void RemoveQueueHead() {
  LibraryLockRecord& lock = LibraryLock;
  HANDLE headEvent = lock.queue[0].event;
  memmove(&lock.queue[0], &lock.queue[1],
          sizeof(lock.queue[0]) * static_cast<size_t>(lock.waiting - 1));
  lock.queue[lock.waiting - 1].event = headEvent;
  lock.queue[lock.waiting - 1].thread = 0;
  --lock.waiting;
}

void LockLibrary() {
  LibraryLockRecord& lock = LibraryLock;
  if (!lock.ready) PrepareLibraryLock();
  DWORD self = GetCurrentThreadId();
  for (;;) {
    EnterCriticalSection(&lock.guard);
    bool acquire = false;
    if (lock.owned) {
      acquire = lock.owner == self;
    } else if (lock.waiting == 0 || lock.owner == self) {
      acquire = true;
    } else if (lock.queue[0].thread == self) {
      RemoveQueueHead();
      acquire = true;
    }
    if (acquire) {
      ++lock.depth;
      lock.owned = 1;
      lock.owner = self;
      LeaveCriticalSection(&lock.guard);
      return;
    }
    if (lock.waiting == kLibraryLockQueue) {
      LeaveCriticalSection(&lock.guard);
      Sleep(1);
      continue;
    }
    HANDLE event = lock.queue[lock.waiting].event;
    lock.queue[lock.waiting].thread = self;
    ++lock.waiting;
    LeaveCriticalSection(&lock.guard);
    WaitForSingleObject(event, INFINITE);
    ResetEvent(event);
  }
}

void UnlockLibrary() {
  LibraryLockRecord& lock = LibraryLock;
  EnterCriticalSection(&lock.guard);
  bool wake = false;
  if (lock.depth == 1) {
    lock.owned = 0;
    lock.owner = static_cast<DWORD>(-1);
    wake = lock.waiting > 0;
  }
  --lock.depth;
  HANDLE head = wake ? lock.queue[0].event : nullptr;
  LeaveCriticalSection(&lock.guard);
  if (wake) {
    SetEvent(head);
    Sleep(0);
  }
}

void TearDownLibraryLock() {
  LibraryLockRecord& lock = LibraryLock;
  if (!lock.ready) return;
  // A thread that waited for the lock (or was just handed it) still needs the guard and its
  // event: the lock then stays as it is, and a later start-up uses it again.
  EnterCriticalSection(&lock.guard);
  const bool inUse = lock.owned || lock.waiting > 0;
  LeaveCriticalSection(&lock.guard);
  if (inUse) return;
  lock.ready = 0;
  for (auto& waiter : lock.queue) {
    if (waiter.event) CloseHandle(waiter.event);
    waiter.event = nullptr;
  }
  DeleteCriticalSection(&lock.guard);
}

}  // namespace LmLib
