#pragma once
// Threads and events. Handles are opaque; null means "none" or failure.
#include <cstdint>

namespace LmLib {

using PlatformThread = void*;
using PlatformEvent = void*;
// Thread procedures use the platform's calling convention:
//   unsigned LM_THREAD_CALL Worker(void* argument);
#if defined(LM_WIN32)
#define LM_THREAD_CALL __stdcall
#else
#define LM_THREAD_CALL
#endif
using PlatformThreadProc = unsigned(LM_THREAD_CALL*)(void* argument);

PlatformThread PlatformThreadStart(PlatformThreadProc proc, void* argument);
// Waits for the thread to end and releases its handle.
void PlatformThreadJoin(PlatformThread thread);
// Lets the thread run only when nothing more urgent wants the processor (the lowest priority
// the system grants without privileges). False when the system refused.
bool PlatformThreadLowestPriority(PlatformThread thread);
uint32_t PlatformCurrentThreadId();
void PlatformSleep(uint32_t milliseconds);

PlatformEvent PlatformEventCreate(bool manualReset, bool initiallySet);
void PlatformEventClose(PlatformEvent event);
void PlatformEventSet(PlatformEvent event);
void PlatformEventReset(PlatformEvent event);
// Returns true when the event was set, false on time-out. timeout 0xFFFFFFFF waits forever.
bool PlatformEventWait(PlatformEvent event, uint32_t timeoutMilliseconds);
constexpr uint32_t kPlatformWaitForever = 0xFFFFFFFFu;

}  // namespace LmLib
