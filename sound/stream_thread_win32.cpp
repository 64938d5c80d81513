// The stream thread is created suspended and raised to time-critical priority before it runs.
#include <windows.h>

#include "sound/sound_hooks.h"

namespace LmLib {

PlatformThread SoundStartServiceThread(PlatformThreadProc proc, void* argument) {
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(proc), argument,
                               CREATE_SUSPENDED, &id);
  if (!thread) return nullptr;
  SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
  ResumeThread(thread);
  return thread;
}

}  // namespace LmLib
