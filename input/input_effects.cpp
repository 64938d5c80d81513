// Activation changes and force feedback: re-acquiring the devices and keeping each pad's
// effects in step with its vibration state.
#include "input/input_state.h"
#include "core/log_lines.h"
#include "window/window.h"

namespace LmLib {

namespace {

// A start that the device refused (not acquired exclusively yet) is not noted, so the next
// refresh tries again. A refused stop still counts: a device that is not acquired plays nothing.
void ApplyEffect(IDirectInputEffect* effect, int wanted, int* applied) {
  // Returns early for a missing effect or when the wanted state already matches the noted one:
  // wanted 1 with applied 1 skips Start.
  if (effect == nullptr || wanted == *applied) return;
  if (wanted) {
    // One iteration, no flags.
    if (SUCCEEDED(effect->Start(1, 0))) *applied = 1;
  } else {
    effect->Stop();
    *applied = 0;
  }
}

// Pushes the current power as the constant-force magnitude. Only the type-specific parameters are
// passed, so the rest of the effect's setup stays as created.
void SetConstantPower(PadRecord* pad) {
  if (pad->constantEffect == nullptr) return;
  DICONSTANTFORCE constant = {};
  constant.lMagnitude = pad->vibration.power;
  DIEFFECT effect = {};
  effect.dwSize = sizeof(DIEFFECT);
  effect.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
  effect.cbTypeSpecificParams = sizeof(DICONSTANTFORCE);
  effect.lpvTypeSpecificParams = &constant;
  pad->constantEffect->SetParameters(&effect, DIEP_TYPESPECIFICPARAMS);
}

// Pad ids are 1-based, so id 1 maps to pads[0]. Ids past padCount, pads without a device, or
// running without DirectInput all give null.
PadRecord* VibrationPad(int padId) {
  if (!UsingDirectInput() || padId < 1 || padId > InputState.padCount) return nullptr;
  PadRecord* pad = &InputState.pads[padId - 1];
  return pad->device != nullptr ? pad : nullptr;
}

// A pad without force feedback (or with it switched off) has no effect to play.
int CanVibrate(const PadRecord* pad) {
  return pad->constantEffect != nullptr || pad->periodicEffect != nullptr;
}

}  // namespace

// Called wherever a device is unacquired, so the next RefreshEffectState sees both effects as
// stopped and starts them again.
void NoteEffectsStopped(PadRecord* pad) {
  pad->vibration.constantPlaying = 0;
  pad->vibration.periodicPlaying = 0;
}

// Active window: exclusive foreground access; inactive: non-exclusive background access. Each pad
// is unacquired before its cooperative level changes, and its effects are noted as stopped.
int ReacquireDevices() {
  if (!UsingDirectInput()) return 0;
  DWORD level = WindowState.windowActive ? (DISCL_EXCLUSIVE | DISCL_FOREGROUND)
                                         : (DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
  for (int i = 0; i < InputState.padCount; i++) {
    InputDevice* device = InputState.pads[i].device;
    if (device == nullptr) continue;
    device->Unacquire();
    NoteEffectsStopped(&InputState.pads[i]);
    device->SetCooperativeLevel(WindowState.mainWindow, level);
    device->Acquire();
  }
  // The keyboard keeps the level it got at start; it is only re-acquired.
  if (InputState.keyboard != nullptr) {
    InputState.keyboard->Unacquire();
    InputState.keyboard->Acquire();
  }
  return 0;
}

int RefreshEffectState() {
  if (!UsingDirectInput()) return 0;
  int active = WindowState.windowActive != 0;
  for (int i = 0; i < InputState.padCount; i++) {
    PadRecord* pad = &InputState.pads[i];
    if (pad->device == nullptr) continue;
    PadVibrationState* vibration = &pad->vibration;
    // The periodic effect joins only above power 5000. With power 8000 both effects play, with
    // 3000 only the constant one plays, and an inactive window stops both.
    int constant = active && vibration->playing;
    int periodic = active && vibration->playing && vibration->power > 5000;
    ApplyEffect(pad->constantEffect, constant, &vibration->constantPlaying);
    ApplyEffect(pad->periodicEffect, periodic, &vibration->periodicPlaying);
  }
  return 0;
}

int ProcessPadVibration() {
  if (!UsingDirectInput()) return 0;
  int now = InputClock();
  for (int i = 0; i < InputState.padCount; i++) {
    PadRecord* pad = &InputState.pads[i];
    PadVibrationState* vibration = &pad->vibration;
    // A negative lengthMs means endless: such a pad is skipped and plays until stopped.
    if (pad->device == nullptr || !vibration->playing || vibration->lengthMs < 0) continue;
    int passed = now - vibration->lastTick;
    if (passed < 0) passed = 0;  // the clock went backwards: count from now on
    vibration->lastTick = now;
    vibration->elapsedMs += passed;
    // With lengthMs 500 and 16 ms ticks, elapsed reaches 512 on the 32nd tick, so playing drops
    // and power returns to DI_FFNOMINALMAX.
    if (vibration->elapsedMs >= vibration->lengthMs) {
      vibration->playing = 0;
      vibration->power = DI_FFNOMINALMAX;
    }
  }
  // Every pass ends here so the effects follow the playing flags just updated.
  return RefreshEffectState();
}

int StartPadVibration(int padId, int power, int lengthMs) {
  ClearLastError();
  PadRecord* pad = VibrationPad(padId);
  if (pad == nullptr || !CanVibrate(pad)) return -1;
  // A power of 0 or less is handled as a stop. Higher powers are clamped to DI_FFNOMINALMAX, and
  // any negative length is stored as -1 (endless).
  if (power <= 0) return StopPadVibration(padId);
  PadVibrationState* vibration = &pad->vibration;
  vibration->playing = 1;
  vibration->power = power > DI_FFNOMINALMAX ? DI_FFNOMINALMAX : power;
  vibration->lengthMs = lengthMs < 0 ? -1 : lengthMs;
  vibration->elapsedMs = 0;
  vibration->lastTick = InputClock();
  // The magnitude is set before RefreshEffectState starts the constant effect, so it starts at the
  // new power.
  SetConstantPower(pad);
  return RefreshEffectState();
}

// Unlike the start path, this does not require the pad to have effects; it only needs the device.
int StopPadVibration(int padId) {
  ClearLastError();
  PadRecord* pad = VibrationPad(padId);
  if (pad == nullptr) return -1;
  pad->vibration.playing = 0;
  pad->vibration.power = DI_FFNOMINALMAX;
  return RefreshEffectState();
}

}  // namespace LmLib
