#pragma once
// The native stream set: plain files through the platform, either read directly or served by a
// file-access thread of their own with a 128 KiB read-ahead cache.
#include "file/stream.h"

namespace LmLib {

StreamHandle NativeOpen(const char* path, int useCache, int unused, int async);
int NativeClose(StreamHandle handle);
int NativeTell(StreamHandle handle);
int NativeSeek(StreamHandle handle, int offset, int origin);
size_t NativeRead(void* buffer, size_t elementSize, size_t count, StreamHandle handle);
int NativeEof(StreamHandle handle);
int NativeIsIdle(StreamHandle handle);
int NativeChangeDirectory(const char* path);
int NativeGetDirectory(char* buffer);
FindHandle NativeFindFirst(const char* pattern, FindFileInfo* info);
int NativeFindNext(FindHandle search, FindFileInfo* info);
int NativeFindClose(FindHandle search);

// The whole native set, for SetStreamFunctions and for applications that want to wrap it.
extern const StreamFunctions NativeStreamFunctions;

constexpr uint32_t kNativeCacheSize = 0x20000;

}  // namespace LmLib
