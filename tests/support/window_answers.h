#pragma once
// The window's answers to the graphics code (base/window_hooks.h) in a test. The Windows build
// installs the real window's answers (the test sets WindowState itself); the host build, which
// has no window, installs stand-ins that answer from HostSystem and HostPresent and count what
// was asked of them.

namespace lmtest {

struct HostSystemRecord {
  void* mainWindow;
  int windowResizes;
  int messagePasses;
};

struct HostPresentRecord {
  int windowActive;
  int windowMinimised;
  int layeredWindow;
  int runWhenInactive;
  double scaleX, scaleY;
  int timerArmed;
  int timerArms;
  int inactiveWaits;
  int softwarePresents;
  int lastSoftwareRowPixels, lastSoftwareDestWidth, lastSoftwareDestHeight;
};

// Host build only: the stand-in window's state (reset by InstallWindowAnswers).
extern HostSystemRecord HostSystem;
extern HostPresentRecord HostPresent;

// Fills LmLib::WindowHooks for a test (see above) and resets the stand-in's state.
void InstallWindowAnswers();

}  // namespace lmtest
