// One pass of message processing: the window's messages in rounds of at most five, the wait
// while the window is inactive, then the per-frame services.
#include "file/main_thread_calls.h"
#include "graphics/draw_target.h"
#include "input/input.h"
#include "sound/sound.h"
#include "base/clock.h"
#include "base/lifecycle.h"
#include "base/system_facts.h"
#include "window/char_input_hooks.h"
#include "window/window.h"

namespace LmLib {

namespace {

bool MustWaitInactive() {
  return (!WindowState.WindowActive || WindowState.WindowMinimised) && !RunWhenInactive;
}

void ClipCursorOnceEntered() {
  if (!ClipCursorToWindow || WindowState.CursorClipped || !WindowState.WindowActive ||
      WindowState.WindowMinimised || !WindowModeFlag)
    return;
  POINT cursor;
  if (!GetCursorPos(&cursor)) return;
  const RECT& area = WindowState.ClientArea;
  if (cursor.x > area.left && cursor.y > area.top && cursor.x <= area.right &&
      cursor.y <= area.bottom) {
    ClipCursor(&area);
    WindowState.CursorClipped = 1;
  }
}

// Any message of the thread first, then thread messages, then those of the main window.
bool TakeMessage(MSG* message) {
  if (PeekMessageA(message, nullptr, 0, 0, PM_NOREMOVE) &&
      PeekMessageA(message, nullptr, 0, 0, PM_REMOVE))
    return true;
  if (PeekMessageA(message, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE)) return true;
  return PeekMessageA(message, WindowState.MainWindow, 0, 0, PM_REMOVE) != 0;
}

void PumpDialogAndExtraWindows() {
  MSG message;
  if (ModelessDialog != nullptr && IsWindow(ModelessDialog)) {
    while (PeekMessageA(&message, ModelessDialog, 0, 0, PM_REMOVE))
      IsDialogMessageA(ModelessDialog, &message);
  }
  for (int i = 0; i < ExtraPumpedWindowCount && i < 8; ++i) {
    HWND window = ExtraPumpedWindows[i];
    if (window == nullptr) continue;
    while (PeekMessageA(&message, window, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
}

void RepaintWhileInactive() {
  Sleep(1);
  if (!WindowState.RepaintPending) return;
  const int now = ClockMilliseconds();
  if (((now - WindowState.RepaintTime) & 0x7FFFFFFF) <= 64) return;
  if (InactivePicture == nullptr) RefreshFrontScreen();
  WindowState.RepaintTime = now;
  WindowState.RepaintPending = 0;
}

void IdleServicesWhileInactive() {
  // Networking is not part of this library, so there are no network messages to process.
  // Without a stream thread (one processor) the streams are fed here.
  SoundFrameServices();
  RunMainThreadCalls();
  Sleep(24);
}

void RunMessageLoop(bool mainThread) {
  int counter = 0;
  int passedOnce = 0;
  bool waitNoted = false;
  for (;;) {
    const bool mayLeave = WindowState.ClosePosted || WindowState.Activations.count > 0 ||
                          RunWhenInactive ||
                          (WindowState.WindowActive && !WindowState.WindowMinimised);
    if (mayLeave && (passedOnce || QuitRequested)) return;
    const bool waiting = MustWaitInactive();
    if (!waitNoted && waiting) {
      WindowState.InactiveWaitStart = ClockMilliseconds();
      waitNoted = true;
    }
    passedOnce = 1;
    if (waiting) RepaintWhileInactive();

    MSG message;
    bool took;
    do {
      took = TakeMessage(&message);
      if (took) {
        if (ModelessDialog != nullptr && IsDialogMessageA(ModelessDialog, &message)) {
          passedOnce = 0;
        } else {
          if (message.message == WM_ACTIVATEAPP && WindowModeFlag)
            WindowState.WindowActive = LOWORD(message.wParam);
          if (QuitRequested) return;
          if (message.message == WM_QUIT) RaiseQuit();
          if (AcceleratorTable == nullptr ||
              !TranslateAcceleratorA(WindowState.MainWindow, AcceleratorTable, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
          }
          if (++counter == 5) {
            counter = 0;
            passedOnce = 1;
            took = false;
          } else {
            passedOnce = 0;
          }
        }
      }
      PumpDialogAndExtraWindows();
    } while (took);

    if (MustWaitInactive()) IdleServicesWhileInactive();
    if (QuitRequested || !mainThread) return;
  }
}

void SwitchModeIfRequested(bool mainThread) {
  if (!WindowState.ModeSwitchRequested || !ModeSwitchByUser || !mainThread) return;
  WindowState.ModeSwitchRequested = 0;
  ChangeWindowMode(WindowModeFlag ? 0 : 1);
  if (ModeSwitchCallback != nullptr) ModeSwitchCallback(ModeSwitchUserData);
}

// Full-screen with a menu: the menu shows while the cursor is near the top edge.
void AutoShowMenu() {
  if (!MenuEnabled || MenuHandle == nullptr || WindowModeFlag || MenuAlwaysShown) return;
  POINT cursor;
  if (!GetCursorPos(&cursor)) return;
  const bool nearTop = cursor.y >= 0 && cursor.y < 8;
  if (nearTop && !WindowState.MenuShown && WindowState.MenuAutoShowCount < 5) {
    SetMenu(WindowState.MainWindow, MenuHandle);
    DrawMenuBar(WindowState.MainWindow);
    WindowState.MenuShown = 1;
    WindowState.MenuAutoShowCount++;
  } else if (!nearTop && WindowState.MenuShown) {
    SetMenu(WindowState.MainWindow, nullptr);
    WindowState.MenuShown = 0;
  }
}

void DrainActivationQueue() {
  ActivationEntry entry;
  while (ActivationQueuePop(&WindowState.Activations, &entry))
    HandleActivation(static_cast<WPARAM>(entry.wParam), entry.fromActivateApp);
}

void RunFrameServices() {
  SoundFrameServices();
  if (!QuitRequested) RunMainThreadCalls();
  // Seam for sound (sound/): the music play-state check.
  RefreshKeyboardState(0);
  ProcessPadVibration();
  // Networking is not part of this library: no network messages.
  WindowState.InCharInput = 1;
  if (CharInputHooks.ProcessKeyInput != nullptr) CharInputHooks.ProcessKeyInput();
  WindowState.InCharInput = 0;
}

}  // namespace

int PumpMessagesBody() {
  if (WindowState.InCharInput) return 0;
  // The pump is re-entered from inside (a screen-mode change processes messages): the outer
  // call is still pumping when the inner one ends.
  const int outerPump = WindowState.InPump;
  WindowState.InPump = 1;
  ClipCursorOnceEntered();
  if (!WindowlessMode) {
    if (WindowState.MainWindow == nullptr) {
      WindowState.InPump = outerPump;
      return QuitRequested ? -1 : 0;
    }
    if (!ExternalWindow) {
      const bool mainThread = GetCurrentThreadId() == WindowState.MainThreadId;
      SwitchModeIfRequested(mainThread);
      RunMessageLoop(mainThread);
      if (mainThread && !MenuAlwaysShown) AutoShowMenu();
    }
    if (!WindowState.ClosePosted) DrainActivationQueue();
  }
  RunFrameServices();
  WindowState.InPump = outerPump;
  return QuitRequested ? -1 : 0;
}

int PumpMessages() {
  LockLibrary();
  const int result = PumpMessagesBody();
  UnlockLibrary();
  return result;
}

}  // namespace LmLib
