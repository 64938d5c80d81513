/*
 * Handles painting, display changes and mouse queries for the main window. OnPaint presents the
 * back screen through RepaintFromBackScreen, which throttles partial repaints with
 * WindowState.repaintPending and repaintTime, or else fills with the background colour, and it
 * stretches InactivePicture over an inactive window. OnDisplayChange records the new desktop in
 * SystemFacts and closes the program or resumes movies. QueryMousePosition turns the cursor into
 * drawing coordinates.
 */
#include "window/window_messages.h"
#include "core/log_lines.h"

#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "core/number.h"
#include "graphics/device/device_state.h"
#include "graphics/draw_target.h"
#include "graphics/graphics_settings.h"
#include "graphics/movie_hooks.h"
#include "graphics/screen_mode.h"
#include "base/clock.h"
#include "base/lifecycle.h"
#include "base/system_facts.h"
#include "window/window.h"

namespace LmLib {

namespace {

// A partial repaint (another window moved over this one) comes in many pieces: present at most
// every 64 ms for those, at once for a whole uncovered client area.
void RepaintFromBackScreen(HWND window, const RECT& paintRect) {
  RECT client;
  GetClientRect(window, &client);
  // A paint rectangle equal to the whole client area presents at once and leaves any pending
  // partial repaint as it is.
  if (EqualRect(&client, &paintRect)) {
    RefreshFrontScreen();
    return;
  }
  const int now = ClockMilliseconds();
  // The first partial piece only starts the wait. A later piece presents once more than 64 ms have
  // passed and clears the flag, so the next piece starts a new wait. The mask drops the sign bit
  // so the elapsed time compares as non-negative.
  if (!WindowState.repaintPending) {
    WindowState.repaintPending = 1;
    WindowState.repaintTime = now;
  } else if (((now - WindowState.repaintTime) & 0x7FFFFFFF) > 64) {
    RefreshFrontScreen();
    WindowState.repaintTime = now;
    WindowState.repaintPending = 0;
  }
}

void FillBackground(HDC dc, const RECT& rect) {
  // Each channel is masked to its low byte before RGB packs it. If no brush can be made, the area
  // stays unpainted.
  HBRUSH brush = CreateSolidBrush(RGB(ScreenSettings.backgroundRed & 0xFF,
                                      ScreenSettings.backgroundGreen & 0xFF,
                                      ScreenSettings.backgroundBlue & 0xFF));
  if (brush == nullptr) return;
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

}  // namespace

LRESULT OnPaint(HWND window) {
  WindowState.painting = 1;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (WindowModeFlag &&
      (WindowState.windowActive || InactivePicture == nullptr || RunWhenInactive)) {
    // The back screen is presented only when it is the draw target and the library is initialised
    // or a region exists. Otherwise the background colour is painted.
    if ((LibraryInitialised || WindowRegion != nullptr) && ScreenState.drawTarget == kBackScreen)
      RepaintFromBackScreen(window, paint.rcPaint);
    else
      FillBackground(dc, paint.rcPaint);
  }
  if (!WindowState.windowActive && InactivePicture != nullptr && !WindowState.windowMinimised)
    PaintInactivePicture(window, dc);
  EndPaint(window, &paint);
  WindowState.painting = 0;
  return 0;
}

void PaintInactivePicture(HWND window, HDC dc) {
  if (InactivePicture == nullptr) return;
  BITMAP info;
  if (GetObjectA(InactivePicture, sizeof info, &info) == 0) return;
  RECT client;
  GetClientRect(window, &client);
  HDC source = CreateCompatibleDC(dc);
  if (source == nullptr) return;
  HGDIOBJ old = SelectObject(source, InactivePicture);
  // The bitmap's own size is the source, and it is scaled to the client area's right and bottom.
  StretchBlt(dc, 0, 0, client.right, client.bottom, source, 0, 0, info.bmWidth, info.bmHeight,
             SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

void OnDisplayChange() {
  if (WindowModeFlag && !WindowState.modeChangeInProgress) {
    HDC screen = GetDC(nullptr);
    // Desktop depth is planes times bits per pixel.
    const int bits = GetDeviceCaps(screen, PLANES) * GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    int screenWidth, screenHeight, screenBits;
    GetScreenSizeAndDepth(&screenWidth, &screenHeight, &screenBits);
    SystemFacts.desktopWidth = width;
    SystemFacts.desktopHeight = height;
    SystemFacts.desktopColorBits = bits;
    // A graphics restore function always exists: RestoreAllGraphics is installed at start-up
    // and an application's GraphicsRestoreCallback only replaces what it does.
    if (bits != screenBits || width != screenWidth || height != screenHeight) {
      // The program closes when the desktop turns 24-bit, turns 8-bit under a non-8-bit screen, or
      // shrinks below the screen. Any other mismatch resumes movies.
      if (bits == 24 || (bits == 8 && screenBits != 8) || width < screenWidth ||
          height < screenHeight) {
        LogAdd(
            "復元関数が登録されていないためか画面が２４ビットカラーに変更されたため終了します\n");
        LogAdd("またはスクリーンが小さすぎるためか色ビット数の違いが大きいためか終了します\n");
        PostCloseOnce();
      } else {
        if (MovieHooks.resumeAll) MovieHooks.resumeAll();
      }
    }
  }
  // This is set on every display change, including in full-screen or during a mode change.
  WindowState.displayChanged = 1;
}

int QueryMousePosition(int* x, int* y) {
  ClearLastError();
  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  if (WindowModeFlag) {
    const double rateX = ScaleRateX > 0.0 ? ScaleRateX : 1.0;
    const double rateY = ScaleRateY > 0.0 ? ScaleRateY : 1.0;
    // Example: cursor x 500, client left 100 and rate 2.0 give 200. Full-screen keeps the screen
    // position, and the result is always 0.
    cursor.x = DoubleToInt((cursor.x - WindowState.clientArea.left) / rateX);
    cursor.y = DoubleToInt((cursor.y - WindowState.clientArea.top) / rateY);
  }
  if (x != nullptr) *x = cursor.x;
  if (y != nullptr) *y = cursor.y;
  return 0;
}

}  // namespace LmLib
