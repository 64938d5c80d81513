// The graphics code's calls into the window, through WindowHooks. Without a window (a slot not
// filled) the answers are those of a window that never stands in the way: active, not
// minimised, scale 1, nothing to resize, pump or present to.
#include "base/lifecycle.h"
#include "base/system_facts.h"
#include "base/window_hooks.h"
#include "graphics/present_link.h"
#include "graphics/system_link.h"

namespace LmLib {

// Each function here calls its WindowHooks slot when it is filled. An empty slot gives null
// handles, no action, or the fixed answers below.
void* GraphicsMainWindow() { return WindowHooks.mainWindow ? WindowHooks.mainWindow() : nullptr; }
void* GraphicsDrawWindow() { return WindowHooks.drawWindow ? WindowHooks.drawWindow() : nullptr; }
// True for kSystemVista and for any code above it.
int GraphicsSystemIsVistaOrLater() { return SystemFacts.systemCode >= kSystemVista; }
void GraphicsResizeMainWindow() {
  if (WindowHooks.resizeMainWindow) WindowHooks.resizeMainWindow();
}
void GraphicsProcessMessages() {
  if (WindowHooks.processMessages) WindowHooks.processMessages();
}
void GraphicsFatalError(const char* text) { FatalError(text); }

// These three read the library's lifecycle flags directly rather than going through a hook.
int PresentLibraryEnding() { return LibraryEnding; }
int PresentDrawingStopped() { return DrawingStopped; }
int PresentNoGraphicsMode() { return NoGraphicsMode; }
void PresentWaitWhileInactive() {
  if (WindowHooks.waitWhileInactive) WindowHooks.waitWhileInactive();
}
// Defaults to 1, so without a window hook the graphics code treats itself as active and never
// waits for focus.
int PresentWindowActive() { return WindowHooks.windowActive ? WindowHooks.windowActive() : 1; }
int PresentWindowMinimised() {
  return WindowHooks.windowMinimised ? WindowHooks.windowMinimised() : 0;
}
int PresentLayeredWindow() { return WindowHooks.layeredWindow ? WindowHooks.layeredWindow() : 0; }
int PresentRunWhenInactive() {
  return WindowHooks.runWhenInactive ? WindowHooks.runWhenInactive() : 0;
}
// Both rates are set to 1.0 before the hook runs, so a missing hook, or one that writes only one
// rate, leaves the other at 1.
void PresentScaleRates(double* x, double* y) {
  *x = *y = 1.0;
  if (WindowHooks.scaleRates) WindowHooks.scaleRates(x, y);
}
void PresentArmFrontTimer() {
  if (WindowHooks.armFrontTimer) WindowHooks.armFrontTimer();
}
void PresentKillFrontTimer() {
  if (WindowHooks.killFrontTimer) WindowHooks.killFrontTimer();
}
int PresentSoftwareScreen(const void* pixels, int rowPixels, int width, int height,
                          int bitsPerPixel, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                          int srcWidth, int srcHeight, int destWidth, int destHeight) {
  // Returns 0 when no hook is set; otherwise every argument goes to the hook unchanged and its
  // result is returned.
  if (!WindowHooks.presentSoftwareScreen) return 0;
  return WindowHooks.presentSoftwareScreen(pixels, rowPixels, width, height, bitsPerPixel, redMask,
                                           greenMask, blueMask, srcWidth, srcHeight, destWidth,
                                           destHeight);
}

int PresentLayeredPicture(const void* pixels, int pitch, int width, int height) {
  // Returns −1 when no hook is set, unlike the 0 from PresentSoftwareScreen. Otherwise the hook's
  // own result is returned.
  if (!WindowHooks.updateLayeredWindow) return -1;
  return WindowHooks.updateLayeredWindow(pixels, pitch, width, height);
}

}  // namespace LmLib
