// The window and lifecycle facts the graphics code reads, from system/.
#include "graphics/system_link.h"
#include "system/system_facts.h"
#include "system/window.h"

namespace LmLib {

void* GraphicsMainWindow() { return WindowState.MainWindow; }
void* GraphicsDrawWindow() {
  if (ExternalWindow && ExternalDrawWindow) return ExternalDrawWindow;
  return WindowState.MainWindow;
}
int GraphicsSystemIsVistaOrLater() { return SystemFacts.systemCode >= kSystemVista; }
void GraphicsResizeMainWindow() {
  if (WindowState.MainWindow) FitWindowToClient();
}
void GraphicsProcessMessages() { PumpMessagesBody(); }
void GraphicsFatalError(const char* text) { FatalError(text); }

}  // namespace LmLib
