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

void* MainWindow() { return HostSystem.MainWindow; }
void ResizeMainWindow() { HostSystem.WindowResizes++; }
int ProcessMessages() {
  HostSystem.MessagePasses++;
  return 0;
}
void WaitWhileInactive() { HostPresent.InactiveWaits++; }
int WindowActive() { return HostPresent.WindowActive; }
int WindowMinimised() { return HostPresent.WindowMinimised; }
int LayeredWindow() { return HostPresent.LayeredWindow; }
int RunWhenInactive() { return HostPresent.RunWhenInactive; }
void ScaleRates(double* x, double* y) {
  *x = HostPresent.ScaleX;
  *y = HostPresent.ScaleY;
}
void ArmFrontTimer() {
  HostPresent.TimerArmed = 1;
  HostPresent.TimerArms++;
}
void KillFrontTimer() { HostPresent.TimerArmed = 0; }
int PresentSoftwareScreen(const void*, int rowPixels, int, int, int, uint32_t, uint32_t, uint32_t,
                          int, int, int destWidth, int destHeight) {
  HostPresent.SoftwarePresents++;
  HostPresent.LastSoftwareRowPixels = rowPixels;
  HostPresent.LastSoftwareDestWidth = destWidth;
  HostPresent.LastSoftwareDestHeight = destHeight;
  return 0;
}

}  // namespace

void InstallWindowAnswers() {
  HostSystem = HostSystemRecord{reinterpret_cast<void*>(0x1000), 0, 0};
  HostPresent = HostPresentRecord{1, 0, 0, 0, 1.0, 1.0, 0, 0, 0, 0, 0, 0, 0};
  LmLib::WindowHooks = LmLib::WindowHooksRecord{};
  LmLib::WindowHooks.MainWindow = MainWindow;
  LmLib::WindowHooks.DrawWindow = MainWindow;
  LmLib::WindowHooks.ResizeMainWindow = ResizeMainWindow;
  LmLib::WindowHooks.ProcessMessages = ProcessMessages;
  LmLib::WindowHooks.WaitWhileInactive = WaitWhileInactive;
  LmLib::WindowHooks.WindowActive = WindowActive;
  LmLib::WindowHooks.WindowMinimised = WindowMinimised;
  LmLib::WindowHooks.LayeredWindow = LayeredWindow;
  LmLib::WindowHooks.RunWhenInactive = RunWhenInactive;
  LmLib::WindowHooks.ScaleRates = ScaleRates;
  LmLib::WindowHooks.ArmFrontTimer = ArmFrontTimer;
  LmLib::WindowHooks.KillFrontTimer = KillFrontTimer;
  LmLib::WindowHooks.PresentSoftwareScreen = PresentSoftwareScreen;
}

#endif

}  // namespace lmtest
