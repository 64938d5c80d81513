// The lifecycle flags and start-up switches: one definition for both builds, so every floor
// above reads the same values the start-up sequence writes.
#include "base/lifecycle.h"
#include "core/log_lines.h"
#include "base/window_hooks.h"

namespace LmLib {

int LibraryInitialised = 0;
int LibraryStarting = 0;
int LibraryEnding = 0;
int QuitRequested = 0;
int DrawingStopped = 0;
int PerformanceCounterAvailable = 0;
char SavedCurrentDirectory[260];

int WindowlessMode = 0;
int LateInputStartup = 0;
int NoSoundMode = 0;
int NoGraphicsMode = 0;
int WindowModeFlag = 0;

LifecycleHooksRecord LifecycleHooks = {};
WindowHooksRecord WindowHooks = {};

namespace {

// The start-up switches are read once by InitLibrary; a running library refuses them.
int SetStartSwitch(int* setting, int flag) {
  if (LibraryInitialised || LibraryStarting) return -1;
  *setting = flag != 0;
  return 0;
}

}  // namespace

int SetWindowlessMode(int flag) {
  ClearLastError();
  return SetStartSwitch(&WindowlessMode, flag);
}
int SetLateInputStart(int flag) {
  ClearLastError();
  return SetStartSwitch(&LateInputStartup, flag);
}
int SetNoSoundMode(int flag) {
  ClearLastError();
  return SetStartSwitch(&NoSoundMode, flag);
}
int SetNoGraphicsMode(int flag) {
  ClearLastError();
  return SetStartSwitch(&NoGraphicsMode, flag);
}

void RaiseQuit() {
  QuitRequested = 1;
  DrawingStopped = 1;
}

}  // namespace LmLib
