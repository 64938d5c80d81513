// Waiting for a key, and waiting in the library while the window is inactive.
#include "graphics/draw_target.h"
#include "input/input.h"
#include "base/clock.h"
#include "base/lifecycle.h"
#include "window/window.h"

namespace LmLib {

int WaitForKey() {
  // A key that is already down must be released first, or it would end the wait at once. A key
  // that was not down then ends it even while that one is still being released: a busy frame
  // may see the release and the next press together.
  bool held[256] = {};
  for (int code = 0; code < 256; code++) held[code] = IsKeyDown(code) == 1;
  while (PumpMessages() == 0) {
    const int key = CheckAnyKey(InputKindAll);
    if (key == 0) break;
    if (key > 0 && key < 256 && !held[key]) return key;
    Sleep(1);
  }
  int result = 0;
  while (PumpMessages() == 0) {
    result = CheckAnyKey(InputKindAll);
    if (result != 0) break;
    Sleep(1);
  }
  return result;
}

void WaitWhileInactive() {
  if (ScreenState.inPresentation || WindowState.painting || ExternalWindow || WindowlessMode ||
      RunWhenInactive)
    return;
  if (QuitRequested || WindowState.mainWindow == nullptr) return;
  // Inside a message handler (a move while the window is being restored, say) the activation
  // being waited for can only arrive after the handler returns: waiting there never ends.
  if (WindowState.procedureDepth > 0) return;
  if (WindowState.windowActive && !WindowState.windowMinimised) return;
  WindowState.inactiveWaitStart = ClockMilliseconds();
  while (PumpMessagesBody() == 0) {
    if (WindowState.windowActive && !WindowState.windowMinimised) break;
  }
}

}  // namespace LmLib
