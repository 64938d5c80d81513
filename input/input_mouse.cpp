// Mouse buttons: the DirectInput mouse, or the window-message button state.
#include "input/input_state.h"
#include "window/window.h"

namespace LmLib {

namespace {

int UseDirectInputMouse() {
  return InputState.mouse != nullptr &&
         (DirectInputKeyboardOnNewSystems || InputSystemCode() < kMessageKeyboardSystemCode);
}

int ReadDeviceButtons() {
  DIMOUSESTATE2 state;
  if (FAILED(InputState.mouse->GetDeviceState(sizeof(state), &state))) {
    InputState.mouse->Acquire();
    if (FAILED(InputState.mouse->GetDeviceState(sizeof(state), &state))) return 0;
  }
  int buttons = 0;
  for (int i = 0; i < 8; i++) {
    if (state.rgbButtons[i] & 0x80) buttons |= 1 << i;
  }
  return buttons;
}

}  // namespace

int ReadMouseButtons() {
  if (UseDirectInputMouse()) return ReadDeviceButtons();
  RefreshKeyboardState(1);
  if (InputState.messageMouseValid) {
    return (InputState.messageMouseLeft ? 1 : 0) | (InputState.messageMouseRight ? 2 : 0) |
           (InputState.messageMouseMiddle ? 4 : 0);
  }
  BYTE keys[256];
  if (!GetKeyboardState(keys)) return 0;
  return ((keys[VK_LBUTTON] & 0x80) ? 1 : 0) | ((keys[VK_RBUTTON] & 0x80) ? 2 : 0) |
         ((keys[VK_MBUTTON] & 0x80) ? 4 : 0);
}

}  // namespace LmLib
