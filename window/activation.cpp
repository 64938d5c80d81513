// Gaining and losing activation: what the library pauses, resumes and gives back.
#include "core/log.h"
#include "graphics/device/device_state.h"
#include "graphics/device_start.h"
#include "graphics/draw_target.h"
#include "graphics/movie_hooks.h"
#include "input/input.h"
#include "sound/sound.h"
#include "base/lifecycle.h"
#include "base/system_facts.h"
#include "window/char_input_hooks.h"
#include "window/window.h"
#include "window/window_messages.h"

namespace LmLib {

namespace {

// What deactivation paused plays on again.
void ResumeAfterInactive() {
  if (MovieHooks.resumeAll) MovieHooks.resumeAll();
  PauseAllSounds(0);
  PauseSoftPlayers(0);
}

void BecomeActive() {
  if (CharInputHooks.noteReactivation != nullptr) CharInputHooks.noteReactivation();
  if (WindowModeFlag) {
    // A window-mode program paused its movies when it lost activation: restoring the device is
    // not all, they must play on too (unless nothing was paused because it runs inactive).
    if (DeviceState.device != nullptr) RestoreLostDevice();
    if (!RunWhenInactive) ResumeAfterInactive();
  } else if (LibraryInitialised) {
    RestoreScreen();
    WindowState.minimisedFullScreen = 0;
    ResumeAfterInactive();
  } else if (!RunWhenInactive) {
    ResumeAfterInactive();
  }
  ReacquireDevices();
}

// Whether the display is in the mode the desktop is set to (nothing to restore then). Under
// Wine every display-settings change keeps a few handles for good, so an unneeded one is not
// made on each deactivation.
bool DisplayInDesktopMode() {
  DEVMODEA now = {}, desktop = {};
  now.dmSize = desktop.dmSize = sizeof(DEVMODEA);
  if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &now) ||
      !EnumDisplaySettingsA(nullptr, ENUM_REGISTRY_SETTINGS, &desktop))
    return false;
  return now.dmPelsWidth == desktop.dmPelsWidth && now.dmPelsHeight == desktop.dmPelsHeight &&
         now.dmBitsPerPel == desktop.dmBitsPerPel &&
         now.dmDisplayFrequency == desktop.dmDisplayFrequency;
}

// −1 when the program is being closed because it cannot come back.
int BecomeInactive() {
  if (WindowModeFlag) {
    if (MovieHooks.pauseAll) MovieHooks.pauseAll();
  } else {
    ReleaseScreen();
    if (SystemFacts.systemCode > 0x107 || !Direct3DActive) {
      if (!DisplayInDesktopMode()) ChangeDisplaySettingsA(nullptr, 0);
      ShowWindow(WindowState.mainWindow, SW_MINIMIZE);
    }
    if (DeviceState.compositionDisabledByUs) SetCompositionEnabled(1);
    // A graphics restore function always exists (RestoreAllGraphics, or the application's own
    // GraphicsRestoreCallback), so the program is never closed here for the lack of one.
    if (MovieHooks.pauseAll) MovieHooks.pauseAll();
    PauseAllSounds(1);
    PauseSoftPlayers(1);
    WindowState.minimisedFullScreen = 1;
  }
  if (WindowState.cursorClipped) {
    ClipCursor(nullptr);
    WindowState.cursorClipped = 0;
  }
  if (InactivePicture != nullptr && WindowState.mainWindow != nullptr) {
    HDC dc = GetDC(WindowState.mainWindow);
    if (dc != nullptr) {
      PaintInactivePicture(WindowState.mainWindow, dc);
      ReleaseDC(WindowState.mainWindow, dc);
    }
  }
  return 0;
}

}  // namespace

int HandleActivation(WPARAM wParam, int fromActivateApp) {
  // The high word of WM_ACTIVATE carries the minimised flag: such an activation is none.
  const int active = ActivationIsActive(wParam);
  if (WindowState.creatingWindow) {
    WindowState.windowActive = active;
    return 0;
  }
  // Restoring the device restarts the input devices, which pumps messages: a change arriving
  // then waits for this one to end. Handled inside it, it would release or rebuild the device
  // in the middle of the rebuild and restart the input devices under the input start-up.
  if (WindowState.handlingActivation) {
    ActivationQueuePush(&WindowState.activations, wParam, fromActivateApp);
    return 0;
  }
  if (active == WindowState.windowActive) return 0;
  WindowState.windowActive = active;
  WindowState.handlingActivation = 1;
  int result = 0;
  if (active) {
    BecomeActive();
  } else {
    result = BecomeInactive();
  }
  if (result == 0) {
    RefreshEffectState();
    if (!fromActivateApp && ActivationCallback != nullptr)
      ActivationCallback(active, ActivationUserData);
    SetSystemKeyHooks(active);
  }
  WindowState.handlingActivation = 0;
  return result;
}

}  // namespace LmLib
