#pragma once
// The pool of loading threads. A load operation packs its arguments into one AsyncRequest and
// queues it; a worker runs the request's callback later, oldest request first. At most
// (logical processors - 1, at least 1) workers are awake at once. Device work is handed back to
// the main thread with CallOnMainThread (file/main_thread_calls.h).
#include <cstdint>

#include "LmLib.h"

namespace LmLib {

struct HandleTable;
struct AsyncRequest;
using AsyncCallback = void (*)(AsyncRequest* request);

// One block from TrackedAlloc: these fields, then parameterBytes of packed parameters.
struct AsyncRequest {
  int index;      // slot in the request table
  int running;    // 0 queued, 1 taken by a worker, -1 queued but held back (see AddHeld)
  uint32_t time;  // millisecond clock when queued
  AsyncCallback callback;
  int parameterBytes;
};

constexpr int kAsyncRequestSlots = 32768;
constexpr int kAsyncWorkerSlots = 32;

// 1: load operations that can run on the loading threads queue their work there. The library
// itself never changes it, except that the graphics restore switches it off while it runs.
extern int AsyncLoadSetting;

// Ends the program for a queue overflow or a call from a foreign thread. The Windows build
// points it at FatalError; the host build writes the line to the log and aborts. Should a hook
// return, the operation that called it fails with -1 and changes nothing.
extern void (*AsyncFatalHook)(const char* text);

// mainThreadId: PlatformCurrentThreadId() of the thread that pumps the window's messages.
int AsyncLoaderInit(uint32_t mainThreadId);
// Creates the 32 workers, all asleep. 0, or -1 when one of them could not be created.
int AsyncLoaderStart(int logicalProcessors);
// Makes every worker leave (serving their main-thread calls meanwhile) and frees the requests
// that were never run. Main thread only.
void AsyncLoaderStop();
int AsyncLoaderEnd();

// A request with room for parameterBytes of parameters, or null (logged).
AsyncRequest* AsyncRequestAlloc(int parameterBytes);
void AsyncRequestFree(AsyncRequest* request);
unsigned char* AsyncRequestParameters(AsyncRequest* request);

// Queues the request; 0, or -1 when the loader is not initialised. Once queued the request
// belongs to the loader: a worker may run and free it before this returns, so its index is
// gone too. A load that needs the index uses AddHeld and Release (or AsyncLoadQueue).
int AsyncRequestAdd(AsyncRequest* request);
// Queues the request held back from the workers; the slot index, or -1. A held request can
// be dropped like any queued one.
int AsyncRequestAddHeld(AsyncRequest* request);
// Hands a held request to the workers. 0, or -1 when no held request sits at index.
int AsyncRequestRelease(int index);
// Drops the queued request at index and frees it: 0; -1 when there is none; -2 when it is
// running and onlyIfNotRunning is set (it stays queued). Without onlyIfNotRunning this is for
// the worker that ran the request.
int AsyncRequestRemove(int index, int onlyIfNotRunning);
// PendingLoadCount and WaitForPendingLoads (LmLib.h): screen-mode changes, activation changes
// and device rebuilds wait for the queue so.

// The usual way to queue a load for a handle: queues the request, marks the handle as loading
// with the request's index (HandleAsyncBegin) and only then lets the workers take it, so the
// callback's HandleAsyncEnd always comes after the Begin. On failure the request is freed and
// -1 returned; the caller deletes the handle.
int AsyncLoadQueue(AsyncRequest* request, HandleTable* table, int handle);

// Packed parameters: run the same sequence twice, first with a null request to measure (only
// *offset advances), then with the allocated request to fill. Each returns 0, or -1 when the
// item does not fit (a block or text longer than 65533 bytes, or past the request's room).
int PackInt(AsyncRequest* request, int* offset, int value);
int PackBlock(AsyncRequest* request, int* offset, const void* data, int bytes);
int PackText(AsyncRequest* request, int* offset, const char* text);
// Read back in the same order. A block's data is not aligned: copy it out before using it as a
// record (UnpackBlockInto does). Out-of-range reads give 0 / null and leave the offset alone.
int UnpackInt(AsyncRequest* request, int* offset);
const void* UnpackBlock(AsyncRequest* request, int* offset, int* bytes);
int UnpackBlockInto(AsyncRequest* request, int* offset, void* destination, int capacity);
const char* UnpackText(AsyncRequest* request, int* offset);

}  // namespace LmLib
