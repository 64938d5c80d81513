// The graphics code's calls into the window, through WindowHooks. Without a window (a slot not
// filled) the answers are those of a window that never stands in the way: active, not
// minimised, scale 1, nothing to resize, pump or present to.
#include "base/lifecycle.h"
#include "base/system_facts.h"
#include "base/window_hooks.h"
#include "graphics/present_link.h"
#include "graphics/system_link.h"

namespace LmLib {

void* GraphicsMainWindow() { return WindowHooks.MainWindow ? WindowHooks.MainWindow() : nullptr; }
void* GraphicsDrawWindow() { return WindowHooks.DrawWindow ? WindowHooks.DrawWindow() : nullptr; }
int GraphicsSystemIsVistaOrLater() { return SystemFacts.systemCode >= kSystemVista; }
void GraphicsResizeMainWindow() {
  if (WindowHooks.ResizeMainWindow) WindowHooks.ResizeMainWindow();
}
void GraphicsProcessMessages() {
  if (WindowHooks.ProcessMessages) WindowHooks.ProcessMessages();
}
void GraphicsFatalError(const char* text) { FatalError(text); }

int PresentLibraryEnding() { return LibraryEnding; }
int PresentDrawingStopped() { return DrawingStopped; }
int PresentNoGraphicsMode() { return NoGraphicsMode; }
void PresentWaitWhileInactive() {
  if (WindowHooks.WaitWhileInactive) WindowHooks.WaitWhileInactive();
}
int PresentWindowActive() { return WindowHooks.WindowActive ? WindowHooks.WindowActive() : 1; }
int PresentWindowMinimised() {
  return WindowHooks.WindowMinimised ? WindowHooks.WindowMinimised() : 0;
}
int PresentLayeredWindow() { return WindowHooks.LayeredWindow ? WindowHooks.LayeredWindow() : 0; }
int PresentRunWhenInactive() {
  return WindowHooks.RunWhenInactive ? WindowHooks.RunWhenInactive() : 0;
}
void PresentScaleRates(double* x, double* y) {
  *x = *y = 1.0;
  if (WindowHooks.ScaleRates) WindowHooks.ScaleRates(x, y);
}
void PresentArmFrontTimer() {
  if (WindowHooks.ArmFrontTimer) WindowHooks.ArmFrontTimer();
}
void PresentKillFrontTimer() {
  if (WindowHooks.KillFrontTimer) WindowHooks.KillFrontTimer();
}
int PresentSoftwareScreen(const void* pixels, int rowPixels, int width, int height,
                          int bitsPerPixel, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                          int srcWidth, int srcHeight, int destWidth, int destHeight) {
  if (!WindowHooks.PresentSoftwareScreen) return 0;
  return WindowHooks.PresentSoftwareScreen(pixels, rowPixels, width, height, bitsPerPixel, redMask,
                                           greenMask, blueMask, srcWidth, srcHeight, destWidth,
                                           destHeight);
}

int PresentLayeredPicture(const void* pixels, int pitch, int width, int height) {
  if (!WindowHooks.UpdateLayeredWindow) return -1;
  return WindowHooks.UpdateLayeredWindow(pixels, pitch, width, height);
}

}  // namespace LmLib
