// Closing the main window at shut-down.
#include "core/log.h"
#include "file/async_loader.h"
#include "file/file_handle.h"
#include "base/clock.h"
#include "base/lifecycle.h"
#include "base/platform_apis.h"
#include "window/char_input_hooks.h"
#include "window/window.h"

namespace LmLib {

namespace {

// Only what start-up switched off is switched back, also after a start-up that failed before
// the window existed.
void RestoreScreenSaver() {
  if (!WindowState.screenSaverTurnedOff) return;
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, WindowState.screenSaverWasActive ? TRUE : FALSE,
                        nullptr, SPIF_SENDCHANGE);
  WindowState.screenSaverTurnedOff = 0;
}

void CloseOwnWindow() {
  PostCloseOnce();
  while (PumpMessagesBody() == 0 && !WindowState.windowDestroyed) {}
  UnregisterClassA(WindowClassName, WindowState.instance);
}

// What start-up began apart from the window itself; undone also when no window was made.
void EndWindowServices() {
  AsyncLoaderStop();
  FileHandlesEnd();
  AsyncLoaderEnd();
  LowerTimerResolution();
  if (WindowState.layeredBitmap != nullptr) {
    DeleteObject(WindowState.layeredBitmap);
    WindowState.layeredBitmap = nullptr;
  }
}

}  // namespace

int CloseMainWindow() {
  if (WindowState.mainWindow == nullptr && !WindowlessMode) {
    RestoreScreenSaver();
    EndWindowServices();
    return 0;
  }
  RestoreScreenSaver();
  if (WindowlessMode) {
    RaiseQuit();
  } else {
    HWND window = WindowState.mainWindow;
    if (PlatformApis.WINNLSEnableIME != nullptr) PlatformApis.WINNLSEnableIME(window, TRUE);
    SetMouseVisible(1);
    SetSystemKeyHooks(0);
    // A region applied to the window belongs to the window from then on; only one that never
    // reached it is ours to delete.
    if (WindowRegion != nullptr && !WindowState.regionApplied) DeleteObject(WindowRegion);
    WindowRegion = nullptr;
    if (MenuEnabled && MenuHandle != nullptr) {
      SetMenu(window, nullptr);
      DestroyMenu(MenuHandle);
      MenuHandle = nullptr;
    }
    if (ExternalWindow) {
      if (WindowState.externalPreviousProc != nullptr)
        SetWindowLongPtrA(window, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(WindowState.externalPreviousProc));
      RaiseQuit();
    } else {
      CloseOwnWindow();
    }
    if (CharInputHooks.resetKeyInput != nullptr) CharInputHooks.resetKeyInput();
    if (InactivePicture != nullptr) {
      DeleteObject(InactivePicture);
      InactivePicture = nullptr;
    }
    ClearDroppedFiles();
  }
  EndWindowServices();
  return 0;
}

}  // namespace LmLib
