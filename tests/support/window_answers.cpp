/*
 * Gives the graphics code its window answers in a test: on Windows InstallWindowAnswers installs
 * the real window's hooks, and elsewhere it points LmLib::WindowHooks at local functions that
 * answer from HostSystem and HostPresent and count each call there. On the host build it resets
 * both records first, so counts start from zero for every test that calls it.
 */
#include "tests/support/window_answers.h"

#include <cstdint>

#include "base/window_hooks.h"
#if defined(LM_WIN32)
#include "window/window.h"
#endif

namespace lmtest {

HostSystemRecord HostSystem;
HostPresentRecord HostPresent;

#if defined(LM_WIN32)

void InstallWindowAnswers() { LmLib::InstallWindowHooks(); }

#else

namespace {

void* MainWindow() { return HostSystem.mainWindow; }
void ResizeMainWindow() { HostSystem.windowResizes++; }
int ProcessMessages() {
  HostSystem.messagePasses++;
  return 0;
}
void WaitWhileInactive() { HostPresent.inactiveWaits++; }
int WindowActive() { return HostPresent.windowActive; }
int WindowMinimised() { return HostPresent.windowMinimised; }
int LayeredWindow() { return HostPresent.layeredWindow; }
int RunWhenInactive() { return HostPresent.runWhenInactive; }
void ScaleRates(double* x, double* y) {
  *x = HostPresent.scaleX;
  *y = HostPresent.scaleY;
}
// timerArmed stays 1 until KillFrontTimer clears it, while timerArms counts every arming, repeated
// ones included.
void ArmFrontTimer() {
  HostPresent.timerArmed = 1;
  HostPresent.timerArms++;
}
void KillFrontTimer() { HostPresent.timerArmed = 0; }
// Only the row width and destination size are kept for the test to check; the pixels and other
// arguments are ignored, and it always reports success.
int PresentSoftwareScreen(const void*, int rowPixels, int, int, int, uint32_t, uint32_t, uint32_t,
                          int, int, int destWidth, int destHeight) {
  HostPresent.softwarePresents++;
  HostPresent.lastSoftwareRowPixels = rowPixels;
  HostPresent.lastSoftwareDestWidth = destWidth;
  HostPresent.lastSoftwareDestHeight = destHeight;
  return 0;
}

}  // namespace

void InstallWindowAnswers() {
  HostSystem = HostSystemRecord{reinterpret_cast<void*>(0x1000), 0, 0};
  // Starts active, not minimised, not layered, not running when inactive, with scale 1.0 on both
  // axes and every counter at zero.
  HostPresent = HostPresentRecord{1, 0, 0, 0, 1.0, 1.0, 0, 0, 0, 0, 0, 0, 0};
  // Clearing the whole record first leaves any hook not assigned below value-initialised.
  LmLib::WindowHooks = LmLib::WindowHooksRecord{};
  LmLib::WindowHooks.mainWindow = MainWindow;
  // Drawing goes to the same window the main-window hook reports.
  LmLib::WindowHooks.drawWindow = MainWindow;
  LmLib::WindowHooks.resizeMainWindow = ResizeMainWindow;
  LmLib::WindowHooks.processMessages = ProcessMessages;
  LmLib::WindowHooks.waitWhileInactive = WaitWhileInactive;
  LmLib::WindowHooks.windowActive = WindowActive;
  LmLib::WindowHooks.windowMinimised = WindowMinimised;
  LmLib::WindowHooks.layeredWindow = LayeredWindow;
  LmLib::WindowHooks.runWhenInactive = RunWhenInactive;
  LmLib::WindowHooks.scaleRates = ScaleRates;
  LmLib::WindowHooks.armFrontTimer = ArmFrontTimer;
  LmLib::WindowHooks.killFrontTimer = KillFrontTimer;
  LmLib::WindowHooks.presentSoftwareScreen = PresentSoftwareScreen;
}

#endif

}  // namespace lmtest
