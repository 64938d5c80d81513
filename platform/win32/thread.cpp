/*
 * Wraps Win32 threads and events behind opaque handles. PlatformThreadJoin waits for a started
 * thread and then closes its handle, so each thread handle is joined once and not used afterwards.
 * Events are created with manual or automatic reset and are waited on with a timeout in
 * milliseconds.
 */
#include "platform/thread.h"

#include <windows.h>
#include <process.h>

namespace LmLib {

PlatformThread PlatformThreadStart(PlatformThreadProc proc, void* argument) {
  // _beginthreadex keeps the C runtime's per-thread state right for the new thread.
  uintptr_t handle = _beginthreadex(nullptr, 0, proc, argument, 0, nullptr);
  // _beginthreadex returns 0 on failure, so a failed start gives a null handle, which Join and
  // LowestPriority both ignore.
  return reinterpret_cast<PlatformThread>(handle);
}

void PlatformThreadJoin(PlatformThread thread) {
  if (!thread) return;
  WaitForSingleObject(static_cast<HANDLE>(thread), INFINITE);
  CloseHandle(static_cast<HANDLE>(thread));
}

bool PlatformThreadLowestPriority(PlatformThread thread) {
  return thread && SetThreadPriority(static_cast<HANDLE>(thread), THREAD_PRIORITY_LOWEST) != 0;
}

uint32_t PlatformCurrentThreadId() { return GetCurrentThreadId(); }
void PlatformSleep(uint32_t milliseconds) { Sleep(milliseconds); }

PlatformEvent PlatformEventCreate(bool manualReset, bool initiallySet) {
  return CreateEventA(nullptr, manualReset ? TRUE : FALSE, initiallySet ? TRUE : FALSE, nullptr);
}
void PlatformEventClose(PlatformEvent event) {
  if (event) CloseHandle(static_cast<HANDLE>(event));
}
void PlatformEventSet(PlatformEvent event) { SetEvent(static_cast<HANDLE>(event)); }
void PlatformEventReset(PlatformEvent event) { ResetEvent(static_cast<HANDLE>(event)); }
bool PlatformEventWait(PlatformEvent event, uint32_t timeoutMilliseconds) {
  // Only a signalled event returns true; a timeout or failure returns false. A successful wait on
  // an auto-reset event also clears it.
  return WaitForSingleObject(static_cast<HANDLE>(event), timeoutMilliseconds) == WAIT_OBJECT_0;
}

}  // namespace LmLib
