#pragma once
// What the graphics code needs from the window and the library's lifecycle. The Windows build
// answers from system/; the host build from a small stand-in that tests set directly.
#include "system/lifecycle.h"

namespace LmLib {

extern int WindowModeFlag;  // system/window.h

void* GraphicsMainWindow();
void* GraphicsDrawWindow();      // ExternalDrawWindow in ExternalWindow mode, else the main window
int GraphicsSystemIsVistaOrLater();
void GraphicsResizeMainWindow();  // to the logical screen size, window mode
void GraphicsProcessMessages();   // one pass of message processing
[[noreturn]] void GraphicsFatalError(const char* text);

}  // namespace LmLib
