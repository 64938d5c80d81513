#pragma once
// Host build only: the window facts presentation reads, set by tests.

namespace LmLib {

struct HostPresentRecord {
  int LibraryEnding;
  int DrawingStopped;
  int NoGraphicsMode;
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
extern HostPresentRecord HostPresent;

}  // namespace LmLib
