// Finding the joypads: DirectInput game controllers with their axes and force-feedback
// effects, or the multimedia joystick ids when DirectInput is not used.
#include <cstring>

#include "core/log.h"
#include "input/input_state.h"
#include "base/platform_apis.h"
#include "window/window.h"

namespace LmLib {
namespace {

// Finds the joypads and prepares them. StartDirectInputPads releases every pad record and then
// enumerates attached game controllers through whichever DirectInput interface InputState holds.
// Each enumerated device goes to AddPad, which creates the device, sets the joystick data format,
// cooperative level, axis ranges and dead zones, optional force-feedback effects and a
// notification event. A pad is counted only when every required step succeeds. A failed step calls
// ReleasePad, which leaves the record zeroed, so the next AddPad reuses the same slot. Without
// DirectInput, CountMultimediaJoysticks probes joystick ids through CurrentJoystickFunctions,
// which the simulated input can replace.
void CopyName(char* target, const char* source) {
  size_t length = strnlen(source, MAX_PATH - 1);
  memcpy(target, source, length);
  target[length] = '\0';
}

int SetAxisRange(InputDevice* device, DWORD offset) {
  DIPROPRANGE range = {};
  range.diph.dwSize = sizeof(DIPROPRANGE);
  range.diph.dwHeaderSize = sizeof(DIPROPHEADER);
  range.diph.dwObj = offset;
  range.diph.dwHow = DIPH_BYOFFSET;
  // This matches the -1000..1000 scale that ConvertJoystickAxis gives the multimedia path, so
  // PadBits sees the same values on both paths.
  range.lMin = -1000;
  range.lMax = 1000;
  return SUCCEEDED(device->SetProperty(DIPROP_RANGE, &range.diph)) ? 0 : -1;
}

int SetAxisDeadZone(InputDevice* device, DWORD offset, int zoneValue) {
  DIPROPDWORD zone = {};
  zone.diph.dwSize = sizeof(DIPROPDWORD);
  zone.diph.dwHeaderSize = sizeof(DIPROPHEADER);
  zone.diph.dwObj = offset;
  zone.diph.dwHow = DIPH_BYOFFSET;
  zone.dwData = static_cast<DWORD>(zoneValue);
  return SUCCEEDED(device->SetProperty(DIPROP_DEADZONE, &zone.diph)) ? 0 : -1;
}

// Returns 0, or -1 after releasing the device when X or Y cannot be set up.
int SetUpAxes(InputDevice* device, int deadZone) {
  // Only X and Y are required. The results for the other four axes are ignored.
  if (SetAxisRange(device, DIJOFS_X) != 0) {
    LogAdd("ジョイパッドデバイスのＸ軸関係の設定に失敗しました\n");
    return -1;
  }
  if (SetAxisRange(device, DIJOFS_Y) != 0) {
    LogAdd("ジョイパッドデバイスのＹ軸関係の設定に失敗しました\n");
    return -1;
  }
  SetAxisRange(device, DIJOFS_Z);
  SetAxisRange(device, DIJOFS_RX);
  SetAxisRange(device, DIJOFS_RY);
  SetAxisRange(device, DIJOFS_RZ);
  // A dead-zone failure on X or Y is only logged and does not fail the setup.
  if (SetAxisDeadZone(device, DIJOFS_X, deadZone) != 0) {
    LogAdd("ジョイパッドデバイスのＸ軸の無効ゾーンの設定に失敗しました\n");
  }
  if (SetAxisDeadZone(device, DIJOFS_Y, deadZone) != 0) {
    LogAdd("ジョイパッドデバイスのＹ軸の無効ゾーンの設定に失敗しました\n");
  }
  SetAxisDeadZone(device, DIJOFS_Z, deadZone);
  SetAxisDeadZone(device, DIJOFS_RX, deadZone);
  SetAxisDeadZone(device, DIJOFS_RY, deadZone);
  SetAxisDeadZone(device, DIJOFS_RZ, deadZone);
  return 0;
}

// Both effects act on X and Y with infinite duration and full gain. If creation fails, the pointer
// is set to null and the pad stays usable.
void CreatePadEffects(PadRecord* pad) {
  DWORD axes[2] = {DIJOFS_X, DIJOFS_Y};
  LONG polar[2] = {0, 0};
  DIENVELOPE envelope = {};
  envelope.dwSize = sizeof(DIENVELOPE);
  envelope.dwAttackLevel = 0;
  // The sine rises from level 0 over half a second and fades over one second (DI_SECONDS is one
  // second in microseconds). Its period is 1.5 s.
  envelope.dwAttackTime = DI_SECONDS / 2;
  envelope.dwFadeLevel = 0;
  envelope.dwFadeTime = DI_SECONDS;
  DIPERIODIC periodic = {};
  periodic.dwMagnitude = DI_FFNOMINALMAX;
  periodic.dwPeriod = DI_SECONDS * 3 / 2;

  DIEFFECT effect = {};
  effect.dwSize = sizeof(DIEFFECT);
  effect.dwFlags = DIEFF_POLAR | DIEFF_OBJECTOFFSETS;
  effect.dwDuration = INFINITE;
  effect.dwGain = DI_FFNOMINALMAX;
  effect.dwTriggerButton = DIEB_NOTRIGGER;
  effect.cAxes = 2;
  effect.rgdwAxes = axes;
  effect.rglDirection = polar;
  effect.lpEnvelope = &envelope;
  effect.cbTypeSpecificParams = sizeof(DIPERIODIC);
  effect.lpvTypeSpecificParams = &periodic;
  if (FAILED(pad->device->CreateEffect(GUID_Sine, &effect, &pad->periodicEffect, nullptr))) {
    pad->periodicEffect = nullptr;
  }

  // The same DIEFFECT is reused, so the envelope and type-specific pointers must be replaced. The
  // constant force points along +X, given by the Cartesian direction (1, 0).
  LONG cartesian[2] = {1, 0};
  DICONSTANTFORCE constant = {};
  constant.lMagnitude = DI_FFNOMINALMAX;
  effect.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
  effect.rglDirection = cartesian;
  effect.lpEnvelope = nullptr;
  effect.cbTypeSpecificParams = sizeof(DICONSTANTFORCE);
  effect.lpvTypeSpecificParams = &constant;
  if (FAILED(
          pad->device->CreateEffect(GUID_ConstantForce, &effect, &pad->constantEffect, nullptr))) {
    pad->constantEffect = nullptr;
    LogAdd("周期的エフェクトの作成に失敗しました。\n");
  }
}

// Effects are stopped and released before the device. The device is unacquired and its
// notification detached before the event handle closes. The final zeroing makes a second call do
// nothing.
void ReleasePad(PadRecord* pad) {
  if (pad->constantEffect != nullptr) {
    pad->constantEffect->Stop();
    pad->constantEffect->Release();
  }
  if (pad->periodicEffect != nullptr) {
    pad->periodicEffect->Stop();
    pad->periodicEffect->Release();
  }
  if (pad->device != nullptr) {
    pad->device->Unacquire();
    pad->device->SetEventNotification(nullptr);
    pad->device->Release();
  }
  if (pad->event != nullptr) CloseHandle(pad->event);
  memset(pad, 0, sizeof(PadRecord));
}

void ReadPadNames(PadRecord* pad) {
  DIDEVICEINSTANCEA info = {};
  info.dwSize = sizeof(DIDEVICEINSTANCEA);
  if (SUCCEEDED(pad->device->GetDeviceInfo(&info))) {
    CopyName(pad->instanceName, info.tszInstanceName);
    CopyName(pad->productName, info.tszProductName);
  }
  LogIndent();
  LogAddFormat("デバイスの登録名:%s", pad->instanceName);
  LogAddFormat("デバイスの製品登録名:%s", pad->productName);
  LogOutdent();
}

void AddPad(const DIDEVICEINSTANCEA* instance) {
  LogAdd("入力装置を見つけました\n");
  // The slot is padCount, which grows only on success, so a device that fails leaves its slot to
  // the next one.
  PadRecord* pad = &InputState.pads[InputState.padCount];
  memset(pad, 0, sizeof(PadRecord));
  if (CreateInputDevice(instance->guidInstance, &pad->device) != 0) {
    LogAdd("入力装置の取得に失敗しました\n");
    return;
  }
  ReadPadNames(pad);
  if (FAILED(pad->device->SetDataFormat(&JoystickDataFormat))) {
    ReleasePad(pad);
    LogAdd("ジョイパッドデバイスではありませんでした、又は設定に失敗しました\n");
    return;
  }
  if (FAILED(pad->device->SetCooperativeLevel(WindowState.mainWindow,
                                              DISCL_EXCLUSIVE | DISCL_FOREGROUND))) {
    LogAdd("ジョイパッドデバイスの協調レベルの設定に失敗しました\n");
  }
  // Each slot's dead zone comes from PadDeadZone for the index this pad will take.
  if (SetUpAxes(pad->device, PadDeadZone[InputState.padCount]) != 0) {
    ReleasePad(pad);
    return;
  }
  if (!ForceFeedbackOff) CreatePadEffects(pad);
  pad->vibration.playing = 0;
  pad->vibration.power = DI_FFNOMINALMAX;
  // A manual-reset event that starts unsignalled. DI_POLLEDDEVICE is also accepted; such a device
  // still works, because RefreshDevicePad calls Poll before each read.
  pad->event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HRESULT result = pad->event != nullptr ? pad->device->SetEventNotification(pad->event) : E_FAIL;
  if (result != DI_OK && result != DI_POLLEDDEVICE) {
    LogAdd("ジョイパッドイベントのセットアップが失敗しました\n");
    ReleasePad(pad);
    return;
  }
  pad->device->Acquire();
  ClearPadState(&pad->state);
  InputState.padCount++;
  InputState.padsFound = InputState.padCount;
  LogAdd("ジョイパッドの追加は正常に終了しました\n");
}

BOOL CALLBACK EnumeratePad(LPCDIDEVICEINSTANCEA instance, LPVOID) {
  // Enumeration stops before adding when the table is full, and again right after the AddPad that
  // fills the last slot.
  if (InputState.padCount >= MaxPads) return DIENUM_STOP;
  AddPad(instance);
  return InputState.padCount >= MaxPads ? DIENUM_STOP : DIENUM_CONTINUE;
}

}  // namespace

int PadDeadZone[MaxPads] = {
    kDefaultPadDeadZone, kDefaultPadDeadZone, kDefaultPadDeadZone, kDefaultPadDeadZone,
    kDefaultPadDeadZone, kDefaultPadDeadZone, kDefaultPadDeadZone, kDefaultPadDeadZone,
    kDefaultPadDeadZone, kDefaultPadDeadZone, kDefaultPadDeadZone, kDefaultPadDeadZone,
    kDefaultPadDeadZone, kDefaultPadDeadZone, kDefaultPadDeadZone, kDefaultPadDeadZone};

int ApplyPadDeadZone(InputDevice* device, int zone) {
  const DWORD axes[] = {DIJOFS_X, DIJOFS_Y, DIJOFS_Z, DIJOFS_RX, DIJOFS_RY, DIJOFS_RZ};
  int result = 0;
  for (DWORD axis : axes) {
    // A pad without the other axes refuses them; only the stick itself counts.
    if (SetAxisDeadZone(device, axis, zone) != 0 && (axis == DIJOFS_X || axis == DIJOFS_Y))
      result = -1;
  }
  return result;
}

void EndDirectInputPads() {
  // Every record is released, not just the counted ones. ReleasePad skips null members, so zeroed
  // slots are left untouched.
  for (PadRecord& pad : InputState.pads) ReleasePad(&pad);
  InputState.padCount = 0;
  InputState.padsFound = 0;
}

void StartDirectInputPads() {
  EndDirectInputPads();
  LogAdd("ジョイパッドの初期化... \n");
  InputState.padCount = 0;
  // version8 chooses both the interface cast and the device class asked for. Only attached devices
  // are enumerated.
  if (InputState.version8) {
    static_cast<IDirectInput8A*>(InputState.directInput)
        ->EnumDevices(DI8DEVCLASS_GAMECTRL, EnumeratePad, nullptr, DIEDFL_ATTACHEDONLY);
  } else {
    static_cast<IDirectInput7A*>(InputState.directInput)
        ->EnumDevices(DIDEVTYPE_JOYSTICK, EnumeratePad, nullptr, DIEDFL_ATTACHEDONLY);
  }
  LogAdd("ジョイパッドの初期化は正常に終了しました\n");
}

const JoystickFunctions* ActiveJoystickFunctions = nullptr;

JoystickFunctions CurrentJoystickFunctions() {
  // UseSimulatedInput points ActiveJoystickFunctions at the simulated pads. Otherwise the platform
  // pointers are used, and either of them may be null.
  if (ActiveJoystickFunctions != nullptr) return *ActiveJoystickFunctions;
  return {PlatformApis.joyGetDevCapsA, PlatformApis.joyGetPosEx};
}

int CountMultimediaJoysticks() {
  const JoystickFunctions joysticks = CurrentJoystickFunctions();
  if (joysticks.getDevCaps == nullptr) return 0;
  int count = 0;
  // Ids are probed from 0, and the first failure stops the loop, so joysticks after a gap are not
  // counted. hasZAndR needs both Z and R.
  for (UINT id = 0; id < MaxPads; id++) {
    JOYCAPSA caps = {};
    if (joysticks.getDevCaps(id, &caps, sizeof(caps)) != JOYERR_NOERROR) break;
    InputState.pads[id].hasZAndR =
        (caps.wCaps & JOYCAPS_HASZ) != 0 && (caps.wCaps & JOYCAPS_HASR) != 0;
    count++;
  }
  return count;
}

}  // namespace LmLib
