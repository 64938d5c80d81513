#pragma once
// The native file record and the block it shares with its file-access thread.
#include <cstdint>

#include "platform/file.h"
#include "platform/thread.h"

namespace LmLib {

enum NativeCommand {
  kNativeOpen = 0,
  kNativeCloseFile = 1,
  kNativeRead = 2,
  kNativeSeek = 3,
  kNativeEnd = 4
};

// Owner and thread meet through the done event: the owner writes the command fields only after
// done is signalled, the thread only between a request and its done signal. The cache fields
// belong to the thread alone.
struct NativeThreadBlock {
  uint32_t threadId;
  PlatformThread thread;
  PlatformFile threadFile;
  PlatformEvent request;  // manual reset, initially clear
  PlatformEvent done;     // manual reset, initially set
  int command;
  volatile int ended;
  int openFailed;
  char path[260];
  unsigned char* readDestination;
  uint32_t readPosition;
  uint32_t readSize;
  uint32_t seekPosition;
  unsigned char* cache;
  uint32_t cacheStart;
  uint32_t cacheFilled;
};

struct NativeFile {
  PlatformFile file;
  int threaded;
  int useCache;
  int async;
  int eof;
  uint32_t position;
  uint32_t size;
  NativeThreadBlock block;
};

unsigned LM_THREAD_CALL NativeThreadMain(void* argument);
// Hands over a command whose parameters the owner has written after NativeWaitDone.
void NativeWaitDone(NativeThreadBlock* block);
void NativeHandOver(NativeThreadBlock* block, int command);

}  // namespace LmLib
