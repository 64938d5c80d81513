// The host build's stand-in for the window and lifecycle: plain values the tests set.
#include <cstdio>
#include <cstdlib>

#include "core/log.h"
#include "graphics/system_link.h"
#include "graphics/system_link_host.h"

namespace LmLib {

int WindowModeFlag = 1;
int LibraryInitialised = 0;
int LibraryStarting = 0;
HostSystemRecord HostSystem = {reinterpret_cast<void*>(0x1000), 1, 0, 0, nullptr};

void* GraphicsMainWindow() { return HostSystem.MainWindow; }
void* GraphicsDrawWindow() { return HostSystem.MainWindow; }
int GraphicsSystemIsVistaOrLater() { return HostSystem.VistaOrLater; }
void GraphicsResizeMainWindow() { HostSystem.WindowResizes++; }
void GraphicsProcessMessages() { HostSystem.MessagePasses++; }
void GraphicsFatalError(const char* text) {
  LogAdd(text);
  if (HostSystem.FatalHook) HostSystem.FatalHook(text);
  fprintf(stderr, "fatal: %s", text);
  abort();
}

}  // namespace LmLib
