// Mouse buttons: the DirectInput mouse, or the window-message button state; the wheel and the
// click log, which the window procedure keeps.
#include <cstring>

#include "input/input_state.h"
#include "core/log_lines.h"
#include "window/window.h"

namespace LmLib {

namespace {

// Follows the keyboard's system-code rule. KeyboardByMessages is not consulted here.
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
  // Bit i is set for button i held: buttons 0 and 2 down give 5.
  for (int i = 0; i < 8; i++) {
    if (state.rgbButtons[i] & 0x80) buttons |= 1 << i;
  }
  return buttons;
}

}  // namespace

// On the message path, bits 1, 2 and 4 mean left, right and middle, taken from the snapshot that
// RefreshKeyboardState rebuilds. GetKeyboardState is read directly only while no snapshot exists.
int ReadMouseButtons() {
  ClearLastError();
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

namespace {

// The window sums the raw rotation; whole notches are handed out and the rest waits.
int TakeWheelNotches(int* total) {
  // With WHEEL_DELTA 120, a total of 250 gives 2 and leaves 10; -250 gives -2 and leaves -10,
  // since division truncates toward zero.
  const int notches = *total / WHEEL_DELTA;
  *total -= notches * WHEEL_DELTA;
  return notches;
}

}  // namespace

int GetMouseWheelRotation() {
  ClearLastError();
  return TakeWheelNotches(&WindowState.wheelVertical);
}

int GetMouseHWheelRotation() {
  ClearLastError();
  return TakeWheelNotches(&WindowState.wheelHorizontal);
}

// Reads the oldest entry, clicks[0], and returns -1 when the log is empty. With remove set, the
// remaining entries shift down by one.
int GetMouseClickLog(int* button, int* x, int* y, int remove) {
  ClearLastError();
  if (WindowState.clickCount <= 0) return -1;
  const ClickRecord click = WindowState.clicks[0];
  if (button != nullptr) *button = click.button;
  if (x != nullptr) *x = click.x;
  if (y != nullptr) *y = click.y;
  if (remove) {
    WindowState.clickCount--;
    memmove(&WindowState.clicks[0], &WindowState.clicks[1],
            sizeof(ClickRecord) * static_cast<size_t>(WindowState.clickCount));
  }
  return 0;
}

int ClearMouseClickLog() {
  ClearLastError();
  // Only the count is reset; the old entries are overwritten by later clicks.
  WindowState.clickCount = 0;
  return 0;
}

}  // namespace LmLib
