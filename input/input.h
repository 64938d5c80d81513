#pragma once
// Keyboard, mouse and joypad state: DirectInput 7 or 8 when the platform has it, the window
// message keyboard state and the multimedia joystick functions when it does not.
//
// Key codes are DirectInput keyboard scan codes (0...255).

namespace LmLib {

// Settings, read when input starts (the library itself never changes them, except that
// DirectInputOff is raised when DirectInput cannot be obtained).
extern int DirectInputOff;                   // do not use DirectInput
extern int ForceFeedbackOff;                 // create no force-feedback effects
extern int DirectInputKeyboardOnNewSystems;  // DirectInput keyboard/mouse also from system code 0x108
extern int KeyboardByMessages;               // create no DirectInput keyboard device

// Input kinds of CheckAnyKey.
enum : int { InputKindKeyboard = 1, InputKindPad = 2, InputKindMouse = 4, InputKindAll = 7 };

// Pad ids of ReadPadState: 1...16 select a pad; adding PadUseKeyMapping also applies the key
// mapping (PadUseKeyMapping alone: the key mapping of pad 1 only).
enum : int { PadUseKeyMapping = 0x1000, MaxPads = 16, PadInputs = 32, PadKeysPerInput = 4 };

int StartInput();
int EndInput();

int IsKeyDown(int code);
int CheckAnyKey(int kinds);
int ReadPadState(int padId);
int ReadMouseButtons();
int GetPadCount();

int RefreshKeyboardState(int pumpFirst);
int RefreshPadState(int padIndex);

// Activation changes (window procedure) and the per-frame pump.
int ReacquireDevices();
int RefreshEffectState();
int ProcessPadVibration();

// Window message 1135: wParam 1 raises the F10 flag, any other value clears it.
void SetF10Flag(int raised);

// Replaces the keys of one input (0...31) of one pad (1...16); a code <= 0 means none.
int SetPadKeyMapping(int padId, int input, int key1, int key2, int key3, int key4);

// Vibration of a DirectInput pad with force feedback: power 0...10000 (0 stops), length in ms
// or -1 for until stopped.
int StartPadVibration(int padId, int power, int lengthMs);
int StopPadVibration(int padId);

}  // namespace LmLib
