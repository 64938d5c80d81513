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
  int playing;
  int power;     // 0...10000
  int lengthMs;  // -1: until stopped
  int elapsedMs;
  int lastTick;         // millisecond clock at the last update
  int constantPlaying;  // what was last applied to each effect
  int periodicPlaying;
};

struct PadRecord {
  InputDevice* device;
  IDirectInputEffect* constantEffect;
  IDirectInputEffect* periodicEffect;
  HANDLE event;
  DIJOYSTATE state;  // the standard 80-byte joystick data
  int hasZAndR;      // multimedia path only
  int lastRefresh;
  int refreshed;  // LastRefresh holds a value
  PadVibrationState vibration;
  char instanceName[MAX_PATH];
  char productName[MAX_PATH];
};

struct InputStateRecord {
  // IDirectInput7A or IDirectInput8A; NoDirectInputObject when input runs without DirectInput.
  void* directInput;
  HMODULE directInputModule;
  int version8;
  InputDevice* keyboard;
  HANDLE keyboardEvent;
  InputDevice* mouse;
  unsigned char keyTable[256];
  // Latched presses by scan code: the clock when the press arrived, 0 for none.
  int keyPressTime[256];
  int lastKeyboardRefresh;
  int keyboardRefreshed;
  int keyboardRefreshRunning;
  int messageMouseLeft, messageMouseRight, messageMouseMiddle, messageMouseValid;
  PadRecord pads[MaxPads];
  int padCount;
  // Pads that answered at start-up. Without DirectInput padCount stays 16, so that every
  // multimedia joystick id is polled, and this is what a game is told.
  int padsFound;
  int f10Flag;
  int startupRunning;
  // Kept across restarts: everything from here on.
  int mappingReady;
  int padKeyMapping[MaxPads][PadInputs][PadKeysPerInput];
};
extern InputStateRecord InputState;

// Where StartInput gets its DirectInput object (class and interface as COM names them): the
// system's in-process server in dll, or the simulated DirectInput (input_sim.h). *module gets
// the library to free after the object's release, or null.
using DirectInputSource = HRESULT (*)(const char* dll, REFCLSID classId, REFIID interfaceId,
                                      void** object, HMODULE* module);
HRESULT CreateSystemDirectInput(const char* dll, REFCLSID classId, REFIID interfaceId,
                                void** object, HMODULE* module);
extern DirectInputSource ActiveDirectInputSource;

// The multimedia joystick functions used without DirectInput: the platform's (looked up at
// start-up) unless the simulated DirectInput's pads answer them too.
struct JoystickFunctions {
  MMRESULT(WINAPI* getDevCaps)(UINT_PTR, LPJOYCAPSA, UINT);
  MMRESULT(WINAPI* getPosEx)(UINT, LPJOYINFOEX);
};
extern const JoystickFunctions* ActiveJoystickFunctions;  // null: the platform's
JoystickFunctions CurrentJoystickFunctions();

// Diagnostic setting: skip the version 7 interface and go straight to version 8.
extern int DirectInputVersion7Off;

// Dead zone of each pad's axes in 1/10000 of their travel (SetPadDeadZone; 3500 by default).
constexpr int kDefaultPadDeadZone = 3500;
extern int PadDeadZone[MaxPads];
// Sets the dead zone of the six axes of a DirectInput pad; 0, or -1 when X or Y refused it.
int ApplyPadDeadZone(InputDevice* device, int zone);

// Releasing (unacquiring) a force-feedback device stops its effects: what was applied is
// forgotten, so that the next RefreshEffectState starts them again.
void NoteEffectsStopped(PadRecord* pad);

// A pad state with nothing held: axes centred, buttons up and the hats centred (a zeroed hat
// would read as pushed up).
void ClearPadState(DIJOYSTATE* state);

inline void* const NoDirectInputObject = reinterpret_cast<void*>(static_cast<intptr_t>(-1));

inline int InputStarted() { return InputState.directInput != nullptr; }
inline int UsingDirectInput() {
  return InputState.directInput != nullptr && InputState.directInput != NoDirectInputObject;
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
  unsigned char virtualKey;
  unsigned char scanCode;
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
