// Activation changes and force feedback: re-acquiring the devices and keeping each pad's
// effects in step with its vibration state.
#include "input/input_state.h"
#include "window/window.h"

namespace LmLib {

namespace {

void ApplyEffect(IDirectInputEffect* effect, int wanted, int* applied) {
  if (effect == nullptr || wanted == *applied) return;
  if (wanted) {
    effect->Start(1, 0);
  } else {
    effect->Stop();
  }
  *applied = wanted;
}

void SetConstantPower(PadRecord* pad) {
  if (pad->ConstantEffect == nullptr) return;
  DICONSTANTFORCE constant = {};
  constant.lMagnitude = pad->Vibration.Power;
  DIEFFECT effect = {};
  effect.dwSize = sizeof(DIEFFECT);
  effect.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
  effect.cbTypeSpecificParams = sizeof(DICONSTANTFORCE);
  effect.lpvTypeSpecificParams = &constant;
  pad->ConstantEffect->SetParameters(&effect, DIEP_TYPESPECIFICPARAMS);
}

PadRecord* VibrationPad(int padId) {
  if (!UsingDirectInput() || padId < 1 || padId > InputState.PadCount) return nullptr;
  PadRecord* pad = &InputState.Pads[padId - 1];
  return pad->Device != nullptr ? pad : nullptr;
}

}  // namespace

int ReacquireDevices() {
  if (!UsingDirectInput()) return 0;
  DWORD level = WindowState.WindowActive ? (DISCL_EXCLUSIVE | DISCL_FOREGROUND)
                                         : (DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
  for (int i = 0; i < InputState.PadCount; i++) {
    InputDevice* device = InputState.Pads[i].Device;
    if (device == nullptr) continue;
    device->Unacquire();
    device->SetCooperativeLevel(WindowState.MainWindow, level);
    device->Acquire();
  }
  if (InputState.Keyboard != nullptr) {
    InputState.Keyboard->Unacquire();
    InputState.Keyboard->Acquire();
  }
  return 0;
}

int RefreshEffectState() {
  if (!UsingDirectInput()) return 0;
  int active = WindowState.WindowActive != 0;
  for (int i = 0; i < InputState.PadCount; i++) {
    PadRecord* pad = &InputState.Pads[i];
    if (pad->Device == nullptr) continue;
    PadVibrationState* vibration = &pad->Vibration;
    int constant = active && vibration->Playing;
    int periodic = active && vibration->Playing && vibration->Power > 5000;
    ApplyEffect(pad->ConstantEffect, constant, &vibration->ConstantPlaying);
    ApplyEffect(pad->PeriodicEffect, periodic, &vibration->PeriodicPlaying);
  }
  return 0;
}

int ProcessPadVibration() {
  if (!UsingDirectInput()) return 0;
  int now = InputClock();
  for (int i = 0; i < InputState.PadCount; i++) {
    PadRecord* pad = &InputState.Pads[i];
    PadVibrationState* vibration = &pad->Vibration;
    if (pad->Device == nullptr || !vibration->Playing || vibration->LengthMs < 0) continue;
    int passed = now - vibration->LastTick;
    if (passed < 0) passed = 0;  // the clock went backwards: count from now on
    vibration->LastTick = now;
    vibration->ElapsedMs += passed;
    if (vibration->ElapsedMs >= vibration->LengthMs) {
      vibration->Playing = 0;
      vibration->Power = DI_FFNOMINALMAX;
    }
  }
  return RefreshEffectState();
}

int StartPadVibration(int padId, int power, int lengthMs) {
  PadRecord* pad = VibrationPad(padId);
  if (pad == nullptr) return -1;
  if (power <= 0) return StopPadVibration(padId);
  PadVibrationState* vibration = &pad->Vibration;
  vibration->Playing = 1;
  vibration->Power = power > DI_FFNOMINALMAX ? DI_FFNOMINALMAX : power;
  vibration->LengthMs = lengthMs < 0 ? -1 : lengthMs;
  vibration->ElapsedMs = 0;
  vibration->LastTick = InputClock();
  SetConstantPower(pad);
  return RefreshEffectState();
}

int StopPadVibration(int padId) {
  PadRecord* pad = VibrationPad(padId);
  if (pad == nullptr) return -1;
  pad->Vibration.Playing = 0;
  pad->Vibration.Power = DI_FFNOMINALMAX;
  return RefreshEffectState();
}

}  // namespace LmLib
