// The loading threads: waking, the worker loop, start and stop.
#include <cstdint>
#include <cstring>

#include "core/handle.h"
#include "core/log_lines.h"
#include "file/async_state.h"

namespace LmLib {

AsyncLoaderRecord AsyncLoader;
int AsyncLoadSetting = 0;

namespace {

bool Wakeable(const AsyncWorker& worker) {
  return worker.thread != nullptr && !worker.exited && worker.sleeping && !worker.waitingForMain;
}

// A worker that was suspended in the middle of a request (its main-thread call done), the one
// with the oldest request.
AsyncWorker* PickSuspendedBusy() {
  AsyncWorker* pick = nullptr;
  for (AsyncWorker& worker : AsyncLoader.workers) {
    if (!Wakeable(worker) || !worker.busy || worker.current == nullptr) continue;
    if (pick == nullptr || AsyncTimeDiff(worker.current->time, pick->current->time) < 0) {
      pick = &worker;
    }
  }
  return pick;
}

AsyncWorker* PickLongestAsleep() {
  AsyncWorker* pick = nullptr;
  for (AsyncWorker& worker : AsyncLoader.workers) {
    if (!Wakeable(worker)) continue;
    if (pick == nullptr || AsyncTimeDiff(worker.sleepTime, pick->sleepTime) < 0) pick = &worker;
  }
  return pick;
}

// Under the lock; the lock is released while the thread waits.
void SleepWorker(AsyncWorker* worker) {
  worker->sleeping = 1;
  worker->sleepTime = AsyncNow();
  AsyncLoader.awake -= 1;
  PlatformLockLeave(&AsyncLoader.lock);
  PlatformEventWait(worker->wake, kPlatformWaitForever);
  PlatformLockEnter(&AsyncLoader.lock);
}

void RunRequest(AsyncWorker* worker, AsyncRequest* request) {
  request->running = 1;
  worker->busy = 1;
  worker->current = request;
  PlatformLockLeave(&AsyncLoader.lock);
  request->callback(request);
  PlatformLockEnter(&AsyncLoader.lock);
  AsyncRemoveLocked(request->index, 0);
  worker->busy = 0;
  worker->current = nullptr;
}

void WorkerLoop(AsyncWorker* worker) {
  PlatformLockEnter(&AsyncLoader.lock);
  while (!AsyncLoader.ending) {
    AsyncRequest* request = AsyncLoader.requestEnd > 0 ? AsyncTakeOldest() : nullptr;
    if (request != nullptr) {
      RunRequest(worker, request);
      continue;
    }
    // Nothing to take, yet requests are running: hand the awake place to a worker that was
    // suspended mid-request, if any. Searching and going to sleep happen under one lock hold,
    // so a request queued after the search wakes someone itself.
    if (AsyncLoader.requestEnd > 0) AsyncWakeWorker(1, true);
    SleepWorker(worker);
  }
  worker->exited = 1;
  AsyncLoader.awake -= 1;
  PlatformLockLeave(&AsyncLoader.lock);
}

unsigned LM_THREAD_CALL WorkerMain(void* argument) {
  AsyncWorker* worker = static_cast<AsyncWorker*>(argument);
  PlatformLockEnter(&AsyncLoader.lock);
  worker->threadId = PlatformCurrentThreadId();
  PlatformLockLeave(&AsyncLoader.lock);
  AsyncLowerOwnPriority();
  // Every worker starts asleep; the first wake lets it into the loop.
  PlatformEventWait(worker->wake, kPlatformWaitForever);
  WorkerLoop(worker);
  return 0;
}

// Main thread: lets every worker leave, serving the main-thread calls they wait for.
void StopWorkers() {
  PlatformLockEnter(&AsyncLoader.lock);
  AsyncLoader.ending = 1;
  PlatformLockLeave(&AsyncLoader.lock);
  for (AsyncWorker& worker : AsyncLoader.workers) {
    if (worker.thread != nullptr) {
      for (;;) {
        PlatformLockEnter(&AsyncLoader.lock);
        const int exited = worker.exited;
        PlatformLockLeave(&AsyncLoader.lock);
        if (exited) break;
        RunMainThreadCalls();
        PlatformLockEnter(&AsyncLoader.lock);
        if (AsyncLoader.awake == 0) AsyncWakeWorker(0);
        PlatformLockLeave(&AsyncLoader.lock);
        PlatformSleep(1);
      }
      PlatformThreadJoin(worker.thread);
      PlatformLockEnter(&AsyncLoader.lock);
      worker.thread = nullptr;
      PlatformLockLeave(&AsyncLoader.lock);
    }
    if (worker.wake != nullptr) PlatformEventClose(worker.wake);
    worker.wake = nullptr;
  }
  AsyncLoader.started = 0;
  AsyncLoader.ending = 0;
}

int DropForHandle(int requestNumber) { return AsyncRequestRemove(requestNumber, 1); }
void PumpForHandle() { RunMainThreadCalls(); }

}  // namespace

void AsyncWakeWorker(int extra, bool handOffOnly) {
  if (AsyncLoader.awake >= AsyncLoader.allowedAwake + extra) return;
  AsyncWorker* worker = PickSuspendedBusy();
  if (worker == nullptr && !handOffOnly) worker = PickLongestAsleep();
  if (worker == nullptr) return;
  // The event keeps the wake even when the worker has not blocked yet.
  worker->sleeping = 0;
  AsyncLoader.awake += 1;
  PlatformEventSet(worker->wake);
}

int AsyncLoaderInit(uint32_t mainThreadId) {
  if (AsyncLoader.initialised) return -1;
  std::memset(&AsyncLoader, 0, sizeof(AsyncLoader));
  AsyncLoader.mainThreadId = mainThreadId;
  PlatformLockInit(&AsyncLoader.lock);
  AsyncLoader.workerSlots = kAsyncWorkerSlots;
  AsyncLoader.allowedAwake = 1;
  AsyncLoader.initialised = 1;
  HandleAsyncDropRequest = DropForHandle;
  HandleAsyncPump = PumpForHandle;
  return 0;
}

int AsyncLoaderStart(int logicalProcessors) {
  if (!AsyncLoader.initialised) return -1;
  if (AsyncLoader.started) return 0;
  PlatformLockEnter(&AsyncLoader.lock);
  AsyncLoader.started = 1;
  AsyncLoader.processors = logicalProcessors;
  AsyncLoader.allowedAwake = logicalProcessors - 1 < 1 ? 1 : logicalProcessors - 1;
  AsyncLoader.ending = 0;
  AsyncLoader.awake = 0;
  PlatformLockLeave(&AsyncLoader.lock);
  for (AsyncWorker& worker : AsyncLoader.workers) {
    PlatformEvent wake = PlatformEventCreate(false, false);
    PlatformLockEnter(&AsyncLoader.lock);
    std::memset(&worker, 0, sizeof(worker));
    worker.wake = wake;
    worker.sleeping = 1;
    worker.sleepTime = AsyncNow();
    PlatformLockLeave(&AsyncLoader.lock);
    PlatformThread thread = wake != nullptr ? PlatformThreadStart(WorkerMain, &worker) : nullptr;
    PlatformLockEnter(&AsyncLoader.lock);
    worker.thread = thread;
    PlatformLockLeave(&AsyncLoader.lock);
    if (thread == nullptr) return -1;
  }
  PlatformSleep(16);
  return 0;
}

void AsyncLoaderStop() {
  if (!AsyncLoader.initialised) return;
  if (PlatformCurrentThreadId() != AsyncLoader.mainThreadId) {
    // A fatal end raised on another thread (a worker, even): nobody could serve the workers'
    // main-thread calls or wait for the caller itself, so they are only told to leave and the
    // process end takes them.
    PlatformLockEnter(&AsyncLoader.lock);
    AsyncLoader.ending = 1;
    PlatformLockLeave(&AsyncLoader.lock);
    return;
  }
  if (AsyncLoader.started) StopWorkers();
  // Requests no worker got to are dropped; their handles are still marked as loading, and
  // deleting them finds no request to wait for.
  AsyncFreeAllRequests();
}

int AsyncLoaderEnd() {
  if (!AsyncLoader.initialised) return -1;
  AsyncLoaderStop();
  if (AsyncLoader.started) return -1;  // workers still live (see above): the lock stays
  HandleAsyncDropRequest = nullptr;
  HandleAsyncPump = nullptr;
  PlatformLockTerm(&AsyncLoader.lock);
  AsyncLoader.initialised = 0;
  return 0;
}

void WaitForPendingLoads() {
  ClearLastError();
  if (!AsyncLoader.initialised || !AsyncLoader.started) return;
  const uint32_t pause = AsyncLoader.processors > 1 ? 0 : 2;
  while (PendingLoadCount() > 0) {
    if (RunMainThreadCalls() < 0) return;  // only the main thread can serve the workers
    PlatformSleep(pause);
  }
}

}  // namespace LmLib
