#pragma once
// The library lock: re-entrant, and handed to waiting threads strictly in arrival order.
#include <windows.h>

namespace LmLib {

constexpr int kLibraryLockQueue = 4096;

struct LibraryLockRecord {
  int ready;
  int depth;
  int owned;
  DWORD owner;
  struct Waiter {
    DWORD thread;
    HANDLE event;
  } queue[kLibraryLockQueue];
  int waiting;
  CRITICAL_SECTION guard;
};

extern LibraryLockRecord LibraryLock;

// Closes the events and the guard; the next LockLibrary makes them again.
void TearDownLibraryLock();

}  // namespace LmLib
