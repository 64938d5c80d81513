// The window side of presentation: activation from system/, the front-screen timer and the
// GDI copy of the software screen.
#include <windows.h>

#include <cstring>

#include "graphics/draw_target.h"
#include "graphics/present_link.h"
#include "system/lifecycle.h"
#include "system/window.h"

namespace LmLib {

namespace {

// Called from the window's message dispatch each time the front-screen timer fires; it passes
// straight on to FrontScreenTimerTick.
void CALLBACK FrontScreenTimerProc(HWND, UINT, UINT_PTR, DWORD) { FrontScreenTimerTick(); }

}  // namespace

int PresentLibraryEnding() { return LibraryEnding; }
int PresentDrawingStopped() { return DrawingStopped; }
int PresentNoGraphicsMode() { return NoGraphicsMode; }
void PresentWaitWhileInactive() { WaitWhileInactive(); }
int PresentWindowActive() { return WindowState.WindowActive; }
int PresentWindowMinimised() { return WindowState.WindowMinimised; }
int PresentLayeredWindow() { return LayeredWindow; }
int PresentRunWhenInactive() { return RunWhenInactive; }
void PresentScaleRates(double* x, double* y) {
  *x = ScaleRateX;
  *y = ScaleRateY;
}
void PresentArmFrontTimer() {
  // SetTimer with an id already in use on the same window replaces that timer, so arming twice
  // leaves one timer; with no main window nothing is armed.
  if (WindowState.MainWindow)
    SetTimer(WindowState.MainWindow, kFrontScreenTimerId, kFrontScreenTimerMs, FrontScreenTimerProc);
}
void PresentKillFrontTimer() {
  if (WindowState.MainWindow) KillTimer(WindowState.MainWindow, kFrontScreenTimerId);
}

int PresentSoftwareScreen(const void* pixels, int rowPixels, int width, int height, int bitsPerPixel,
                          uint32_t redMask, uint32_t greenMask, uint32_t blueMask, int srcWidth,
                          int srcHeight, int destWidth, int destHeight) {
  // The three DWORD masks follow the header directly, the layout BI_BITFIELDS reads in place of a
  // colour table, so the struct can be passed as a BITMAPINFO.
  struct {
    BITMAPINFOHEADER header;
    DWORD masks[3];
  } info;
  memset(&info, 0, sizeof(info));
  // 40 is the size of BITMAPINFOHEADER.
  info.header.biSize = 40;
  // The width is the row length, not the visible width, so rows are stepped by rowPixels pixels
  // even when only width of them are shown.
  info.header.biWidth = rowPixels;
  // A negative height makes the bitmap top-down: the first row of pixels is the top row of the
  // window.
  info.header.biHeight = -height;
  info.header.biPlanes = 1;
  info.header.biBitCount = (WORD)bitsPerPixel;
  info.header.biCompression = BI_BITFIELDS;
  info.masks[0] = redMask;
  info.masks[1] = greenMask;
  info.masks[2] = blueMask;
  HDC dc = GetDC(WindowState.MainWindow);
  if (!dc) return 0;
  const BITMAPINFO* bi = reinterpret_cast<const BITMAPINFO*>(&info);
  // With no scaling and no cropping the rows go to the window one for one, for example a 640 x 480
  // screen in a 640 x 480 client area; otherwise StretchDIBits maps srcWidth x srcHeight onto
  // destWidth x destHeight, for example 640 x 480 onto 1280 x 960.
  if (destWidth == srcWidth && destHeight == srcHeight && srcWidth == width && srcHeight == height)
    SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, pixels, bi, DIB_RGB_COLORS);
  else
    StretchDIBits(dc, 0, 0, destWidth, destHeight, 0, 0, srcWidth, srcHeight, pixels, bi,
                  DIB_RGB_COLORS, SRCCOPY);
  // A device context from GetDC has to be handed back with ReleaseDC on the same window.
  ReleaseDC(WindowState.MainWindow, dc);
  return 0;
}

}  // namespace LmLib
