// Native streams: plain files read directly, or through a file-access thread (cache or
// asynchronous mode).
#include "file/native_stream.h"

#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "platform/directory.h"
#include "file/native_record.h"

namespace LmLib {

// A stream handle of this set is the NativeFile record NativeOpen allocated, cast back unchanged.
static NativeFile* AsNative(StreamHandle handle) { return reinterpret_cast<NativeFile*>(handle); }

// Opens for reading and takes the size. Sizes that do not fit the 32-bit positions of a stream
// are refused rather than read wrapped.
static PlatformFile OpenForReading(const char* path, uint32_t* size) {
  PlatformFile file = PlatformFileOpen(path, kFileRead);
  if (file == nullptr) return nullptr;
  int64_t bytes = PlatformFileSize(file);
  if (bytes < 0 || bytes > 0x7FFFFFFF) {
    PlatformFileClose(file);
    return nullptr;
  }
  *size = static_cast<uint32_t>(bytes);
  return file;
}

// Frees or closes only the parts that exist and nulls each, so it undoes a StartThread that
// stopped partway and a second call does nothing.
static void ReleaseThreadParts(NativeFile* record) {
  NativeThreadBlock* block = &record->block;
  if (block->cache != nullptr) TrackedFree(block->cache);
  if (block->request != nullptr) PlatformEventClose(block->request);
  if (block->done != nullptr) PlatformEventClose(block->done);
  block->cache = nullptr;
  block->request = block->done = nullptr;
}

// Brings up the file-access thread and has it open the file. The first NativeWaitDone returns at
// once, since done starts set; the path is written only then, as the block's rule requires, and
// the second wait holds until the thread has set openFailed.
static int StartThread(NativeFile* record, const char* path) {
  NativeThreadBlock* block = &record->block;
  if (record->useCache) {
    block->cache = static_cast<unsigned char*>(TrackedAlloc(kNativeCacheSize, "", 0));
    if (block->cache == nullptr) {
      LogAdd("ファイル読み込みキャッシュ用メモリの確保に失敗しました\n");
      return -1;
    }
  }
  block->request = PlatformEventCreate(true, false);
  block->done = PlatformEventCreate(true, true);
  if (block->request != nullptr && block->done != nullptr) {
    block->thread = PlatformThreadStart(NativeThreadMain, block);
    // File access waits on the disk most of the time: it must never take the processor from
    // the game. A refused priority change leaves the thread as it is.
    if (block->thread != nullptr) PlatformThreadLowestPriority(block->thread);
  }
  // The record was allocated zeroed, so thread is still null here when either event failed and the
  // thread was never started; this one branch cleans up both cases.
  if (block->thread == nullptr) {
    ReleaseThreadParts(record);
    LogAdd("ファイルアクセス専用スレッドの作成に失敗しました\n");
    return -1;
  }
  NativeWaitDone(block);
  // native passed PlatformNativePath with a 260-byte buffer, so it and its terminator fit
  // block->path.
  memcpy(block->path, path, strlen(path) + 1);
  NativeHandOver(block, kNativeOpen);
  NativeWaitDone(block);
  if (block->openFailed) {
    // Joined before the events and cache are released, so the thread never outlives them.
    PlatformThreadJoin(block->thread);
    block->thread = nullptr;
    ReleaseThreadParts(record);
    LogAdd("ファイルのオープンに失敗しました\n");
    return -1;
  }
  return 0;
}

// Returns 0 on any failure. The file is opened here even in threaded mode, so a missing or
// oversized file fails at once and the size is taken; a threaded record then closes this handle.
StreamHandle NativeOpen(const char* path, int useCache, int unused, int async) {
  char native[260];
  // A path that does not fit is refused: a cut copy would name another file.
  if (path == nullptr || !PlatformNativePath(path, native, sizeof(native))) return 0;
  NativeFile* record = static_cast<NativeFile*>(TrackedAllocZeroed(sizeof(NativeFile), "", 0));
  if (record == nullptr) return 0;
  record->threaded = (useCache || async) ? 1 : 0;
  record->useCache = useCache;
  record->async = async;
  PlatformFile file = OpenForReading(native, &record->size);
  if (file == nullptr) {
    TrackedFree(record);
    return 0;
  }
  if (!record->threaded) {
    record->file = file;
    return reinterpret_cast<StreamHandle>(record);
  }
  PlatformFileClose(file);
  if (StartThread(record, native) != 0) {
    TrackedFree(record);
    return 0;
  }
  return reinterpret_cast<StreamHandle>(record);
}

int NativeClose(StreamHandle handle) {
  NativeFile* record = AsNative(handle);
  if (!record->threaded) {
    PlatformFileClose(record->file);
    TrackedFree(record);
    return 0;
  }
  NativeThreadBlock* block = &record->block;
  // A command still running, such as an asynchronous read, is waited out before kNativeEnd is
  // handed over, and the thread is joined after it finishes.
  NativeWaitDone(block);
  NativeHandOver(block, kNativeEnd);
  NativeWaitDone(block);
  PlatformThreadJoin(block->thread);
  ReleaseThreadParts(record);
  TrackedFree(record);
  return 0;
}

int NativeTell(StreamHandle handle) { return static_cast<int>(AsNative(handle)->position); }

// The target is summed in 64 bits and only checked against 0..0x7FFFFFFF, not the file size:
// position 100, offset −150, origin 1 gives −50 and −1 with the position unchanged. A threaded
// seek is handed over without waiting for the thread.
int NativeSeek(StreamHandle handle, int offset, int origin) {
  NativeFile* record = AsNative(handle);
  int64_t target = offset;
  if (origin == 1) target += record->position;
  if (origin == 2) target += record->size;
  if (target < 0 || target > 0x7FFFFFFF) return -1;
  if (record->threaded) {
    NativeWaitDone(&record->block);
    record->block.seekPosition = static_cast<uint32_t>(target);
    NativeHandOver(&record->block, kNativeSeek);
  } else if (PlatformFileSeek(record->file, target, 0) < 0) {
    return -1;
  }
  record->position = static_cast<uint32_t>(target);
  record->eof = 0;
  return 0;
}

size_t NativeRead(void* buffer, size_t elementSize, size_t count, StreamHandle handle) {
  NativeFile* record = AsNative(handle);
  if (elementSize == 0) return 0;
  if (record->position >= record->size) {
    record->eof = 1;
    return 0;
  }
  const size_t remaining = record->size - record->position;
  // Only whole elements are read: size 10, position 4, element size 4 leaves 6 bytes and a count
  // of at most 1, so 4 bytes; under one element left sets eof and returns 0.
  if (count > remaining / elementSize) count = remaining / elementSize;
  if (count == 0) {
    record->eof = 1;
    return 0;
  }
  const uint32_t bytes = static_cast<uint32_t>(count * elementSize);
  size_t result = 0;
  if (record->threaded) {
    NativeThreadBlock* block = &record->block;
    NativeWaitDone(block);
    block->readDestination = static_cast<unsigned char*>(buffer);
    block->readPosition = record->position;
    block->readSize = bytes;
    NativeHandOver(block, kNativeRead);
    // In asynchronous mode the full count returns at once while the thread is still filling the
    // buffer; NativeIsIdle tells when it has finished.
    result = count;
    if (!record->async) {
      NativeWaitDone(block);
      result = block->readSize / elementSize;
    }
  } else {
    int64_t got = PlatformFileRead(record->file, buffer, bytes);
    result = got < 0 ? 0 : static_cast<size_t>(got) / elementSize;
  }
  record->position += bytes;
  return result;
}

// Reports end of input as −1 rather than 1.
int NativeEof(StreamHandle handle) { return AsNative(handle)->eof ? -1 : 0; }

int NativeIsIdle(StreamHandle handle) {
  NativeFile* record = AsNative(handle);
  if (!record->threaded) return 1;
  // A zero-timeout wait on done: set means the thread has no command in hand.
  return PlatformEventWait(record->block.done, 0) ? 1 : 0;
}

const StreamFunctions NativeStreamFunctions = {
    NativeOpen,         NativeClose,     NativeTell,     NativeSeek,
    NativeRead,         NativeEof,       NativeIsIdle,   NativeChangeDirectory,
    NativeGetDirectory, NativeFindFirst, NativeFindNext, NativeFindClose,
};

}  // namespace LmLib
