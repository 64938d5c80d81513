/*
 * Loads six system libraries by name, fills PlatformApis with their functions, and points the
 * log's time source at the multimedia timer. ReleasePlatformApis reverses this: it clears the time
 * source first, then frees each library and zeroes its handle and slots. A library already loaded
 * is skipped on a later call, so loading can repeat; a library that failed to load leaves its
 * handle null and is tried again.
 */
#include "base/platform_apis.h"

#include <cstring>

#include "core/log.h"

namespace LmLib {

PlatformApiTable PlatformApis;

namespace {

template <typename Slot>
void Find(HMODULE module, Slot& slot, const char* name) {
  // A null module makes the slot null without calling GetProcAddress. The cast through void* turns
  // the FARPROC into the slot's exact function type.
  slot = module ? reinterpret_cast<Slot>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                : nullptr;
}

// Gives LogTimeSource a plain function that reads the slot at each call. It is installed only
// while the slot is non-null.
uint32_t MultimediaMilliseconds() { return PlatformApis.timeGetTime(); }

}  // namespace

// Each library is loaded once; nothing is checked here, every user tests its own slot.
int LoadPlatformApis() {
  PlatformApiTable& t = PlatformApis;
  if (!t.imm32) {
    t.imm32 = LoadLibraryA("Imm32.dll");
    Find(t.imm32, t.ImmGetContext, "ImmGetContext");
    Find(t.imm32, t.ImmReleaseContext, "ImmReleaseContext");
    Find(t.imm32, t.ImmGetOpenStatus, "ImmGetOpenStatus");
    Find(t.imm32, t.ImmGetConversionStatus, "ImmGetConversionStatus");
    Find(t.imm32, t.ImmNotifyIME, "ImmNotifyIME");
    Find(t.imm32, t.ImmSetOpenStatus, "ImmSetOpenStatus");
    Find(t.imm32, t.ImmGetCandidateListA, "ImmGetCandidateListA");
    Find(t.imm32, t.ImmGetCompositionStringA, "ImmGetCompositionStringA");
    Find(t.imm32, t.ImmSetCompositionStringA, "ImmSetCompositionStringA");
  }
  if (!t.winmm) {
    t.winmm = LoadLibraryA("winmm.dll");
    Find(t.winmm, t.timeSetEvent, "timeSetEvent");
    Find(t.winmm, t.timeKillEvent, "timeKillEvent");
    Find(t.winmm, t.timeBeginPeriod, "timeBeginPeriod");
    Find(t.winmm, t.timeEndPeriod, "timeEndPeriod");
    Find(t.winmm, t.timeGetTime, "timeGetTime");
    Find(t.winmm, t.timeGetDevCaps, "timeGetDevCaps");
    Find(t.winmm, t.joyGetPosEx, "joyGetPosEx");
    Find(t.winmm, t.joyGetDevCapsA, "joyGetDevCapsA");
    Find(t.winmm, t.mciSendCommandA, "mciSendCommandA");
  }
  if (!t.ole32) {
    t.ole32 = LoadLibraryA("ole32.dll");
    Find(t.ole32, t.CoCreateInstance, "CoCreateInstance");
    Find(t.ole32, t.CoTaskMemAlloc, "CoTaskMemAlloc");
    Find(t.ole32, t.CoTaskMemFree, "CoTaskMemFree");
    Find(t.ole32, t.CoInitializeEx, "CoInitializeEx");
    Find(t.ole32, t.CoFreeUnusedLibraries, "CoFreeUnusedLibraries");
    Find(t.ole32, t.CoUninitialize, "CoUninitialize");
  }
  if (!t.comctl32) {
    t.comctl32 = LoadLibraryA("comctl32.dll");
    Find(t.comctl32, t.InitCommonControls, "InitCommonControls");
  }
  if (!t.dwmapi) {
    t.dwmapi = LoadLibraryA("dwmapi.dll");
    Find(t.dwmapi, t.DwmEnableComposition, "DwmEnableComposition");
  }
  if (!t.user32) {
    t.user32 = LoadLibraryA("User32.dll");
    Find(t.user32, t.WINNLSEnableIME, "WINNLSEnableIME");
  }
  // The log writes once the multimedia timer is there.
  LogTimeSource = t.timeGetTime ? MultimediaMilliseconds : nullptr;
  // Returns 0 whatever loaded; success is judged by the slots.
  return 0;
}

namespace {

// Frees one library and clears its module handle and every function slot that follows it.
template <typename First, typename Last>
void Release(HMODULE& module, First& first, Last& last) {
  // FreeLibrary is called only on a handle that was actually loaded.
  if (module) FreeLibrary(module);
  module = nullptr;
  char* begin = reinterpret_cast<char*>(&first);
  // The range runs from first's address to the end of last, so it relies on the slots lying
  // contiguously in PlatformApiTable between them. For example, winmm's range covers all nine
  // slots, timeSetEvent through mciSendCommandA.
  char* end = reinterpret_cast<char*>(&last) + sizeof last;
  memset(begin, 0, static_cast<size_t>(end - begin));
}

}  // namespace

int ReleasePlatformApis() {
  PlatformApiTable& t = PlatformApis;
  // Cleared first, so the log stops calling timeGetTime before winmm is freed.
  LogTimeSource = nullptr;
  // A library with one slot passes it as both ends of the range.
  Release(t.dwmapi, t.DwmEnableComposition, t.DwmEnableComposition);
  Release(t.user32, t.WINNLSEnableIME, t.WINNLSEnableIME);
  Release(t.imm32, t.ImmGetContext, t.ImmSetCompositionStringA);
  Release(t.winmm, t.timeSetEvent, t.mciSendCommandA);
  Release(t.ole32, t.CoCreateInstance, t.CoUninitialize);
  Release(t.comctl32, t.InitCommonControls, t.InitCommonControls);
  return 0;
}

}  // namespace LmLib
