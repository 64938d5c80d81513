// The window procedure of the library's class: the messages the library reacts to.
#include <windows.h>

#include "core/log.h"
#include "file/async_loader.h"
#include "graphics/device/device_state.h"
#include "graphics/draw_target.h"
#include "input/input.h"
#include "sound/sound.h"
#include "window/char_input_hooks.h"
#include "window/key_characters.h"
#include "base/lifecycle.h"
#include "base/system_facts.h"
#include "window/window.h"
#include "window/window_messages.h"
#include "window/window_sizing.h"

namespace LmLib {

namespace {

// A program posts this message to the library's window to raise (wParam 1) or clear the F10 flag.
constexpr UINT kF10FlagMessage = WM_USER + 111;
// WM_USER is 0x400, so the number is 1024 + 111.
static_assert(kF10FlagMessage == 1135, "programs post the message by its number");

// OnMoving uses the rectangle kept here to hold a full-screen window in place.
void RecordWindowRect(HWND window) { GetWindowRect(window, &WindowState.windowRect); }

// Posts WM_QUIT unless NoQuitMessage is set, and raises the quit state either way; it always
// returns 0.
LRESULT OnDestroy() {
  LogAdd("ウインドウが破棄されようとしています\n");
  WindowState.windowDestroyed = 1;
  if (!NoQuitMessage) PostQuitMessage(0);
  RaiseQuit();
  LogAdd("ソフトを終了する準備が整いました\n");
  return 0;
}

LRESULT OnClose(HWND window) {
  LogAdd("ウインドウを閉じようとしています\n");
  // KeepWindowOnClose keeps the window open except when LibraryEnding is 1. LibraryEnding becomes
  // 4 only when it was 0. Answering here keeps DefWindowProc from destroying the window.
  if (!KeepWindowOnClose || LibraryEnding == 1) DestroyWindow(window);
  if (LibraryEnding == 0) LibraryEnding = 4;
  return 0;
}

void OnMove(HWND window) {
  RecordWindowRect(window);
  if (WindowModeFlag && !WindowState.modeChangeInProgress) {
    ComputeClientArea();
    // With the front screen as draw target, it is selected again after the client area has been
    // recomputed.
    if (ScreenState.drawTarget == kFrontScreen) SetDrawTarget(kFrontScreen);
  }
}

void OnMoving(HWND window, LPARAM lParam) {
  RecordWindowRect(window);
  // In full-screen the proposed rectangle is replaced by the recorded one, so the window cannot be
  // dragged.
  if (!WindowModeFlag) *reinterpret_cast<RECT*>(lParam) = WindowState.windowRect;
}

void OnSize(HWND window, WPARAM wParam) {
  RecordWindowRect(window);
  WindowState.windowMinimised = wParam == SIZE_MINIMIZED ? 1 : 0;
  // Maximising in window mode only raises a switch request, and only when the user may switch and
  // no mode change or window creation is under way.
  if (wParam == SIZE_MAXIMIZED) {
    if (ModeSwitchByUser && !WindowState.modeChangeInProgress && !WindowState.creatingWindow &&
        WindowModeFlag)
      WindowState.modeSwitchRequested = 1;
  } else if (wParam != SIZE_MINIMIZED && !WindowState.creatingWindow) {
    // A minimised window keeps the size it will be restored to; a window being created is
    // fitted by the start-up once it exists.
    FitWindowToClient();
  }
}

LRESULT OnSizing(HWND window, WPARAM wParam, LPARAM lParam) {
  if (!WindowModeFlag || ExternalWindow) return TRUE;
  RECT windowRect, client;
  GetWindowRect(window, &windowRect);
  GetClientRect(window, &client);
  RECT* proposed = reinterpret_cast<RECT*>(lParam);
  SizingInput in;
  in.edge = static_cast<int>(wParam);
  in.proposed = SizingRect{proposed->left, proposed->top, proposed->right, proposed->bottom};
  in.frameWidth = (windowRect.right - windowRect.left) - (client.right - client.left);
  in.frameHeight = (windowRect.bottom - windowRect.top) - (client.bottom - client.top);
  in.desktopWidth = SystemFacts.desktopWidth;
  in.desktopHeight = SystemFacts.desktopHeight;
  ReadDrawingSize(&WindowState.drawWidth, &WindowState.drawHeight);
  in.drawWidth = WindowState.drawWidth;
  in.drawHeight = WindowState.drawHeight;
  // Aspect is kept only when the size is neither free nor set. The returned rates replace
  // ScaleRateX and ScaleRateY, so later mouse positions and fits follow the new size.
  in.keepAspect = !FreeWindowSize && !WindowSizeSet;
  in.scaleRateX = ScaleRateX;
  in.scaleRateY = ScaleRateY;
  const SizingResult out = ApplySizingRule(in);
  *proposed = RECT{out.rect.left, out.rect.top, out.rect.right, out.rect.bottom};
  ScaleRateX = out.scaleRateX;
  ScaleRateY = out.scaleRateY;
  return TRUE;
}

void OnActivate(UINT message, WPARAM wParam) {
  if (QuitRequested || WindowState.closePosted) return;
  // Nothing may be loading while the device is given back or restored.
  WaitForPendingLoads();
  const int fromActivateApp = message == WM_ACTIVATEAPP ? 1 : 0;
  // Inside the message pump or another activation, the change is queued. It is handled at once if
  // the window is being created or the queue refuses it with a non-zero result.
  if ((WindowState.inPump || WindowState.handlingActivation) && !WindowState.creatingWindow &&
      ActivationQueuePush(&WindowState.activations, wParam, fromActivateApp) == 0)
    return;
  HandleActivation(wParam, fromActivateApp);
}

bool DeviceRunning() { return Direct3DActive && DeviceState.device != nullptr; }

// The cast sign-extends the y word, so a cursor above the primary screen gives a negative value.
int CursorYOf(LPARAM lParam) { return static_cast<short>(HIWORD(lParam)); }

// Full-screen with a menu: the caption and menu hit-test codes show it, other codes hide it.
void OnSetCursorMenu(HWND window, int hitTest) {
  if (WindowModeFlag || !DeviceRunning() || !MenuEnabled || MenuHandle == nullptr) return;
  if (hitTest == HTCAPTION || hitTest == HTMENU) {
    // The menu is shown automatically at most five times per stay in full-screen. Hit code 0
    // leaves a shown menu as it is.
    if (WindowState.menuShown || WindowState.menuAutoShowCount >= 5) return;
    SetMenu(window, MenuHandle);
    DrawMenuBar(window);
    WindowState.menuShown = 1;
    WindowState.menuAutoShowCount++;
    SetMouseVisible(-1);
  } else if (hitTest != 0 && WindowState.menuShown) {
    SetMenu(window, nullptr);
    WindowState.menuShown = 0;
  }
}

void HideCursorIfHidden() {
  if (WindowState.cursorVisible) return;
  SetCursor(nullptr);
  // ShowCursor returns the display count after decrementing. The loop calls it until the count is
  // negative, at most 64 times, however often the cursor was shown before.
  for (int i = 0; i < 64 && ShowCursor(FALSE) >= 0; ++i) {}
}

void LogClick(int button) {
  // Clicks beyond kClickLogSize are dropped. Button codes are 1, 2 and 4, and the position is in
  // drawing coordinates.
  if (WindowState.clickCount >= kClickLogSize) return;
  ClickRecord& click = WindowState.clicks[WindowState.clickCount++];
  click.button = button;
  QueryMousePosition(&click.x, &click.y);
}

// The raw rotation is summed: a fast turn arrives as one message of several notches, and a
// fine-grained wheel sends fractions of one. The reader hands out whole notches.
void CountWheel(int* total, WPARAM wParam) { *total += static_cast<short>(HIWORD(wParam)); }

LRESULT OnSysCommand(WPARAM wParam, bool* handled) {
  // The system uses the low four bits of the command, so they are masked off before comparing.
  const WPARAM command = wParam & 0xFFF0;
  *handled = true;
  if (command == SC_KEYMENU && SystemKeyMenuOff) return 0;
  // Answering 1 keeps DefWindowProc from starting the screen saver or powering the monitor down.
  // With SystemKeyMenuOff, SC_KEYMENU is swallowed as well.
  if (command == SC_SCREENSAVE || command == SC_MONITORPOWER) return 1;
  *handled = false;
  return 0;
}

void OnCommand(WPARAM wParam) {
  // No tool bar is built, so every command is a menu command.
  if (!MenuEnabled) return;
  // MenuCallback gets the raw wParam. NamedMenuCallback gets the item text, up to 255 characters,
  // which stays empty if the lookup finds nothing.
  if (MenuCallback != nullptr) MenuCallback(wParam);
  const int id = LOWORD(wParam);
  if (NamedMenuCallback != nullptr && MenuHandle != nullptr) {
    char text[256] = {};
    GetMenuStringA(MenuHandle, static_cast<UINT>(id), text, sizeof text, MF_BYCOMMAND);
    NamedMenuCallback(text, id);
  }
  // Each id is recorded once, and none beyond kSelectedMenuMax.
  for (int i = 0; i < WindowState.selectedMenuCount; ++i)
    if (WindowState.selectedMenuIds[i] == id) return;
  if (WindowState.selectedMenuCount < kSelectedMenuMax)
    WindowState.selectedMenuIds[WindowState.selectedMenuCount++] = id;
}

// Returns true when the message is answered here; *result is then the procedure's result.
bool HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  bool handled = false;
  switch (message) {
    case WM_CREATE:
      // regionApplied is set only when SetWindowRgn succeeds.
      if (WindowRegion != nullptr && SetWindowRgn(window, WindowRegion, FALSE))
        WindowState.regionApplied = 1;
      ApplyDroppedFileAcceptance(window);
      break;
    case WM_DESTROY:
      if (!ExternalWindow) OnDestroy();
      break;
    case WM_CLOSE:
      if (ExternalWindow) break;
      *result = OnClose(window);
      return true;
    case WM_MOVE: OnMove(window); break;
    case WM_MOVING: OnMoving(window, lParam); break;
    case WM_SIZE: OnSize(window, wParam); break;
    // OnSizing always returns TRUE, telling the system the rectangle may have been changed.
    case WM_SIZING: *result = OnSizing(window, wParam, lParam); return true;
    case WM_PAINT: *result = OnPaint(window); return true;
    case WM_ACTIVATE: OnActivate(message, wParam); break;
    case WM_ACTIVATEAPP:
      if (wParam == 0) OnActivate(message, wParam);
      break;
    case WM_SETCURSOR:
      OnSetCursorMenu(window, LOWORD(lParam));
      HideCursorIfHidden();
      break;
    case WM_LBUTTONDOWN:
      LogClick(1);
      HideCursorIfHidden();
      break;
    case WM_RBUTTONDOWN:
      LogClick(2);
      HideCursorIfHidden();
      break;
    case WM_MBUTTONDOWN:
      LogClick(4);
      HideCursorIfHidden();
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: HideCursorIfHidden(); break;
    case WM_MOUSEWHEEL: CountWheel(&WindowState.wheelVertical, wParam); break;
    case WM_MOUSEHWHEEL: CountWheel(&WindowState.wheelHorizontal, wParam); break;
    case WM_DISPLAYCHANGE: OnDisplayChange(); break;
    case WM_NCHITTEST:
      // In full-screen with a running device, the top eight rows (y 0 to 7) report HTMENU.
      // WM_SETCURSOR then uses that code to show the menu.
      if (!WindowModeFlag && DeviceRunning() && CursorYOf(lParam) >= 0 && CursorYOf(lParam) <= 7) {
        *result = HTMENU;
        return true;
      }
      break;
    case WM_SYSKEYDOWN: NoteKeyPressed(static_cast<int>(wParam)); break;
    case WM_KEYDOWN:
      NoteKeyPressed(static_cast<int>(wParam));
      // Navigation keys become characters only while the buffer has room; code 0 means the key has
      // none.
      if (CharInputHooks.stockChar != nullptr && !CharInputHooks.bufferFull()) {
        const int code = NavigationKeyCharacter(static_cast<int>(wParam));
        if (code != 0) CharInputHooks.stockChar(code);
      }
      break;
    case WM_CHAR:
      if (CharInputHooks.stockChar != nullptr) {
        // Only the low byte is passed on, and -1 means nothing is stored.
        const int character = CharacterToStock(static_cast<int>(wParam & 0xFF));
        if (character != -1) CharInputHooks.stockChar(character);
      }
      break;
    case WM_SYSCHAR:
      // Alt+Enter arrives as system character 13 and requests a mode switch when the user may
      // switch.
      if (wParam == 13 && ModeSwitchByUser) {
        WindowState.modeSwitchRequested = 1;
        *result = 0;
        return true;
      }
      break;
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_SETCONTEXT:
    case WM_IME_NOTIFY:
      // Without an IME hook these messages go on to the default procedure.
      if (CharInputHooks.imeMessage == nullptr) break;
      *result = CharInputHooks.imeMessage(window, message, wParam, lParam);
      return true;
    case WM_COMMAND: OnCommand(wParam); break;
    case WM_SYSCOMMAND: *result = OnSysCommand(wParam, &handled); return handled;
    case WM_DROPFILES: OnDropFiles(reinterpret_cast<HANDLE>(wParam)); break;
    case 953:  // MM_MCINOTIFY: the MIDI sequencer reached the end of the piece (or was stopped)
      MidiNotify(wParam, lParam);
      break;
    case kF10FlagMessage: SetF10Flag(wParam == 1 ? 1 : 0); break;
    default: break;
  }
  return false;
}

}  // namespace

LRESULT CALLBACK MainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages sent while CreateWindowEx runs already need the handle.
  if (WindowState.creatingWindow && WindowState.mainWindow == nullptr)
    WindowState.mainWindow = window;
  LRESULT previous = 0;
  // An external window's previous procedure sees every message first. Its result is returned when
  // the library does not answer.
  if (ExternalWindow && WindowState.externalPreviousProc != nullptr)
    previous = CallWindowProcA(WindowState.externalPreviousProc, window, message, wParam, lParam);
  // A hook that sets its handled flag takes the message alone, and the library's handling is
  // skipped.
  if (MessageHook != nullptr) {
    int hookHandled = 0;
    const LRESULT hookResult = MessageHook(window, message, wParam, lParam, &hookHandled);
    if (hookHandled) return hookResult;
  }
  LRESULT result = 0;
  // procedureDepth counts nested calls while HandleMessage runs.
  ++WindowState.procedureDepth;
  const bool handled = HandleMessage(window, message, wParam, lParam, &result);
  --WindowState.procedureDepth;
  if (handled) return result;
  if (ExternalWindow) return previous;
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace LmLib
