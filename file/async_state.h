#pragma once
// The loader's process-wide record, shared by the files of the loading threads. AsyncLock
// (lock) guards everything in it except the fields set once by init and start.
#include <cstdint>

#include "file/async_loader.h"
#include "file/main_thread_calls.h"
#include "platform/lock.h"
#include "platform/thread.h"

namespace LmLib {

struct AsyncWorker {
  PlatformThread thread;
  PlatformEvent wake;  // auto-reset: a wake given before the worker blocks is kept
  uint32_t threadId;
  int exited;
  int busy;
  int waitingForMain;
  int sleeping;
  uint32_t sleepTime;
  AsyncRequest* current;
};

struct AsyncLoaderRecord {
  int initialised;
  int started;
  uint32_t mainThreadId;
  PlatformLock lock;
  int workerSlots;
  int allowedAwake;
  int awake;
  int ending;
  int processors;
  AsyncRequest* requests[kAsyncRequestSlots];
  int requestCount;
  int requestEnd;  // one past the highest used slot
  AsyncWorker workers[kAsyncWorkerSlots];
  MainThreadCall* calls[kAsyncWorkerSlots];
  int callCount;
};

extern AsyncLoaderRecord AsyncLoader;

// Under the lock. Wakes one sleeping worker unless allowed + extra are awake already; a worker
// suspended in the middle of a request is preferred. handOffOnly: wake only such a worker.
void AsyncWakeWorker(int extra, bool handOffOnly = false);
// Under the lock: the oldest request no worker has taken, or null.
AsyncRequest* AsyncTakeOldest();
int AsyncRemoveLocked(int index, int onlyIfNotRunning);
// Frees every request still queued (after the workers are gone).
void AsyncFreeAllRequests();
// Calls the fatal hook; returns only when the hook does.
void AsyncFatal(const char* text);
// The millisecond clock requests and sleeping workers are stamped with: the multimedia timer
// in the Windows build (1 ms steps once its resolution is raised), the platform's counter when
// that is missing and in the host build.
uint32_t AsyncNow();
// Lowers the calling thread's scheduling priority.
void AsyncLowerOwnPriority();
// Signed distance between two wrapping millisecond clock values.
inline int32_t AsyncTimeDiff(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }

}  // namespace LmLib
