#pragma once
// What the window asks of typed text (textinput/), which sits above the window: the character
// buffer, the input method and the key-input fields. Typed text fills these slots when it
// starts; while a slot is null the window does without it.
#include <windows.h>

namespace LmLib {

struct CharInputHooksRecord {
  int (*StockChar)(int byte);  // -1 when the buffer is full
  int (*BufferFull)();
  LRESULT (*ImeMessage)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  int (*ProcessKeyInput)();     // once per frame
  void (*ResetKeyInput)();      // the window closes
  void (*NoteReactivation)();   // the window became active again
  int (*ImeInUse)();
};
extern CharInputHooksRecord CharInputHooks;

}  // namespace LmLib
