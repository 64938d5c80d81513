// What graphics ask of input through their hooks.
#include "graphics/graphics_settings.h"
#include "input/input.h"
#include "input/input_state.h"

namespace LmLib {

namespace {

// A device rebuild follows a lost device or a return to full-screen: the input devices are
// made again with it. Input that never started stays so until its first query.
void RestartInputDevices() {
  if (InputState.directInput == nullptr) return;
  EndInput();
  StartInput();
}

}  // namespace

void InstallInputHooks() { GraphicsHooks.restartInput = RestartInputDevices; }

}  // namespace LmLib
