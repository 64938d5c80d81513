/*
 * Builds the recursive lock from a pthread mutex placed in the record's own storage, so no
 * allocation happens. Init must run before Enter and Leave; Term does nothing while ready is 0.
 */
#include "platform/lock.h"

#include <pthread.h>

namespace LmLib {

// Stops the build when this platform's mutex would not fit the storage.
static_assert(sizeof(pthread_mutex_t) <= sizeof(PlatformLock::storage), "lock storage too small");

static pthread_mutex_t* Mutex(PlatformLock* lock) {
  return reinterpret_cast<pthread_mutex_t*>(lock->storage);
}

void PlatformLockInit(PlatformLock* lock) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(Mutex(lock), &attributes);
  pthread_mutexattr_destroy(&attributes);
  lock->ready = 1;
}

void PlatformLockTerm(PlatformLock* lock) {
  if (!lock->ready) return;
  pthread_mutex_destroy(Mutex(lock));
  lock->ready = 0;
}

void PlatformLockEnter(PlatformLock* lock) { pthread_mutex_lock(Mutex(lock)); }
void PlatformLockLeave(PlatformLock* lock) { pthread_mutex_unlock(Mutex(lock)); }

}  // namespace LmLib
