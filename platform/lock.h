#pragma once
// A recursive mutual-exclusion lock (a critical section on Windows). The storage lives inside
// the record so that the memory manager can use one without allocating.
#include <cstdint>

namespace LmLib {

struct PlatformLock {
  alignas(8) unsigned char storage[64];
  int ready;
};

void PlatformLockInit(PlatformLock* lock);
void PlatformLockTerm(PlatformLock* lock);
void PlatformLockEnter(PlatformLock* lock);
void PlatformLockLeave(PlatformLock* lock);

}  // namespace LmLib
