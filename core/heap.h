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

}  // namespace LmLib
