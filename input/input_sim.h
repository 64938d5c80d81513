#pragma once
// The simulated DirectInput: a DirectInput object (version 7 and version 8 interfaces), the
// system keyboard and mouse, and game pads whose objects, state and force-feedback effects a
// test sets; the same pads also answer the multimedia joystick functions. Input's own code talks
// to it through the same COM interfaces as to the system's DirectInput; UseSimulatedInput()
// before input starts selects it.
//
// It behaves as DirectInput documents where the library depends on it: data formats are matched
// against the device's objects (a required object the pad lacks refuses the format), axis
// properties are looked up by their offset in the format set, axis values come out through the
// range, dead zone and saturation set, reads need an acquired device, a foreground device loses
// its acquisition when its window is not the foreground one, an exclusive level is needed to
// play effects, and unacquiring a force-feedback device stops its effects. Calls the library
// never makes answer E_NOTIMPL.
#include "input/input_state.h"

namespace LmLib {

enum SimAxis : int {
  kSimAxisX,
  kSimAxisY,
  kSimAxisZ,
  kSimAxisRx,
  kSimAxisRy,
  kSimAxisRz,
  kSimAxes
};
constexpr int SimAxisBit(SimAxis axis) { return 1 << axis; }

// More pads than the library takes, so its limit can be seen.
constexpr int kSimMaxPads = 20;
constexpr int kSimMaxEffects = 8;
constexpr int kSimMaxKeyEvents = 256;

// One effect made with CreateEffect.
struct SimEffectRecord {
  GUID type;
  int live;  // not yet released
  int playing;
  int starts, stops;
  DWORD directionFlags;  // DIEFF_CARTESIAN / DIEFF_POLAR / DIEFF_SPHERICAL
  DWORD axisCount;
  DWORD duration, gain, triggerButton;
  int hasEnvelope;
  DIENVELOPE envelope;
  LONG magnitude;  // constant force: lMagnitude; periodic: dwMagnitude
  DWORD period;    // periodic only
};

// What a device object keeps of the library's settings.
struct SimDeviceState {
  int live;           // device objects made and not yet released
  int formatSet;      // SetDataFormat succeeded
  DWORD formatFlags;  // DIDF_ABSAXIS / DIDF_RELAXIS
  DWORD dataSize;
  int acquired;
  HWND window;
  DWORD cooperativeLevel;  // 0 until set
  HANDLE event;
  DWORD bufferSize;
  int acquires, unacquires;  // successful calls
};

struct SimPadRecord {
  // What the pad is: set before input starts.
  char instanceName[MAX_PATH];
  char productName[MAX_PATH];
  int axisMask;  // SimAxisBit of each axis it has
  int buttonCount;
  int povCount;
  int forceFeedback;
  int attached;  // 0: pulled out; it is not enumerated and every read fails
  int refuseCreate;
  int refuseDataFormat;
  int refuseConstantForce;
  LONG rawMin, rawMax;  // the axes' own units (0...65535)

  // What the pad reports: set at any time, then SimPadChanged().
  LONG axis[kSimAxes];
  DWORD pov[4];
  BYTE buttons[32];

  // What the library set and did.
  SimDeviceState device;
  int axisOffset[kSimAxes];  // offsets in the data format set, -1 when not in it
  int povOffset[4];
  int buttonOffset[32];
  LONG rangeMin[kSimAxes], rangeMax[kSimAxes];
  DWORD deadZone[kSimAxes], saturation[kSimAxes];
  int polls, reads;
  SimEffectRecord effects[kSimMaxEffects];
  int effectCount;
};

struct SimKeyEvent {
  BYTE code;
  BYTE down;
};

struct SimInputRecord {
  int refuseVersion7, refuseVersion8;  // creating the object fails (not registered)
  SimPadRecord pads[kSimMaxPads];
  int padCount;  // pads that exist, attached or not

  BYTE keys[256];  // keyboard state (0x80: down); change through SimSetKey
  SimKeyEvent keyEvents[kSimMaxKeyEvents];
  int keyEventCount;
  int keyEventsLost;  // the buffer overflowed
  BYTE mouseButtons[8];
  SimDeviceState keyboard, mouse;

  int liveObjects;         // every object made and not yet released
  int directInputVersion;  // 7 or 8: the object made last
};

extern SimInputRecord SimInput;

// No pads, nothing pressed, both versions available. Call while input is not started.
void SimInputReset();
// Adds a pad with the axes asked (SimAxisBit), buttons and hats, centred and released;
// returns its record (null when kSimMaxPads exist).
SimPadRecord* SimAddPad(const char* instanceName, const char* productName, int axisMask,
                        int buttonCount, int povCount, int forceFeedback);
// The pad's state changed: DirectInput signals its notification event.
void SimPadChanged(int index);
// A key goes down or up: the state, the buffered event, the notification.
void SimSetKey(int code, int down);
// The last effect of the type made for the pad, or null.
SimEffectRecord* SimFindEffect(int padIndex, REFGUID type);

// Selects where StartInput gets its DirectInput object, and what answers the multimedia
// joystick functions (joystick id n is pad n) when input runs without DirectInput; -1 while
// input runs.
int UseSimulatedInput();
int UseSystemInput();

// The simulated DirectInput as a source of objects (as CreateDirectInputObject).
HRESULT SimCreateDirectInput(const char* dll, REFCLSID classId, REFIID interfaceId, void** object,
                             HMODULE* module);
// The simulated devices (input_sim_device.cpp). padIndex -1: keyboard, -2: mouse.
constexpr int kSimKeyboard = -1;
constexpr int kSimMouse = -2;
IDirectInputDevice8A* SimCreateDevice(int padIndex);
// The instance record of a pad as the DirectInput object of that version enumerates it.
void SimFillPadInstance(int index, int version, DIDEVICEINSTANCEA* info);

}  // namespace LmLib
