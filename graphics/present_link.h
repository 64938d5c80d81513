#pragma once
// What presentation needs from the window: activation, the front-screen timer and the GDI copy
// of the software screen. Each call goes through WindowHooks (base/window_hooks.h) and has the
// answer for "no window"; the lifecycle flags come from base/lifecycle.h.
#include <cstdint>

namespace LmLib {

// Lifecycle flags.
int PresentLibraryEnding();
int PresentDrawingStopped();
int PresentNoGraphicsMode();
void PresentWaitWhileInactive();
int PresentWindowActive();
int PresentWindowMinimised();
int PresentLayeredWindow();
int PresentRunWhenInactive();
void PresentScaleRates(double* x, double* y);
void PresentArmFrontTimer();  // window timer 0x7FFF, 32 ms
void PresentKillFrontTimer();
// Copies a software screen to the window's client area: (0, 0, destWidth, destHeight), from
// the top-left srcWidth x srcHeight of the screen. 0, also when there is no device context.
int PresentSoftwareScreen(const void* pixels, int rowPixels, int width, int height,
                          int bitsPerPixel, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                          int srcWidth, int srcHeight, int destWidth, int destHeight);
// Shows the picture of a layered window (A8R8G8B8, straight alpha); -1 when it cannot.
int PresentLayeredPicture(const void* pixels, int pitch, int width, int height);

}  // namespace LmLib
