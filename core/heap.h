#pragma once
// The raw process heap under the tracked allocator, and the one way out after a damaged
// block has been reported. Nothing else in the library should call these.
#include <cstddef>

namespace LmLib {

void* RawHeapAlloc(size_t bytes);
// Resizes a block; when it grows, the bytes past the old size are zero.
void* RawHeapRealloc(void* block, size_t oldBytes, size_t newBytes);
void RawHeapFree(void* block);
// Usable bytes of a block from RawHeapAlloc (at least what was asked for).
size_t RawHeapBlockSize(void* block);
// Ends the process at once, without any shutdown.
[[noreturn]] void TerminateAbnormally();

// The calling thread's allocator record (null until set). The allocator reads it on every
// call, so on the host it is an inline thread-local read.
#if defined(LM_WIN32)
void* HeapThreadRecord();
#else
inline thread_local void* HeapThreadRecordSlot = nullptr;
inline void* HeapThreadRecord() { return HeapThreadRecordSlot; }
#endif
// Sets the calling thread's record and arranges for onEnd(record) to run when the thread ends
// (not necessarily for the thread that ends the process). False when the system has no slot
// to give; the thread then has no record of its own.
bool HeapSetThreadRecord(void* record, void (*onEnd)(void* record));

// The barrier pair between threads working on their own block lists without a lock and the
// one thread that needs all lists still. HeapStartFarBarrier says, once, whether the system can
// put a full barrier into every running thread of the process on request; when it can, the
// threads' side needs no processor barrier of its own.
bool HeapStartFarBarrier();
void HeapFarBarrier();

}  // namespace LmLib
