#pragma once
// Process-wide lifecycle flags and start-up switches, the library lock and the fatal exit.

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

// Raises QuitRequested together with DrawingStopped (they always go up together).
void RaiseQuit();

int InitLibrary();
int EndLibrary();
void LockLibrary();
void UnlockLibrary();

[[noreturn]] void FatalError(const char* text);
[[noreturn]] void FatalErrorFormat(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace LmLib
