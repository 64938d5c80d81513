#pragma once
// The window's answers to the graphics code (base/window_hooks.h) in a test. The Windows build
// installs the real window's answers (the test sets WindowState itself); the host build, which
// has no window, installs stand-ins that answer from HostSystem and HostPresent and count what
// was asked of them.

namespace lmtest {

struct HostSystemRecord {
  void* MainWindow;
  int WindowResizes;
  int MessagePasses;
};

struct HostPresentRecord {
  int WindowActive;
  int WindowMinimised;
  int LayeredWindow;
  int RunWhenInactive;
  double ScaleX, ScaleY;
  int TimerArmed;
  int TimerArms;
  int InactiveWaits;
  int SoftwarePresents;
  int LastSoftwareRowPixels, LastSoftwareDestWidth, LastSoftwareDestHeight;
};

// Host build only: the stand-in window's state (reset by InstallWindowAnswers).
extern HostSystemRecord HostSystem;
extern HostPresentRecord HostPresent;

// Fills LmLib::WindowHooks for a test (see above) and resets the stand-in's state.
void InstallWindowAnswers();

}  // namespace lmtest
