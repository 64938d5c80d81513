#pragma once
// What the window procedure and the activation handling call for typed text (Windows build).
#include <windows.h>

namespace LmLib {

// The input-method messages of the main window; the result is the procedure's result.
LRESULT ImeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The window became active again: an open input method is reset on the next frame.
void ImeNoteReactivation();
int ImeInUse();
// Fills the window's slots for typed text (library start-up, before InitCharInput).
void InstallCharInputHooks();

}  // namespace LmLib
