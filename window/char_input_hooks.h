#pragma once
// What the window asks of typed text (textinput/), which sits above the window: the character
// buffer, the input method and the key-input fields. Typed text fills these slots when it
// starts; while a slot is null the window does without it.
#include <windows.h>

namespace LmLib {

struct CharInputHooksRecord {
  int (*stockChar)(int byte);  // -1 when the buffer is full
  int (*bufferFull)();
  LRESULT (*imeMessage)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  int (*processKeyInput)();    // once per frame
  void (*resetKeyInput)();     // the window closes
  void (*noteReactivation)();  // the window became active again
  int (*imeInUse)();
};
extern CharInputHooksRecord CharInputHooks;

}  // namespace LmLib
