// The request table: 32768 slots filled from the end upward, served oldest first.
#include "core/memory.h"
#include "core/log_lines.h"
#include "file/async_state.h"

namespace LmLib {

namespace {

// Under the lock. The slot index, or -1 after the fatal hook returned.
int QueueLocked(AsyncRequest* request, int running) {
  // A full table is refused before a slot is searched, so the scan below always finds a free slot.
  if (AsyncLoader.requestCount >= kAsyncRequestSlots) return -1;
  int slot = AsyncLoader.requestEnd;
  // Slots are handed out from requestEnd upward; only once the end reaches 32768 are holes below
  // it reused. For example, with the end at 32768 and slot 5 freed, slot 5 is taken and the end
  // stays where it is.
  if (slot == kAsyncRequestSlots) {
    slot = 0;
    while (AsyncLoader.requests[slot] != nullptr) ++slot;  // count < slots: one is free
  }
  request->index = slot;
  request->running = running;
  request->time = AsyncNow();
  // A reused hole lies below requestEnd, so only a fresh slot at the end moves it.
  if (slot == AsyncLoader.requestEnd) AsyncLoader.requestEnd += 1;
  AsyncLoader.requests[slot] = request;
  AsyncLoader.requestCount += 1;
  // A held request (-1) wakes no worker; AsyncRequestRelease wakes one once it becomes 0.
  if (running == 0) AsyncWakeWorker(0);
  return slot;
}

int Queue(AsyncRequest* request, int running) {
  // These early failures return -1 without the fatal hook; only a full table reaches it.
  if (!AsyncLoader.initialised || request == nullptr || request->callback == nullptr) return -1;
  PlatformLockEnter(&AsyncLoader.lock);
  const int slot = QueueLocked(request, running);
  PlatformLockLeave(&AsyncLoader.lock);
  // The hook is called after the lock is left, so a hook that returns leaves the loader usable.
  if (slot < 0) AsyncFatal("非同期読み込みデータの数が許容量を越えました終了します");
  return slot;
}

}  // namespace

// Only success or failure is passed on: a worker may already have freed the request and its slot.
int AsyncRequestAdd(AsyncRequest* request) { return Queue(request, 0) < 0 ? -1 : 0; }

int AsyncRequestAddHeld(AsyncRequest* request) { return Queue(request, -1); }

int AsyncRequestRelease(int index) {
  if (!AsyncLoader.initialised || index < 0 || index >= kAsyncRequestSlots) return -1;
  PlatformLockEnter(&AsyncLoader.lock);
  AsyncRequest* request = AsyncLoader.requests[index];
  // Only a request still at -1 counts; a second release of the same index finds 0 and returns -1.
  const bool held = request != nullptr && request->running == -1;
  if (held) {
    request->running = 0;
    AsyncWakeWorker(0);
  }
  PlatformLockLeave(&AsyncLoader.lock);
  return held ? 0 : -1;
}

int AsyncRemoveLocked(int index, int onlyIfNotRunning) {
  if (index < 0 || index >= kAsyncRequestSlots || AsyncLoader.requests[index] == nullptr) {
    return -1;
  }
  AsyncRequest* request = AsyncLoader.requests[index];
  // A running request stays in its slot and in the count, and its memory is untouched.
  if (onlyIfNotRunning && request->running == 1) return -2;
  AsyncLoader.requestCount -= 1;
  AsyncLoader.requests[index] = nullptr;
  if (index == AsyncLoader.requestEnd - 1) {
    // requestEnd moves down past trailing holes. For example, with slots 0 and 4 used and the end
    // at 5, removing 4 leaves count 1, and the scan from 4 drops the end to 1.
    int end = AsyncLoader.requestCount == 0 ? 0 : index;
    while (end > 0 && AsyncLoader.requests[end - 1] == nullptr) --end;
    AsyncLoader.requestEnd = end;
  }
  // The request is unlinked before it is freed, so no scan under the lock can reach freed memory.
  TrackedFree(request);
  return 0;
}

int AsyncRequestRemove(int index, int onlyIfNotRunning) {
  if (!AsyncLoader.initialised) return -1;
  PlatformLockEnter(&AsyncLoader.lock);
  const int result = AsyncRemoveLocked(index, onlyIfNotRunning);
  PlatformLockLeave(&AsyncLoader.lock);
  return result;
}

int PendingLoadCount() {
  ClearLastError();
  if (!AsyncLoader.initialised) return 0;
  PlatformLockEnter(&AsyncLoader.lock);
  // The count includes held and running requests, not only those waiting for a worker.
  const int count = AsyncLoader.requestCount;
  PlatformLockLeave(&AsyncLoader.lock);
  return count;
}

AsyncRequest* AsyncTakeOldest() {
  AsyncRequest* oldest = nullptr;
  for (int i = 0; i < AsyncLoader.requestEnd; ++i) {
    AsyncRequest* request = AsyncLoader.requests[i];
    // Held (-1) and taken (1) requests are both passed over.
    if (request == nullptr || request->running != 0) continue;
    // "<=": among requests of the same millisecond the one in the higher slot wins.
    if (oldest == nullptr || AsyncTimeDiff(request->time, oldest->time) <= 0) oldest = request;
  }
  return oldest;
}

void AsyncFreeAllRequests() {
  PlatformLockEnter(&AsyncLoader.lock);
  for (int i = 0; i < AsyncLoader.requestEnd; ++i) {
    // Passing 0 ignores the running flag, so every stored request is freed whatever its state.
    if (AsyncLoader.requests[i] != nullptr) AsyncRemoveLocked(i, 0);
  }
  AsyncLoader.requestCount = 0;
  AsyncLoader.requestEnd = 0;
  PlatformLockLeave(&AsyncLoader.lock);
}

}  // namespace LmLib
