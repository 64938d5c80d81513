#pragma once
// The tracked allocator every dynamic block of the library comes from. Blocks carry a tag,
// a line, an ID and guard copies of their header; DumpAllocations lists what is still alive.
#include <cstddef>
#include <cstdint>

#include "LmLib.h"

namespace LmLib {

void* TrackedAlloc(uint32_t size, const char* file, int line);
void* TrackedAllocZeroed(uint32_t size, const char* file, int line);
void* TrackedRealloc(void* pointer, uint32_t size, const char* file, int line);
void TrackedFree(void* pointer);

// Diagnostic settings; the library itself never changes them.
extern int32_t AllocCheckAll;
extern int32_t AllocTraceSize;
extern int32_t AllocTraceAll;
extern int32_t AllocPrintTotals;

}  // namespace LmLib
