#pragma once
// What the floors below the window (graphics, sound, fonts) ask of it. The window fills the
// slots when the library starts (InstallWindowHooks, window/window_hooks.cpp); host tests fill
// them with stand-ins. A null slot means there is no window: callers go on without it.
#include <cstdint>

namespace LmLib {

struct WindowHooksRecord {
  void* (*mainWindow)();  // the main window's handle (HWND)
  void* (*drawWindow)();  // the external draw window in external-window mode, else the main one
  void (*resizeMainWindow)();   // fits the window to the logical screen size (window mode)
  int (*processMessages)();     // one pass of message processing: 0 go on, -1 quit requested
  void (*waitWhileInactive)();  // returns once the window is active again (or need not be)
  int (*windowActive)();
  int (*windowMinimised)();
  int (*layeredWindow)();
  int (*runWhenInactive)();
  void (*scaleRates)(double* x, double* y);
  void (*armFrontTimer)();  // window timer 0x7FFF, 32 ms: presents the front screen
  void (*killFrontTimer)();
  // Copies a software screen to the client area: (0, 0, destWidth, destHeight) from the
  // top-left srcWidth x srcHeight of the screen.
  int (*presentSoftwareScreen)(const void* pixels, int rowPixels, int width, int height,
                               int bitsPerPixel, uint32_t redMask, uint32_t greenMask,
                               uint32_t blueMask, int srcWidth, int srcHeight, int destWidth,
                               int destHeight);
  // Shows a layered window's picture: width x height A8R8G8B8 pixels (straight alpha), rows
  // pitch bytes apart. 0, or -1 when the window could not be updated.
  int (*updateLayeredWindow)(const void* pixels, int pitch, int width, int height);
};
extern WindowHooksRecord WindowHooks;

constexpr unsigned kFrontScreenTimerId = 0x7FFF;
constexpr unsigned kFrontScreenTimerMs = 32;

}  // namespace LmLib
