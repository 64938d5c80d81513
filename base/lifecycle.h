#pragma once
// Process-wide lifecycle flags and start-up switches, the library lock and the fatal exit.
#include "LmLib.h"

namespace LmLib {

extern int LibraryInitialised;
extern int LibraryStarting;
extern int LibraryEnding;
extern int QuitRequested;
extern int DrawingStopped;
extern int PerformanceCounterAvailable;
extern char SavedCurrentDirectory[260];

// Start-up switches, read by InitLibrary.
extern int WindowlessMode;
extern int LateInputStartup;
extern int NoSoundMode;
extern int NoGraphicsMode;

// 1 window mode, 0 full screen: set before start-up (ChangeWindowMode) and by mode switches.
extern int WindowModeFlag;

// Raises QuitRequested together with DrawingStopped (they always go up together).
void RaiseQuit();

// The re-entrant library lock (base/library_lock.cpp, Windows build).
void LockLibrary();
void UnlockLibrary();

// What the lifecycle asks of the start-up sequence above it; system/ fills the slot when the
// library starts (InstallLifecycleHooks).
struct LifecycleHooksRecord {
  void (*shutDownForFatal)();  // undoes as much of start-up as it can before the process ends
};
extern LifecycleHooksRecord LifecycleHooks;

// Writes text to the log, shuts the library down as far as it can and ends the process.
[[noreturn]] void FatalError(const char* text);
[[noreturn]] void FatalErrorFormat(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace LmLib
