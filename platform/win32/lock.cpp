/*
 * Builds a lock on a Windows critical section held inside the caller's PlatformLock storage; Init
 * must come before Enter and Leave.
 */
#include "platform/lock.h"

#include <windows.h>

#include <new>

namespace LmLib {

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(PlatformLock::storage), "lock storage too small");

static CRITICAL_SECTION* Section(PlatformLock* lock) {
  return reinterpret_cast<CRITICAL_SECTION*>(lock->storage);
}

void PlatformLockInit(PlatformLock* lock) {
  InitializeCriticalSection(Section(lock));
  lock->ready = 1;
}

void PlatformLockTerm(PlatformLock* lock) {
  // The ready flag makes Term harmless before Init or when called twice.
  if (!lock->ready) return;
  DeleteCriticalSection(Section(lock));
  lock->ready = 0;
}

void PlatformLockEnter(PlatformLock* lock) { EnterCriticalSection(Section(lock)); }
void PlatformLockLeave(PlatformLock* lock) { LeaveCriticalSection(Section(lock)); }

}  // namespace LmLib
