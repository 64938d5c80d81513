// Small pieces of the window shared by start-up, the procedure and the mode switch.
#include "core/memory.h"
#include "core/log_lines.h"
#include "graphics/graphics_settings.h"
#include "graphics/screen_mode.h"
#include "base/system_facts.h"
#include "window/window.h"

namespace LmLib {

void ReadDrawingSize(int* width, int* height) {
  // The 320 × 240 emulation draws into a 640 × 480 screen.
  if (ScreenSettings.emulate320x240 || ScreenSettings.requested320x240) {
    *width = 640;
    *height = 480;
    return;
  }
  GetLogicalScreenSize(width, height);
}

void ComputeClientArea() {
  HWND window = WindowState.mainWindow;
  if (window == nullptr) return;
  RECT client;
  GetClientRect(window, &client);
  POINT topLeft = {client.left, client.top};
  POINT bottomRight = {client.right, client.bottom};
  ClientToScreen(window, &topLeft);
  ClientToScreen(window, &bottomRight);
  WindowState.clientArea = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void PostCloseOnce() {
  if (WindowState.closePosted || WindowState.mainWindow == nullptr) return;
  WindowState.closePosted = 1;
  PostMessageA(WindowState.mainWindow, WM_CLOSE, 0, 0);
}

int SetMouseVisible(int flag) {
  ClearLastError();
  if (flag != -1) WindowState.cursorVisible = flag ? 1 : 0;
  // The display count is per thread and nests: step it until it is on the wanted side.
  if (WindowState.cursorVisible) {
    for (int i = 0; i < 64 && ShowCursor(TRUE) < 0; ++i) {}
  } else {
    for (int i = 0; i < 64 && ShowCursor(FALSE) >= 0; ++i) {}
  }
  return 0;
}

RECT PlaceWindowForClient(int width, int height, DWORD style, DWORD exStyle, BOOL menu) {
  RECT rect = {0, 0, width, height};
  AdjustWindowRectEx(&rect, style, menu, exStyle);
  WindowState.captionOffset = -rect.top;
  const int windowWidth = rect.right - rect.left;
  const int windowHeight = rect.bottom - rect.top;
  int x = (SystemFacts.desktopWidth - windowWidth) / 2 + rect.left;
  int y = (SystemFacts.desktopHeight - windowHeight) / 2 + rect.top;
  if (WindowPositionSet) {
    x = WindowX;
    y = WindowY;
  }
  return RECT{x, y, x + windowWidth, y + windowHeight};
}

}  // namespace LmLib
