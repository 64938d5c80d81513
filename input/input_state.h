#pragma once
// The process-wide input record shared by the input files. Not part of the public interface.
#include <windows.h>
#include <mmsystem.h>
#include <dinput.h>

#include <cstddef>
#include <cstdint>

#include "input/input.h"

namespace LmLib {

// The device interface of version 8 begins with the same methods as that of version 7, so one
// pointer type serves the devices of both.
using InputDevice = IDirectInputDevice7A;

struct PadVibrationState {
  int Playing;
  int Power;         // 0...10000
  int LengthMs;      // -1: until stopped
  int ElapsedMs;
  int LastTick;      // millisecond clock at the last update
  int ConstantPlaying;  // what was last applied to each effect
  int PeriodicPlaying;
};

struct PadRecord {
  InputDevice* Device;
  IDirectInputEffect* ConstantEffect;
  IDirectInputEffect* PeriodicEffect;
  HANDLE Event;
  DIJOYSTATE State;  // the standard 80-byte joystick data
  int HasZAndR;      // multimedia path only
  int LastRefresh;
  int Refreshed;     // LastRefresh holds a value
  PadVibrationState Vibration;
  char InstanceName[MAX_PATH];
  char ProductName[MAX_PATH];
};

struct InputStateRecord {
  // IDirectInput7A or IDirectInput8A; NoDirectInputObject when input runs without DirectInput.
  void* DirectInput;
  HMODULE DirectInputModule;
  int Version8;
  InputDevice* Keyboard;
  HANDLE KeyboardEvent;
  InputDevice* Mouse;
  unsigned char KeyTable[256];
  // Latched presses by scan code: the clock when the press arrived, 0 for none.
  int KeyPressTime[256];
  int LastKeyboardRefresh;
  int KeyboardRefreshed;
  int KeyboardRefreshRunning;
  int MessageMouseLeft, MessageMouseRight, MessageMouseMiddle, MessageMouseValid;
  PadRecord Pads[MaxPads];
  int PadCount;
  int F10Flag;
  int StartupRunning;
  // Kept across restarts: everything from here on.
  int MappingReady;
  int PadKeyMapping[MaxPads][PadInputs][PadKeysPerInput];
};
extern InputStateRecord InputState;

// Diagnostic setting: skip the version 7 interface and go straight to version 8.
extern int DirectInputVersion7Off;

inline void* const NoDirectInputObject = reinterpret_cast<void*>(static_cast<intptr_t>(-1));

inline int InputStarted() { return InputState.DirectInput != nullptr; }
inline int UsingDirectInput() {
  return InputState.DirectInput != nullptr && InputState.DirectInput != NoDirectInputObject;
}

// The library's millisecond clock.
int InputClock();
// The system code of the system report.
int InputSystemCode();
// Systems from this code on read keyboard and mouse through window messages by default.
constexpr int kMessageKeyboardSystemCode = 0x108;

// Preamble of the queries: 1 when the caller may answer, else 0 with *result set.
int InputQueryPreamble(int* result);

// The keyboard and mouse buttons come from the window-message key state.
int UseMessageKeyboard();

// Device helpers (input_devices.cpp).
int CreateInputDevice(REFGUID guid, InputDevice** device);
int StartMouseDevice();
int StartKeyboardDevice();
void EndKeyboardAndMouse();

// Joypads (input_pads_setup.cpp, input_pads.cpp).
void StartDirectInputPads();
void EndDirectInputPads();
int CountMultimediaJoysticks();
int ConvertJoystickAxis(uint32_t value);
void WriteDefaultKeyMapping();

// The DirectInput data formats (input_formats.cpp).
extern const DIDATAFORMAT KeyboardDataFormat;
extern const DIDATAFORMAT MouseDataFormat;
extern const DIDATAFORMAT JoystickDataFormat;

// Virtual key to scan code, used by the message path (input_keyboard.cpp).
struct VirtualKeyEntry {
  unsigned char VirtualKey;
  unsigned char ScanCode;
};
extern const VirtualKeyEntry VirtualKeyTable[100];

// A latched press that no query has read yet stops counting after this long.
constexpr int kKeyPressHoldMs = 1000;

// The latch of presses (see NoteKeyPressed): ApplyKeyPressLatch after each refresh of the key
// table; a query takes the presses it has read.
void LatchKeyPress(int scanCode);
void ApplyKeyPressLatch();
void TakeKeyPress(int scanCode);
void TakeAllKeyPresses();

}  // namespace LmLib
