// One pass of message processing: the window's messages in rounds of at most five, the wait
// while the window is inactive, then the per-frame services.
#include "file/main_thread_calls.h"
#include "core/log_lines.h"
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
  return (!WindowState.windowActive || WindowState.windowMinimised) && !RunWhenInactive;
}

void ClipCursorOnceEntered() {
  if (!ClipCursorToWindow || WindowState.cursorClipped || !WindowState.windowActive ||
      WindowState.windowMinimised || !WindowModeFlag)
    return;
  POINT cursor;
  if (!GetCursorPos(&cursor)) return;
  const RECT& area = WindowState.clientArea;
  if (cursor.x > area.left && cursor.y > area.top && cursor.x <= area.right &&
      cursor.y <= area.bottom) {
    ClipCursor(&area);
    WindowState.cursorClipped = 1;
  }
}

// Any message of the thread first, then thread messages, then those of the main window.
bool TakeMessage(MSG* message) {
  if (PeekMessageA(message, nullptr, 0, 0, PM_NOREMOVE) &&
      PeekMessageA(message, nullptr, 0, 0, PM_REMOVE))
    return true;
  if (PeekMessageA(message, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE)) return true;
  return PeekMessageA(message, WindowState.mainWindow, 0, 0, PM_REMOVE) != 0;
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
  if (!WindowState.repaintPending) return;
  const int now = ClockMilliseconds();
  if (((now - WindowState.repaintTime) & 0x7FFFFFFF) <= 64) return;
  if (InactivePicture == nullptr) RefreshFrontScreen();
  WindowState.repaintTime = now;
  WindowState.repaintPending = 0;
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
    const bool mayLeave = WindowState.closePosted || WindowState.activations.count > 0 ||
                          RunWhenInactive ||
                          (WindowState.windowActive && !WindowState.windowMinimised);
    if (mayLeave && (passedOnce || QuitRequested)) return;
    const bool waiting = MustWaitInactive();
    if (!waitNoted && waiting) {
      WindowState.inactiveWaitStart = ClockMilliseconds();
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
            WindowState.windowActive = LOWORD(message.wParam);
          if (QuitRequested) return;
          if (message.message == WM_QUIT) RaiseQuit();
          if (AcceleratorTable == nullptr ||
              !TranslateAcceleratorA(WindowState.mainWindow, AcceleratorTable, &message)) {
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
  if (!WindowState.modeSwitchRequested || !ModeSwitchByUser || !mainThread) return;
  WindowState.modeSwitchRequested = 0;
  ChangeWindowMode(WindowModeFlag ? 0 : 1);
  if (ModeSwitchCallback != nullptr) ModeSwitchCallback(ModeSwitchUserData);
}

// Full-screen with a menu: the menu shows while the cursor is near the top edge.
void AutoShowMenu() {
  if (!MenuEnabled || MenuHandle == nullptr || WindowModeFlag || MenuAlwaysShown) return;
  POINT cursor;
  if (!GetCursorPos(&cursor)) return;
  const bool nearTop = cursor.y >= 0 && cursor.y < 8;
  if (nearTop && !WindowState.menuShown && WindowState.menuAutoShowCount < 5) {
    SetMenu(WindowState.mainWindow, MenuHandle);
    DrawMenuBar(WindowState.mainWindow);
    WindowState.menuShown = 1;
    WindowState.menuAutoShowCount++;
  } else if (!nearTop && WindowState.menuShown) {
    SetMenu(WindowState.mainWindow, nullptr);
    WindowState.menuShown = 0;
  }
}

// A pump inside the handling of a change leaves the queue to the pump after it.
void DrainActivationQueue() {
  if (WindowState.handlingActivation) return;
  ActivationEntry entry;
  while (ActivationQueueTakeNet(&WindowState.activations, WindowState.windowActive, &entry))
    HandleActivation(static_cast<WPARAM>(entry.wParam), entry.fromActivateApp);
}

void RunFrameServices() {
  SoundFrameServices();
  if (!QuitRequested) RunMainThreadCalls();
  // Seam for sound (sound/): the music play-state check.
  RefreshKeyboardState(0);
  ProcessPadVibration();
  // Networking is not part of this library: no network messages.
  WindowState.inCharInput = 1;
  if (CharInputHooks.processKeyInput != nullptr) CharInputHooks.processKeyInput();
  WindowState.inCharInput = 0;
}

}  // namespace

int PumpMessagesBody() {
  if (WindowState.inCharInput) return 0;
  // The pump is re-entered from inside (a screen-mode change processes messages): the outer
  // call is still pumping when the inner one ends.
  const int outerPump = WindowState.inPump;
  WindowState.inPump = 1;
  ClipCursorOnceEntered();
  if (!WindowlessMode) {
    if (WindowState.mainWindow == nullptr) {
      WindowState.inPump = outerPump;
      return QuitRequested ? -1 : 0;
    }
    if (!ExternalWindow) {
      const bool mainThread = GetCurrentThreadId() == WindowState.mainThreadId;
      SwitchModeIfRequested(mainThread);
      RunMessageLoop(mainThread);
      if (mainThread && !MenuAlwaysShown) AutoShowMenu();
    }
    if (!WindowState.closePosted) DrainActivationQueue();
  }
  RunFrameServices();
  WindowState.inPump = outerPump;
  return QuitRequested ? -1 : 0;
}

int PumpMessages() {
  ClearLastError();
  LockLibrary();
  const int result = PumpMessagesBody();
  UnlockLibrary();
  return result;
}

}  // namespace LmLib
