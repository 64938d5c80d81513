// The main-thread call queue: a worker queues a call and sleeps; the main thread runs the call
// during its message processing and wakes the worker with the result.
#include "file/async_state.h"
#include "file/main_thread_calls.h"

namespace LmLib {

namespace {

constexpr uint32_t kCallBudgetMilliseconds = 2;

// Under the lock: the slot of the calling thread, or -1.
int FindOwnWorker() {
  const uint32_t id = PlatformCurrentThreadId();
  for (int i = 0; i < kAsyncWorkerSlots; ++i) {
    const AsyncWorker& worker = AsyncLoader.workers[i];
    if (worker.thread != nullptr && !worker.exited && worker.threadId == id) return i;
  }
  return -1;
}

// Under the lock: the front call, taken off the queue.
MainThreadCall* TakeFrontCall() {
  MainThreadCall* call = AsyncLoader.calls[0];
  AsyncLoader.callCount -= 1;
  for (int i = 0; i < AsyncLoader.callCount; ++i) AsyncLoader.calls[i] = AsyncLoader.calls[i + 1];
  return call;
}

// Under the lock: keeps enough workers awake for the queued requests.
void WakeForQueuedRequests() {
  int wanted = AsyncLoader.allowedAwake - 1;
  if (wanted == 0) wanted = 1;
  if (wanted > AsyncLoader.requestCount) wanted = AsyncLoader.requestCount;
  for (int missing = wanted - AsyncLoader.awake; missing > 0; --missing) AsyncWakeWorker(0);
}

}  // namespace

int OnAsyncWorker() {
  if (!AsyncLoader.initialised) return 0;
  PlatformLockEnter(&AsyncLoader.lock);
  const int slot = FindOwnWorker();
  PlatformLockLeave(&AsyncLoader.lock);
  return slot >= 0 ? 1 : 0;
}

int CallOnMainThread(MainThreadCall* call) {
  if (!AsyncLoader.initialised) {
    AsyncFatal("非同期読み込みスレッド以外からメインスレッドへの処理依頼が行われました");
    return -1;
  }
  PlatformLockEnter(&AsyncLoader.lock);
  if (AsyncLoader.callCount >= kAsyncWorkerSlots) {
    PlatformLockLeave(&AsyncLoader.lock);
    AsyncFatal(
        "非同期読み込みスレッドからメインスレッドへの処理依頼数が許容量を越えました終了します");
    return -1;
  }
  const int slot = FindOwnWorker();
  if (slot < 0) {
    PlatformLockLeave(&AsyncLoader.lock);
    AsyncFatal("非同期読み込みスレッド以外からメインスレッドへの処理依頼が行われました");
    return -1;
  }
  AsyncWorker* worker = &AsyncLoader.workers[slot];
  call->worker = slot;
  call->result = 0;
  AsyncLoader.calls[AsyncLoader.callCount++] = call;
  worker->waitingForMain = 1;
  // This worker is about to stop: another one may take its place meanwhile.
  AsyncWakeWorker(1);
  worker->sleeping = 1;
  worker->sleepTime = AsyncNow();
  AsyncLoader.awake -= 1;
  PlatformLockLeave(&AsyncLoader.lock);
  // Woken only once the call has run (a worker waiting for the main thread is never picked).
  PlatformEventWait(worker->wake, kPlatformWaitForever);
  return call->result;
}

int RunMainThreadCalls() {
  if (!AsyncLoader.initialised || PlatformCurrentThreadId() != AsyncLoader.mainThreadId) {
    return -1;
  }
  PlatformLockEnter(&AsyncLoader.lock);
  // Only the calls queued now are run: each is taken off the queue before it runs, so a call
  // that pumps messages itself cannot run it twice.
  const int queued = AsyncLoader.callCount;
  const uint32_t start = AsyncNow();
  for (int i = 0; i < queued && AsyncLoader.callCount > 0; ++i) {
    if (AsyncNow() - start > kCallBudgetMilliseconds) break;
    MainThreadCall* call = TakeFrontCall();
    PlatformLockLeave(&AsyncLoader.lock);
    const int result = call->function(call);
    PlatformLockEnter(&AsyncLoader.lock);
    call->result = result;
    AsyncLoader.workers[call->worker].waitingForMain = 0;
    AsyncWakeWorker(0);  // the call may be gone from here on: its worker can run again
  }
  if (AsyncLoader.requestCount > 0) WakeForQueuedRequests();
  PlatformLockLeave(&AsyncLoader.lock);
  return 0;
}

}  // namespace LmLib
