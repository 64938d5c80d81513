// Gaining and losing activation: what the library pauses, resumes and gives back.
#include "core/log.h"
#include "graphics/device/device_state.h"
#include "graphics/device_start.h"
#include "graphics/draw_target.h"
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
  // Seam for movies (movie/): ResumeAllMovies(). Soft players are not part of this build.
  PauseAllSounds(0);
}

void BecomeActive() {
  if (CharInputHooks.NoteReactivation != nullptr) CharInputHooks.NoteReactivation();
  if (WindowModeFlag) {
    // A window-mode program paused its movies when it lost activation: restoring the device is
    // not all, they must play on too (unless nothing was paused because it runs inactive).
    if (DeviceState.Device != nullptr) RestoreLostDevice();
    if (!RunWhenInactive) ResumeAfterInactive();
  } else if (LibraryInitialised) {
    RestoreScreen();
    WindowState.MinimisedFullScreen = 0;
    ResumeAfterInactive();
  } else if (!RunWhenInactive) {
    ResumeAfterInactive();
  }
  ReacquireDevices();
}

// −1 when the program is being closed because it cannot come back.
int BecomeInactive() {
  if (WindowModeFlag) {
    // Seam for movies (movie/): PauseAllMovies().
  } else {
    ReleaseScreen();
    if (SystemFacts.systemCode > 0x107 || !Direct3DActive) {
      ChangeDisplaySettingsA(nullptr, 0);
      ShowWindow(WindowState.MainWindow, SW_MINIMIZE);
    }
    if (DeviceState.CompositionDisabledByUs) SetCompositionEnabled(1);
    // A graphics restore function always exists (RestoreAllGraphics, or the application's own
    // GraphicsRestoreCallback), so the program is never closed here for the lack of one.
    // Seam for movies (movie/): PauseAllMovies(). Soft players are not part of this build.
    PauseAllSounds(1);
    WindowState.MinimisedFullScreen = 1;
  }
  if (WindowState.CursorClipped) {
    ClipCursor(nullptr);
    WindowState.CursorClipped = 0;
  }
  if (InactivePicture != nullptr && WindowState.MainWindow != nullptr) {
    HDC dc = GetDC(WindowState.MainWindow);
    if (dc != nullptr) {
      PaintInactivePicture(WindowState.MainWindow, dc);
      ReleaseDC(WindowState.MainWindow, dc);
    }
  }
  return 0;
}

}  // namespace

int HandleActivation(WPARAM wParam, int fromActivateApp) {
  // The high word of WM_ACTIVATE carries the minimised flag: such an activation is none.
  const int active = wParam >= 1 && wParam <= 65535 ? 1 : 0;
  if (WindowState.CreatingWindow) {
    WindowState.WindowActive = active;
    return 0;
  }
  if (active == WindowState.WindowActive) return 0;
  WindowState.WindowActive = active;
  if (active) {
    BecomeActive();
  } else if (BecomeInactive() == -1) {
    return -1;
  }
  RefreshEffectState();
  if (!fromActivateApp && ActivationCallback != nullptr)
    ActivationCallback(active, ActivationUserData);
  // The system-key hooks need a hook library, which is not built: SystemKeyMenuOff only
  // swallows the keyboard menu activation (WM_SYSCOMMAND).
  return 0;
}

}  // namespace LmLib
