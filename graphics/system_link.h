#pragma once
// What the graphics code needs from the window and the library's lifecycle: small calls
// through WindowHooks (base/window_hooks.h), each with the answer for "no window".
#include "base/lifecycle.h"

namespace LmLib {

void* GraphicsMainWindow();  // null without a window
void* GraphicsDrawWindow();  // ExternalDrawWindow in ExternalWindow mode, else the main window
int GraphicsSystemIsVistaOrLater();
void GraphicsResizeMainWindow();  // to the logical screen size, window mode
void GraphicsProcessMessages();   // one pass of message processing
[[noreturn]] void GraphicsFatalError(const char* text);

}  // namespace LmLib
