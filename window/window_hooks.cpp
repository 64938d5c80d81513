// The window's answers to the floors below it (base/window_hooks.h): its handle, activation,
// the message pass, the front-screen timer and the GDI copy of a software screen.
#include <windows.h>

#include <cstring>

#include "base/window_hooks.h"
#include "graphics/draw_target.h"
#include "window/window.h"

namespace LmLib {

namespace {

// This has the callback signature SetTimer needs, ignores every argument and only forwards the
// tick.
void CALLBACK FrontScreenTimerProc(HWND, UINT, UINT_PTR, DWORD) { FrontScreenTimerTick(); }

void* MainWindowHandle() { return WindowState.mainWindow; }

// An external window may name a separate window to draw into; without one, drawing goes to the
// main window.
void* DrawWindowHandle() {
  if (ExternalWindow && ExternalDrawWindow) return ExternalDrawWindow;
  return WindowState.mainWindow;
}

// This does nothing while there is no main window, so it may be called before the window exists.
void ResizeMainWindow() {
  if (WindowState.mainWindow) FitWindowToClient();
}

int WindowActive() { return WindowState.windowActive; }
int WindowMinimised() { return WindowState.windowMinimised; }
int LayeredWindowSet() { return LayeredWindow; }
int RunWhenInactiveSet() { return RunWhenInactive; }

void ScaleRates(double* x, double* y) {
  *x = ScaleRateX;
  *y = ScaleRateY;
}

// Presents the front screen while drawing goes there.
void ArmFrontTimer() {
  // The timer is skipped without a window; a second SetTimer with the same window and id replaces
  // the running timer instead of adding one.
  if (WindowState.mainWindow)
    SetTimer(WindowState.mainWindow, kFrontScreenTimerId, kFrontScreenTimerMs,
             FrontScreenTimerProc);
}

void KillFrontTimer() {
  if (WindowState.mainWindow) KillTimer(WindowState.mainWindow, kFrontScreenTimerId);
}

int PresentSoftwareScreen(const void* pixels, int rowPixels, int width, int height,
                          int bitsPerPixel, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                          int srcWidth, int srcHeight, int destWidth, int destHeight) {
  // The BI_BITFIELDS layout: the header is followed directly by the red, green and blue masks.
  struct {
    BITMAPINFOHEADER header;
    DWORD masks[3];
  } info;
  memset(&info, 0, sizeof(info));
  info.header.biSize = 40;
  // The width is the row length in pixels, so padded rows are stepped correctly; the negative
  // height makes the bitmap top-down.
  info.header.biWidth = rowPixels;
  info.header.biHeight = -height;
  info.header.biPlanes = 1;
  info.header.biBitCount = (WORD)bitsPerPixel;
  info.header.biCompression = BI_BITFIELDS;
  info.masks[0] = redMask;
  info.masks[1] = greenMask;
  info.masks[2] = blueMask;
  HDC dc = GetDC(WindowState.mainWindow);
  // Without a device context nothing is drawn, and the result is 0 either way.
  if (!dc) return 0;
  const BITMAPINFO* bi = reinterpret_cast<const BITMAPINFO*>(&info);
  // A copy without scaling only when all sizes match; a 320 × 240 source shown at 640 × 480 goes
  // through StretchDIBits.
  if (destWidth == srcWidth && destHeight == srcHeight && srcWidth == width && srcHeight == height)
    SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, pixels, bi, DIB_RGB_COLORS);
  else
    StretchDIBits(dc, 0, 0, destWidth, destHeight, 0, 0, srcWidth, srcHeight, pixels, bi,
                  DIB_RGB_COLORS, SRCCOPY);
  ReleaseDC(WindowState.mainWindow, dc);
  return 0;
}

}  // namespace

// The message pass and the inactive wait are the same functions the pump and the wait use, not
// wrappers.
void InstallWindowHooks() {
  WindowHooks.mainWindow = MainWindowHandle;
  WindowHooks.drawWindow = DrawWindowHandle;
  WindowHooks.resizeMainWindow = ResizeMainWindow;
  WindowHooks.processMessages = PumpMessagesBody;
  WindowHooks.waitWhileInactive = WaitWhileInactive;
  WindowHooks.windowActive = WindowActive;
  WindowHooks.windowMinimised = WindowMinimised;
  WindowHooks.layeredWindow = LayeredWindowSet;
  WindowHooks.runWhenInactive = RunWhenInactiveSet;
  WindowHooks.scaleRates = ScaleRates;
  WindowHooks.armFrontTimer = ArmFrontTimer;
  WindowHooks.killFrontTimer = KillFrontTimer;
  WindowHooks.presentSoftwareScreen = PresentSoftwareScreen;
  WindowHooks.updateLayeredWindow = UpdateLayeredPicture;
}

}  // namespace LmLib
