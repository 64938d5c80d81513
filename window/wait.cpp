// Waiting for a key, and waiting in the library while the window is inactive.
#include "graphics/draw_target.h"
#include "core/log_lines.h"
#include "input/input.h"
#include "input/input_state.h"
#include "base/clock.h"
#include "base/lifecycle.h"
#include "window/window.h"

namespace LmLib {

int WaitForKey() {
  ClearLastError();
  // A key that is already down must be released first, or it would end the wait at once. A key
  // that was not down at the first look ends it even while that one is still being released: a
  // busy frame may see the release and the next press together. The keys down are read from
  // the table the look filled, so that no press is taken from the keys themselves.
  bool held[256] = {};
  bool looked = false;
  while (PumpMessages() == 0) {
    const int key = CheckAnyKey(InputKindAll);
    if (key == 0) break;
    if (!looked) {
      for (int code = 0; code < 256; code++) held[code] = (InputState.keyTable[code] & 0x80) != 0;
      looked = true;
    } else if (key > 0 && key < 256 && !held[key]) {
      return key;
    }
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
  // Likewise while an activation change is handled: the next one waits for it in the queue.
  if (WindowState.handlingActivation) return;
  if (WindowState.windowActive && !WindowState.windowMinimised) return;
  WindowState.inactiveWaitStart = ClockMilliseconds();
  while (PumpMessagesBody() == 0) {
    if (WindowState.windowActive && !WindowState.windowMinimised) break;
  }
}

}  // namespace LmLib
