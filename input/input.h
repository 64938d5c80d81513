#pragma once
// Keyboard, mouse and joypad state: DirectInput 7 or 8 when the platform has it, the window
// message keyboard state and the multimedia joystick functions when it does not.
//
// Key codes are DirectInput keyboard scan codes (0...255).

#include "LmLib.h"

namespace LmLib {

// Settings, read when input starts (the library itself never changes them, except that
// DirectInputOff is raised when DirectInput cannot be obtained).
extern int DirectInputOff;    // do not use DirectInput
extern int ForceFeedbackOff;  // create no force-feedback effects
extern int
    DirectInputKeyboardOnNewSystems;  // DirectInput keyboard/mouse also from system code 0x108
extern int KeyboardByMessages;        // create no DirectInput keyboard device

int StartInput();
int EndInput();
// Fills the slots through which graphics restart the input devices after a device rebuild.
void InstallInputHooks();

int RefreshKeyboardState(int pumpFirst);
int RefreshPadState(int padIndex);

// Activation changes (window procedure) and the per-frame pump.
int ReacquireDevices();
int RefreshEffectState();
int ProcessPadVibration();

// Window message 1135: wParam 1 raises the F10 flag, any other value clears it.
void SetF10Flag(int raised);

// A key pressed and released between two reads of the keyboard state would never be seen as
// down (a loaded machine dispatches both messages in one pump round, and every query refreshes
// the state again). Each press is latched and counts as down until a query has read that key,
// or for kKeyPressHoldMs at most. NoteKeyPressed: WM_KEYDOWN / WM_SYSKEYDOWN.
void NoteKeyPressed(int virtualKey);

}  // namespace LmLib
