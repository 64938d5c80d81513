// The host build's stand-in for the window side of presentation.
#include "graphics/present_link.h"
#include "graphics/present_link_host.h"

namespace LmLib {

// The values follow the member order of HostPresentRecord: the window starts active and not
// minimised or layered, both scale rates are 1.0, and every counter and last-value field starts at
// 0, so a test sets only the facts it needs.
HostPresentRecord HostPresent = {0, 0, 0, 1, 0, 0, 0, 1.0, 1.0, 0, 0, 0, 0, 0, 0, 0};

int PresentLibraryEnding() { return HostPresent.LibraryEnding; }
int PresentDrawingStopped() { return HostPresent.DrawingStopped; }
int PresentNoGraphicsMode() { return HostPresent.NoGraphicsMode; }
// Counts the calls instead of blocking, so a test can see that a state change would have waited.
void PresentWaitWhileInactive() { HostPresent.InactiveWaits++; }
int PresentWindowActive() { return HostPresent.WindowActive; }
int PresentWindowMinimised() { return HostPresent.WindowMinimised; }
int PresentLayeredWindow() { return HostPresent.LayeredWindow; }
int PresentRunWhenInactive() { return HostPresent.RunWhenInactive; }
void PresentScaleRates(double* x, double* y) {
  *x = HostPresent.ScaleX;
  *y = HostPresent.ScaleY;
}
// Sets the armed flag and counts each arming; PresentKillFrontTimer clears the flag but keeps the
// count.
void PresentArmFrontTimer() {
  HostPresent.TimerArmed = 1;
  HostPresent.TimerArms++;
}
void PresentKillFrontTimer() { HostPresent.TimerArmed = 0; }
// Keeps only the row width and the destination size of the latest call and counts it; the pixels
// are never read.
int PresentSoftwareScreen(const void*, int rowPixels, int, int, int, uint32_t, uint32_t, uint32_t,
                          int, int, int destWidth, int destHeight) {
  HostPresent.SoftwarePresents++;
  HostPresent.LastSoftwareRowPixels = rowPixels;
  HostPresent.LastSoftwareDestWidth = destWidth;
  HostPresent.LastSoftwareDestHeight = destHeight;
  return 0;
}

}  // namespace LmLib
