// The file-access thread of a threaded native stream: it carries out one command at a time and,
// while the owner is idle, fills a 128 KiB read-ahead cache so sequential reads come from memory.
#include <cstring>

#include "file/native_record.h"
#include "file/native_stream.h"

namespace LmLib {

void NativeWaitDone(NativeThreadBlock* block) {
  PlatformEventWait(block->done, kPlatformWaitForever);
}

void NativeHandOver(NativeThreadBlock* block, int command) {
  block->command = command;
  PlatformEventReset(block->done);
  PlatformEventSet(block->request);
}

static void RestartCache(NativeThreadBlock* block, uint32_t position) {
  block->cacheStart = position;
  block->cacheFilled = 0;
}

static void ReadAhead(NativeThreadBlock* block) {
  if (block->threadFile == nullptr || block->cacheFilled >= kNativeCacheSize) return;
  if (PlatformFileSeek(block->threadFile,
                       block->cacheStart + static_cast<int64_t>(block->cacheFilled), 0) < 0) {
    return;
  }
  int64_t got = PlatformFileRead(block->threadFile, block->cache + block->cacheFilled,
                                 kNativeCacheSize - block->cacheFilled);
  if (got > 0) block->cacheFilled += static_cast<uint32_t>(got);
}

// Serves a read from the cache when it starts exactly at the cache start, the rest from the file.
// readSize ends as the number of bytes delivered.
static void ServeRead(NativeThreadBlock* block) {
  uint32_t served = 0;
  if (block->cache != nullptr && block->readPosition == block->cacheStart &&
      block->cacheFilled != 0) {
    const uint32_t n = block->readSize < block->cacheFilled ? block->readSize : block->cacheFilled;
    memcpy(block->readDestination, block->cache, n);
    block->readDestination += n;
    block->readPosition += n;
    block->readSize -= n;
    block->cacheStart += n;
    block->cacheFilled -= n;
    memmove(block->cache, block->cache + n, block->cacheFilled);
    served = n;
  }
  if (block->readSize > 0) {
    int64_t got = -1;
    if (PlatformFileSeek(block->threadFile, block->readPosition, 0) >= 0) {
      got = PlatformFileRead(block->threadFile, block->readDestination, block->readSize);
    }
    if (got < 0) got = 0;
    served += static_cast<uint32_t>(got);
    if (block->cache != nullptr)
      RestartCache(block, block->readPosition + static_cast<uint32_t>(got));
  }
  block->readSize = served;
}

// Returns false when the thread must end.
static bool RunCommand(NativeThreadBlock* block) {
  switch (block->command) {
    case kNativeOpen:
      block->threadFile = PlatformFileOpen(block->path, kFileRead);
      if (block->threadFile == nullptr) {
        block->openFailed = 1;
        return false;
      }
      break;
    case kNativeCloseFile:
      PlatformFileClose(block->threadFile);
      block->threadFile = nullptr;
      break;
    case kNativeRead: ServeRead(block); break;
    case kNativeSeek:
      PlatformFileSeek(block->threadFile, block->seekPosition, 0);
      if (block->cache != nullptr) RestartCache(block, block->seekPosition);
      break;
    case kNativeEnd:
      PlatformFileClose(block->threadFile);
      block->threadFile = nullptr;
      return false;
    default: break;
  }
  return true;
}

unsigned LM_THREAD_CALL NativeThreadMain(void* argument) {
  NativeThreadBlock* block = static_cast<NativeThreadBlock*>(argument);
  block->threadId = PlatformCurrentThreadId();
  for (;;) {
    const uint32_t wait = block->cache != nullptr ? 100 : kPlatformWaitForever;
    if (!PlatformEventWait(block->request, wait)) {
      if (block->cache != nullptr) ReadAhead(block);
      continue;
    }
    PlatformEventReset(block->request);
    PlatformEventReset(block->done);
    if (!RunCommand(block)) break;
    PlatformEventSet(block->done);
  }
  PlatformEventSet(block->done);
  block->ended = 1;
  return 1;
}

}  // namespace LmLib
