// The simulated DirectInput: its record, the DirectInput objects of both versions, and the
// switch between it and the system's DirectInput.
#include "input/input_sim.h"
#include "input/input_sim_com.h"

#include <cstring>

namespace LmLib {

// Simulates DirectInput 7 and 8 objects over the global SimInput record. SimCreateDirectInput
// returns one of two COM classes, and both delegate to SimDirectInputCore for reference counting,
// version checks, device creation, enumeration and status. Pads added with SimAddPad take GUIDs
// from PadGuid, so enumeration (through SimFillPadInstance) and CreateDevice agree on the pad
// index. The same pad records answer the multimedia joystick calls through kSimJoysticks.
// UseSimulatedInput and UseSystemInput swap the object source and joystick functions, but only
// while input is not started. SimSetKey and SimPadChanged change the reported state and set a
// device's notification event when that device is acquired.
SimInputRecord SimInput;

namespace {

// Every pad gets an instance and a product id of its own; the last bytes tell them apart.
GUID PadGuid(int index, BYTE kind) {
  GUID guid = {0x4C6D5061, 0x6453, 0x696D, {0x80, 0x00, 0x4C, 0x6D, 0x4C, 0x69, kind, 0}};
  // Only Data4[6] (the kind) and Data4[7] (the index) vary. With at most kSimMaxPads = 20 pads,
  // the index fits in the byte.
  guid.Data4[7] = static_cast<BYTE>(index);
  return guid;
}

constexpr BYTE kInstanceKind = 1;
constexpr BYTE kProductKind = 2;

template <size_t kSize>
void CopyText(char (&target)[kSize], const char* source) {
  // A null source gives an empty string. A longer source is cut to kSize-1 characters, and the
  // result is always terminated.
  size_t length = source != nullptr ? strnlen(source, kSize - 1) : 0;
  if (length > 0) memcpy(target, source, length);
  target[length] = '\0';
}

}  // namespace

void SimFillPadInstance(int index, int version, DIDEVICEINSTANCEA* info) {
  const SimPadRecord& pad = SimInput.pads[index];
  memset(info, 0, sizeof(*info));
  info->dwSize = sizeof(*info);
  info->guidInstance = PadGuid(index, kInstanceKind);
  info->guidProduct = PadGuid(index, kProductKind);
  // The subtype goes in the second byte of dwDevType. Version 7 also sets the HID flag.
  info->dwDevType = version == 8 ? (DI8DEVTYPE_GAMEPAD | (DI8DEVTYPEGAMEPAD_STANDARD << 8))
                                 : (DIDEVTYPE_JOYSTICK | (DIDEVTYPEJOYSTICK_GAMEPAD << 8));
  if (version != 8) info->dwDevType |= DIDEVTYPE_HID;
  CopyText(info->tszInstanceName, pad.instanceName);
  CopyText(info->tszProductName, pad.productName);
  if (pad.forceFeedback) info->guidFFDriver = PadGuid(index, 3);
}

namespace {

// The pad a device GUID names, kSimKeyboard / kSimMouse for the system devices, or -100.
constexpr int kNoDevice = -100;
// Keyboard and mouse are matched first. Pad GUIDs are matched up to padCount, whether or not the
// pad is attached; Create and Status check attachment themselves.
int DeviceFromGuid(REFGUID guid) {
  if (IsEqualGUID(guid, GUID_SysKeyboard)) return kSimKeyboard;
  if (IsEqualGUID(guid, GUID_SysMouse)) return kSimMouse;
  for (int i = 0; i < SimInput.padCount; i++) {
    if (IsEqualGUID(guid, PadGuid(i, kInstanceKind))) return i;
  }
  return kNoDevice;
}

// The device classes each version asks for: game controllers are 4 in both.
int PadsWanted(DWORD type, int version) {
  if (type == 0) return 1;  // all devices
  // Only pads are ever enumerated, so the keyboard and mouse never reach the callback even when
  // all devices are asked for.
  return version == 8 ? type == DI8DEVCLASS_GAMECTRL : type == DIDEVTYPE_JOYSTICK;
}

// What both versions share: reference count, initialisation, device creation and enumeration.
struct SimDirectInputCore {
  // The count starts at 1 for the creator's reference. The constructor counts the object in
  // liveObjects, and Drop removes it when the count reaches zero.
  LONG references = 1;
  int version;
  int initialised = 0;

  explicit SimDirectInputCore(int v) : version(v) { SimInput.liveObjects++; }

  HRESULT Initialize(HINSTANCE instance, DWORD asked) {
    if (instance == nullptr) return DIERR_INVALIDPARAM;
    const DWORD own = version == 8 ? 0x800 : 0x700;
    // A version 8 object accepts only 0x800. A version 7 object accepts 0x300 to 0x700. For
    // example, 0x500 succeeds on version 7, while 0x800 there returns
    // DIERR_BETADIRECTINPUTVERSION.
    if (asked > own) return DIERR_BETADIRECTINPUTVERSION;
    if (asked < (version == 8 ? 0x800u : 0x300u)) return DIERR_OLDDIRECTINPUTVERSION;
    initialised = 1;
    return DI_OK;
  }

  HRESULT Create(REFGUID guid, IDirectInputDevice8A** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // *out is already null here, so every failure returns a null device. Keyboard and mouse
    // (negative numbers) skip the pad checks.
    if (!initialised) return DIERR_NOTINITIALIZED;
    int device = DeviceFromGuid(guid);
    if (device == kNoDevice) return DIERR_DEVICENOTREG;
    if (device >= 0) {
      const SimPadRecord& pad = SimInput.pads[device];
      if (!pad.attached) return DIERR_DEVICENOTREG;
      if (pad.refuseCreate) return DIERR_GENERIC;
    }
    *out = SimCreateDevice(device);
    return DI_OK;
  }

  HRESULT Enumerate(DWORD type, LPDIENUMDEVICESCALLBACKA callback, void* context, DWORD flags) {
    if (callback == nullptr) return DIERR_INVALIDPARAM;
    if (!initialised) return DIERR_NOTINITIALIZED;
    // A device class that is not wanted returns DI_OK without calling the callback.
    if (!PadsWanted(type, version)) return DI_OK;
    for (int i = 0; i < SimInput.padCount; i++) {
      const SimPadRecord& pad = SimInput.pads[i];
      if ((flags & DIEDFL_ATTACHEDONLY) && !pad.attached) continue;
      if ((flags & DIEDFL_FORCEFEEDBACK) && !pad.forceFeedback) continue;
      DIDEVICEINSTANCEA info;
      SimFillPadInstance(i, version, &info);
      if (callback(&info, context) == DIENUM_STOP) break;
    }
    return DI_OK;
  }

  HRESULT Status(REFGUID guid) {
    int device = DeviceFromGuid(guid);
    if (device == kNoDevice) return DIERR_DEVICENOTREG;
    // Keyboard and mouse always report DI_OK. A detached pad reports DI_NOTATTACHED.
    return device < 0 || SimInput.pads[device].attached ? DI_OK : DI_NOTATTACHED;
  }

  ULONG Drop() {
    // liveObjects falls only when the last reference goes, so it counts objects, not references.
    ULONG left = static_cast<ULONG>(InterlockedDecrement(&references));
    if (left == 0) SimInput.liveObjects--;
    return left;
  }
};

class SimDirectInput8 final : public IDirectInput8A {
 public:
  SimDirectInputCore core{8};

  HRESULT WINAPI QueryInterface(REFIID id, void** object) override {
    return SimQueryInterface(this, id, object, {&IID_IDirectInput8A});
  }
  ULONG WINAPI AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&core.references));
  }
  ULONG WINAPI Release() override {
    ULONG left = core.Drop();
    // The count is returned from the local, since the object is gone after delete.
    if (left == 0) delete this;
    return left;
  }
  HRESULT WINAPI CreateDevice(REFGUID guid, LPDIRECTINPUTDEVICE8A* device,
                              LPUNKNOWN outer) override {
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return core.Create(guid, device);
  }
  HRESULT WINAPI EnumDevices(DWORD type, LPDIENUMDEVICESCALLBACKA callback, LPVOID context,
                             DWORD flags) override {
    return core.Enumerate(type, callback, context, flags);
  }
  HRESULT WINAPI GetDeviceStatus(REFGUID guid) override { return core.Status(guid); }
  HRESULT WINAPI RunControlPanel(HWND, DWORD) override { return E_NOTIMPL; }
  HRESULT WINAPI Initialize(HINSTANCE instance, DWORD version) override {
    return core.Initialize(instance, version);
  }
  HRESULT WINAPI FindDevice(REFGUID, LPCSTR, LPGUID) override { return E_NOTIMPL; }
  HRESULT WINAPI EnumDevicesBySemantics(LPCSTR, LPDIACTIONFORMATA, LPDIENUMDEVICESBYSEMANTICSCBA,
                                        LPVOID, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI ConfigureDevices(LPDICONFIGUREDEVICESCALLBACK, LPDICONFIGUREDEVICESPARAMSA, DWORD,
                                  LPVOID) override {
    return E_NOTIMPL;
  }
};

class SimDirectInput7 final : public IDirectInput7A {
 public:
  SimDirectInputCore core{7};

  HRESULT WINAPI QueryInterface(REFIID id, void** object) override {
    return SimQueryInterface(this, id, object,
                             {&IID_IDirectInputA, &IID_IDirectInput2A, &IID_IDirectInput7A});
  }
  ULONG WINAPI AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&core.references));
  }
  ULONG WINAPI Release() override {
    ULONG left = core.Drop();
    if (left == 0) delete this;
    return left;
  }
  HRESULT WINAPI CreateDevice(REFGUID guid, LPDIRECTINPUTDEVICEA* device,
                              LPUNKNOWN outer) override {
    if (device == nullptr) return E_POINTER;
    *device = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    IDirectInputDevice8A* created = nullptr;
    // On failure, Create leaves created null, so *device is null as well.
    HRESULT result = core.Create(guid, &created);
    *device = created;
    return result;
  }
  HRESULT WINAPI EnumDevices(DWORD type, LPDIENUMDEVICESCALLBACKA callback, LPVOID context,
                             DWORD flags) override {
    return core.Enumerate(type, callback, context, flags);
  }
  HRESULT WINAPI GetDeviceStatus(REFGUID guid) override { return core.Status(guid); }
  HRESULT WINAPI RunControlPanel(HWND, DWORD) override { return E_NOTIMPL; }
  HRESULT WINAPI Initialize(HINSTANCE instance, DWORD version) override {
    return core.Initialize(instance, version);
  }
  HRESULT WINAPI FindDevice(REFGUID, LPCSTR, LPGUID) override { return E_NOTIMPL; }
  HRESULT WINAPI CreateDeviceEx(REFGUID guid, REFIID id, LPVOID* device, LPUNKNOWN outer) override {
    if (device == nullptr) return E_POINTER;
    *device = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    // Only the version 1, 2 and 7 device interfaces can be requested.
    if (!IsEqualIID(id, IID_IDirectInputDeviceA) && !IsEqualIID(id, IID_IDirectInputDevice2A) &&
        !IsEqualIID(id, IID_IDirectInputDevice7A)) {
      return E_NOINTERFACE;
    }
    IDirectInputDevice8A* created = nullptr;
    HRESULT result = core.Create(guid, &created);
    *device = static_cast<IDirectInputDevice7A*>(created);
    return result;
  }
};

}  // namespace

// Both outputs are cleared even on failure, and module is never set. directInputVersion records
// the version of the object made last.
HRESULT SimCreateDirectInput(const char*, REFCLSID classId, REFIID interfaceId, void** object,
                             HMODULE* module) {
  *object = nullptr;
  *module = nullptr;
  if (IsEqualCLSID(classId, CLSID_DirectInput)) {
    if (SimInput.refuseVersion7) return REGDB_E_CLASSNOTREG;
    if (!IsEqualIID(interfaceId, IID_IDirectInput7A)) return E_NOINTERFACE;
    *object = static_cast<IDirectInput7A*>(new SimDirectInput7());
    SimInput.directInputVersion = 7;
    return S_OK;
  }
  if (IsEqualCLSID(classId, CLSID_DirectInput8)) {
    if (SimInput.refuseVersion8) return REGDB_E_CLASSNOTREG;
    if (!IsEqualIID(interfaceId, IID_IDirectInput8A)) return E_NOINTERFACE;
    *object = static_cast<IDirectInput8A*>(new SimDirectInput8());
    SimInput.directInputVersion = 8;
    return S_OK;
  }
  return REGDB_E_CLASSNOTREG;
}

// Zeroing clears both refuse flags, the pads, the keys and the object counts.
void SimInputReset() { memset(&SimInput, 0, sizeof(SimInput)); }

SimPadRecord* SimAddPad(const char* instanceName, const char* productName, int axisMask,
                        int buttonCount, int povCount, int forceFeedback) {
  if (SimInput.padCount >= kSimMaxPads) return nullptr;
  SimPadRecord* pad = &SimInput.pads[SimInput.padCount++];
  memset(pad, 0, sizeof(*pad));
  CopyText(pad->instanceName, instanceName);
  CopyText(pad->productName, productName);
  // The mask keeps only the kSimAxes low bits. Buttons are clamped to 0..32 and hats to 0..4; for
  // example, 40 buttons become 32.
  pad->axisMask = axisMask & ((1 << kSimAxes) - 1);
  pad->buttonCount = buttonCount < 0 ? 0 : buttonCount > 32 ? 32 : buttonCount;
  pad->povCount = povCount < 0 ? 0 : povCount > 4 ? 4 : povCount;
  pad->forceFeedback = forceFeedback;
  pad->attached = 1;
  // Axes start at 32767, the centre of the raw 0..65535 range. Hats start centred at 0xFFFFFFFF.
  pad->rawMin = 0;
  pad->rawMax = 65535;
  for (LONG& value : pad->axis) value = 32767;
  for (DWORD& hat : pad->pov) hat = 0xFFFFFFFFu;
  return pad;
}

void SimPadChanged(int index) {
  if (index < 0 || index >= SimInput.padCount) return;
  SimDeviceState& device = SimInput.pads[index].device;
  // Only an acquired pad with an event gets signalled. An out-of-range index is ignored.
  if (device.acquired && device.event != nullptr) SetEvent(device.event);
}

void SimSetKey(int code, int down) {
  // Codes outside 0..255 change nothing. The state is updated even when the keyboard is not
  // acquired, but a buffered event is recorded only when it is.
  if (code < 0 || code > 255) return;
  SimInput.keys[code] = down ? 0x80 : 0;
  SimDeviceState& keyboard = SimInput.keyboard;
  if (!keyboard.acquired) return;
  if (keyboard.bufferSize > 0) {
    // The limit is min(bufferSize, kSimMaxKeyEvents). For example, with bufferSize 16 the 17th
    // event is dropped and keyEventsLost is set.
    const int limit = static_cast<int>(keyboard.bufferSize) < kSimMaxKeyEvents
                          ? static_cast<int>(keyboard.bufferSize)
                          : kSimMaxKeyEvents;
    if (SimInput.keyEventCount < limit) {
      SimInput.keyEvents[SimInput.keyEventCount++] = {static_cast<BYTE>(code),
                                                      static_cast<BYTE>(down ? 1 : 0)};
    } else {
      SimInput.keyEventsLost = 1;
    }
  }
  if (keyboard.event != nullptr) SetEvent(keyboard.event);
}

SimEffectRecord* SimFindEffect(int padIndex, REFGUID type) {
  if (padIndex < 0 || padIndex >= SimInput.padCount) return nullptr;
  SimPadRecord& pad = SimInput.pads[padIndex];
  // The search runs from the newest effect down, so the most recent effect of the type wins.
  for (int i = pad.effectCount - 1; i >= 0; i--) {
    if (IsEqualGUID(pad.effects[i].type, type)) return &pad.effects[i];
  }
  return nullptr;
}

namespace {

// The multimedia joystick functions over the same pads: joystick id n is pad n. They report
// the pads' own units and, like the platform's, a centred hat as 0xFFFF.
MMRESULT WINAPI SimJoyGetDevCaps(UINT_PTR id, LPJOYCAPSA caps, UINT size) {
  // size must be exactly sizeof(JOYCAPSA). Ids at or past MaxPads are parameter errors. Ids past
  // padCount, or pads that are detached, report unplugged.
  if (caps == nullptr || size != sizeof(JOYCAPSA) || id >= MaxPads) return JOYERR_PARMS;
  if (id >= static_cast<UINT_PTR>(SimInput.padCount) || !SimInput.pads[id].attached)
    return JOYERR_UNPLUGGED;
  const SimPadRecord& pad = SimInput.pads[id];
  memset(caps, 0, sizeof(*caps));
  CopyText(caps->szPname, pad.productName);
  caps->wXmax = caps->wYmax = caps->wZmax = caps->wRmax = static_cast<UINT>(pad.rawMax);
  caps->wXmin = caps->wYmin = caps->wZmin = caps->wRmin = static_cast<UINT>(pad.rawMin);
  caps->wNumButtons = caps->wMaxButtons = static_cast<UINT>(pad.buttonCount);
  caps->wMaxAxes = 6;
  // wNumAxes counts the set bits of axisMask. HASR follows Rz.
  for (int axis = 0; axis < kSimAxes; axis++) caps->wNumAxes += (pad.axisMask >> axis) & 1;
  if (pad.axisMask & SimAxisBit(kSimAxisZ)) caps->wCaps |= JOYCAPS_HASZ;
  if (pad.axisMask & SimAxisBit(kSimAxisRz)) caps->wCaps |= JOYCAPS_HASR;
  if (pad.povCount > 0) caps->wCaps |= JOYCAPS_HASPOV | JOYCAPS_POVCTS;
  return JOYERR_NOERROR;
}

MMRESULT WINAPI SimJoyGetPosEx(UINT id, LPJOYINFOEX info) {
  if (info == nullptr || info->dwSize != sizeof(JOYINFOEX) || id >= MaxPads) return JOYERR_PARMS;
  if (id >= static_cast<UINT>(SimInput.padCount) || !SimInput.pads[id].attached)
    return JOYERR_UNPLUGGED;
  const SimPadRecord& pad = SimInput.pads[id];
  auto axis = [&pad](SimAxis which) {
    // An axis missing from the mask reads 0, which ConvertJoystickAxis turns into -1000.
    return (pad.axisMask & SimAxisBit(which)) ? static_cast<DWORD>(pad.axis[which]) : 0u;
  };
  info->dwXpos = axis(kSimAxisX);
  info->dwYpos = axis(kSimAxisY);
  info->dwZpos = axis(kSimAxisZ);
  info->dwRpos = axis(kSimAxisRz);
  info->dwUpos = axis(kSimAxisRx);
  info->dwVpos = axis(kSimAxisRy);
  info->dwButtons = 0;
  info->dwButtonNumber = 0;
  // Only the first buttonCount buttons are reported, and dwButtonNumber counts the pressed ones.
  for (int button = 0; button < pad.buttonCount; button++) {
    if (pad.buttons[button] & 0x80) {
      info->dwButtons |= 1u << button;
      info->dwButtonNumber++;
    }
  }
  const DWORD hat = pad.povCount > 0 ? pad.pov[0] : 0xFFFFFFFFu;
  // Only the first hat is used. Any hat whose low 16 bits are all set reports JOY_POVCENTERED.
  info->dwPOV = (hat & 0xFFFF) == 0xFFFF ? JOY_POVCENTERED : hat;
  return JOYERR_NOERROR;
}

const JoystickFunctions kSimJoysticks = {SimJoyGetDevCaps, SimJoyGetPosEx};

}  // namespace

int UseSimulatedInput() {
  if (InputStarted()) return -1;
  // After this, StartInput takes its object from SimCreateDirectInput, and multimedia joystick
  // reads go to the simulated pads.
  ActiveDirectInputSource = SimCreateDirectInput;
  ActiveJoystickFunctions = &kSimJoysticks;
  return 0;
}

int UseSystemInput() {
  if (InputStarted()) return -1;
  ActiveDirectInputSource = CreateSystemDirectInput;
  // A null table makes CurrentJoystickFunctions fall back to the platform functions.
  ActiveJoystickFunctions = nullptr;
  return 0;
}

}  // namespace LmLib
