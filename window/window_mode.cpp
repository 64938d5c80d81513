// Switching between window mode and full-screen mode, and fitting the window to the drawing.
#include "core/log.h"
#include "core/log_lines.h"
#include "core/number.h"
#include "graphics/graphics_settings.h"
#include "graphics/screen_mode.h"
#include "base/lifecycle.h"
#include "base/system_facts.h"
#include "window/window.h"

namespace LmLib {

namespace {

// A rate that is zero, negative or NaN reads as 1.0.
double ReadRate(double rate) { return rate > 0.0 ? rate : 1.0; }

void ComposeWindowModeStyles(DWORD* style, DWORD* exStyle) {
  // An index outside 0 to 9 falls back to table entry 0.
  const int index = WindowStyleIndex >= 0 && WindowStyleIndex <= 9 ? WindowStyleIndex : 0;
  *exStyle = WindowModeExStyles[index];
  if (HiddenWindow) *exStyle += WS_EX_TRANSPARENT;
  if (LayeredWindow) *exStyle += WS_EX_LAYERED;
  // The style the system notes an accepted drop in goes with every change of style.
  if (AcceptDroppedFiles) *exStyle |= WS_EX_ACCEPTFILES;
  *style = WindowModeStyles[index];
  if (ModeSwitchByUser) *style += WS_MAXIMIZEBOX;
  // WS_VISIBLE is added only once styleApplied is set. ChangeWindowMode and FitWindowToClient set
  // it before applying the style.
  if (WindowState.styleApplied) *style += WS_VISIBLE;
  if (ResizableWindow) *style += WS_THICKFRAME;
}

void ApplyWindowModeStyle(HWND window) {
  LogAdd("ウインドウスタイルをウインドウモード用に変更します... ");
  DWORD style, exStyle;
  ComposeWindowModeStyles(&style, &exStyle);
  SetWindowLongPtrA(window, GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle));
  SetWindowLongPtrA(window, GWL_STYLE, static_cast<LONG_PTR>(style));
  int width, height;
  // The client size comes from a set window size first, then the current client size when the size
  // is free, otherwise the drawing size times the rates. For example, 640 × 480 at 1.5 gives 960 ×
  // 720.
  if (WindowSizeSet) {
    width = WindowWidth;
    height = WindowHeight;
  } else if (FreeWindowSize) {
    RECT client;
    GetClientRect(window, &client);
    width = client.right;
    height = client.bottom;
  } else {
    // No tool bar is built, so it adds no height.
    width = DoubleToInt(WindowState.drawWidth * ReadRate(ScaleRateX));
    height = DoubleToInt(WindowState.drawHeight * ReadRate(ScaleRateY));
  }
  const RECT place =
      PlaceWindowForClient(width, height, style, exStyle, GetMenu(window) != nullptr);
  // SWP_FRAMECHANGED makes the styles just written take effect, and HWND_NOTOPMOST drops any
  // topmost state left from full-screen.
  SetWindowPos(window, HWND_NOTOPMOST, place.left, place.top, place.right - place.left,
               place.bottom - place.top, SWP_FRAMECHANGED);
  ComputeClientArea();
  // The caption must stay reachable: a client area above or left of the desktop is moved in.
  const int shiftX = WindowState.clientArea.left < 0 ? -WindowState.clientArea.left : 0;
  const int shiftY = WindowState.clientArea.top < 0 ? -WindowState.clientArea.top : 0;
  if (shiftX != 0 || shiftY != 0) {
    SetWindowPos(window, nullptr, place.left + shiftX, place.top + shiftY, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    ComputeClientArea();
  }
  SetMouseVisible(1);
  LogAdd("完了\n");
}

void ApplyFullScreenStyle(HWND window) {
  LogAdd("ウインドウスタイルをフルスクリーンモード用に変更します... ");
  const DWORD exStyle = kFullScreenExStyle | (AcceptDroppedFiles ? WS_EX_ACCEPTFILES : 0);
  SetWindowLongPtrA(window, GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle));
  SetWindowLongPtrA(window, GWL_STYLE, static_cast<LONG_PTR>(kFullScreenStyle));
  // In full-screen the client area is the drawing size at the origin, and the window covers it as
  // a topmost window with the mouse hidden.
  WindowState.clientArea = RECT{0, 0, WindowState.drawWidth, WindowState.drawHeight};
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  SetWindowPos(window, HWND_TOPMOST, 0, 0, WindowState.drawWidth, WindowState.drawHeight,
               SWP_NOREDRAW | SWP_FRAMECHANGED);
  SetMouseVisible(0);
  LogAdd("完了\n");
}

// Full-screen needs a display mode of the drawing size; 320 × 240 may be emulated on hardware.
int RefuseFullScreen() {
  // Returns -1 when no listed display mode has the logical screen size, unless that size is 320 ×
  // 240 without software rendering. A 320 × 240 setting is then marked as requested and the screen
  // becomes 640 × 480.
  int width, height;
  GetLogicalScreenSize(&width, &height);
  bool found = false;
  const int count = DisplayModeCount();
  for (int i = 0; i < count && !found; ++i) {
    const DisplayModeEntry mode = DisplayModeAt(i);
    found = mode.width == width && mode.height == height;
  }
  if (!found && !(width == 320 && height == 240 && !ScreenSettings.softwareRendering)) return -1;
  if (ScreenSettings.screenWidth == 320 && ScreenSettings.screenHeight == 240) {
    ScreenSettings.requested320x240 = 1;
    SetScreenSize(640, 480);
  }
  return 0;
}

}  // namespace

// Stores the flag. With menus enabled and a window present, it attaches MenuHandle in window mode
// or removes the menu for full-screen. It always returns 0.
int StoreWindowModeFlag(int flag) {
  WindowModeFlag = flag;
  HWND window = WindowState.mainWindow;
  if (flag) {
    LogAdd("ウインドウモードフラグが立てられました\n");
    if (MenuEnabled && window != nullptr && MenuHandle != nullptr) SetMenu(window, MenuHandle);
  } else {
    LogAdd("ウインドウモードフラグが倒されました\n");
    if (MenuEnabled && window != nullptr) SetMenu(window, nullptr);
  }
  return 0;
}

int ChangeWindowMode(int flag) {
  ClearLastError();
  LogAdd("ChangeWindowMode実行 \n");
  // Any non-zero flag counts as 1, so asking for the current mode returns 0 at once.
  flag = flag ? 1 : 0;
  if (flag == WindowModeFlag) return 0;
  // Only a switch to full-screen of the library's own existing window can be refused, and a
  // refusal leaves the flag unchanged.
  if (!flag && WindowState.mainWindow != nullptr && !ExternalWindow && RefuseFullScreen() == -1)
    return -1;
  WindowState.styleApplied = 1;
  WindowState.displayChanged = 0;
  StoreWindowModeFlag(flag);
  // Without a window, or with an external one, only the flag is stored.
  if (WindowState.mainWindow == nullptr || ExternalWindow) return 0;
  // This flag keeps OnMove, OnSize and OnDisplayChange from reacting to the moves and display
  // change the switch causes.
  WindowState.modeChangeInProgress = 1;
  ApplyWindowStyle();
  const int result = ChangeScreenMode(-1, -1, -1, 1, -1);
  WindowState.modeChangeInProgress = 0;
  // Entering full-screen resets the count, so the menu may again be shown automatically up to five
  // times.
  if (!WindowModeFlag) WindowState.menuAutoShowCount = 0;
  return result;
}

int ApplyWindowStyle() {
  HWND window = WindowState.mainWindow;
  if (window == nullptr) return 0;
  // An external window keeps its own styles; only the client area is recomputed.
  if (ExternalWindow) {
    ComputeClientArea();
    SetMouseVisible(-1);
    return 0;
  }
  ReadDrawingSize(&WindowState.drawWidth, &WindowState.drawHeight);
  if (WindowModeFlag)
    ApplyWindowModeStyle(window);
  else
    ApplyFullScreenStyle(window);
  SetActiveWindow(window);
  // The posted WM_SETCURSOR reaches the procedure as a client-area hit. That hides a shown
  // full-screen menu and hides the cursor if it should be hidden.
  PostMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  return 0;
}

int FitWindowToClient() {
  HWND window = WindowState.mainWindow;
  if (window == nullptr || ExternalWindow) return 0;
  // The screen mode may have changed since the window was made.
  ReadDrawingSize(&WindowState.drawWidth, &WindowState.drawHeight);
  // Full-screen ignores the scale rates.
  const double rateX = WindowModeFlag ? ReadRate(ScaleRateX) : 1.0;
  const double rateY = WindowModeFlag ? ReadRate(ScaleRateY) : 1.0;
  int width = DoubleToInt(WindowState.drawWidth * rateX);
  int height = DoubleToInt(WindowState.drawHeight * rateY);
  RECT windowRect, client;
  GetWindowRect(window, &windowRect);
  GetClientRect(window, &client);
  if (FreeWindowSize) {
    width = client.right;
    height = client.bottom;
  }
  // A set size only caps the size. During start-up it stays set and sizeChangedWhileStarting
  // records the fit; afterwards it is cleared, so it applies once.
  if (WindowSizeSet) {
    if (WindowWidth < width) width = WindowWidth;
    if (WindowHeight < height) height = WindowHeight;
    if (LibraryStarting)
      WindowState.sizeChangedWhileStarting = 1;
    else
      WindowSizeSet = 0;
  }
  // The outer size is the client size plus the frame. Example: a 656 × 519 window with a 640 × 480
  // client, fitted to 800 × 600, becomes 816 × 639.
  int windowWidth = width + (windowRect.right - windowRect.left) - client.right;
  int windowHeight = height + (windowRect.bottom - windowRect.top) - client.bottom;
  // A layered window takes the drawing size, plus captionOffset in height, instead.
  if (LayeredWindow) {
    windowWidth = WindowState.drawWidth;
    windowHeight = WindowState.drawHeight + WindowState.captionOffset;
  }
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE;
  int x = 0, y = 0;
  // The window moves only to a set position. That position is likewise kept during start-up and
  // cleared afterwards.
  if (WindowPositionSet) {
    x = WindowX;
    y = WindowY;
    flags &= ~static_cast<UINT>(SWP_NOMOVE);
    if (!LibraryStarting) WindowPositionSet = 0;
  }
  SetWindowPos(window, nullptr, x, y, windowWidth, windowHeight, flags);
  if (WindowModeFlag) ComputeClientArea();
  // The first fit in window mode also applies the window-mode style.
  if (WindowModeFlag && !WindowState.styleApplied) {
    WindowState.styleApplied = 1;
    ApplyWindowStyle();
  }
  return 0;
}

}  // namespace LmLib
