// The analogue side of the pads: axis values, hats and the dead zone.
#include "input/input_state.h"
#include "core/log_lines.h"

namespace LmLib {

namespace {

// The state of pad padId (1...pads found) refreshed, or null for a pad that does not exist.
const DIJOYSTATE* ReadPad(int padId) {
  int result = 0;
  // The first query starts input; it answers with the pads found then.
  if (!InputQueryPreamble(&result) && !InputStarted()) return nullptr;
  if (padId < 1 || padId > InputState.padsFound || padId > MaxPads) return nullptr;
  if (RefreshPadState(padId - 1) != 0) return nullptr;
  return &InputState.pads[padId - 1].state;
}

void Store(int* target, int value) {
  if (target != nullptr) *target = value;
}

int ReadAxisPair(int* x, int* y, int padId, LONG DIJOYSTATE::*first, LONG DIJOYSTATE::*second) {
  const DIJOYSTATE* state = ReadPad(padId);
  Store(x, state ? static_cast<int>(state->*first) : 0);
  Store(y, state ? static_cast<int>(state->*second) : 0);
  return state ? 0 : -1;
}

}  // namespace

int GetPadAnalogInput(int* x, int* y, int padId) {
  ClearLastError();
  return ReadAxisPair(x, y, padId, &DIJOYSTATE::lX, &DIJOYSTATE::lY);
}

int GetPadAnalogInputRight(int* x, int* y, int padId) {
  ClearLastError();
  return ReadAxisPair(x, y, padId, &DIJOYSTATE::lZ, &DIJOYSTATE::lRz);
}

int GetPadAxes(int padId, int* x, int* y, int* z, int* rx, int* ry, int* rz) {
  ClearLastError();
  const DIJOYSTATE* state = ReadPad(padId);
  Store(x, state ? static_cast<int>(state->lX) : 0);
  Store(y, state ? static_cast<int>(state->lY) : 0);
  Store(z, state ? static_cast<int>(state->lZ) : 0);
  Store(rx, state ? static_cast<int>(state->lRx) : 0);
  Store(ry, state ? static_cast<int>(state->lRy) : 0);
  Store(rz, state ? static_cast<int>(state->lRz) : 0);
  return state ? 0 : -1;
}

int GetPadPov(int padId, int hat) {
  ClearLastError();
  if (hat < 0 || hat >= PadHats) return -1;
  const DIJOYSTATE* state = ReadPad(padId);
  if (state == nullptr) return -1;
  const DWORD angle = state->rgdwPOV[hat];
  // Drivers differ in the centred value: any low word of 0xFFFF, or anything past a full turn.
  if ((angle & 0xFFFF) == 0xFFFF || angle >= 36000) return -1;
  return static_cast<int>(angle);
}

int SetPadDeadZone(int padId, int zone) {
  ClearLastError();
  if (padId < 1 || padId > MaxPads || zone < 0 || zone > 10000) return -1;
  PadDeadZone[padId - 1] = zone;
  // A pad already set up takes it now; others take it when they are found.
  if (!UsingDirectInput() || padId > InputState.padCount) return 0;
  InputDevice* device = InputState.pads[padId - 1].device;
  if (device == nullptr) return 0;
  // Axis properties are set on a released device, which stops its effects for the while.
  device->Unacquire();
  NoteEffectsStopped(&InputState.pads[padId - 1]);
  const int result = ApplyPadDeadZone(device, zone);
  device->Acquire();
  RefreshEffectState();
  return result;
}

int GetPadDeadZone(int padId) {
  ClearLastError();
  if (padId < 1 || padId > MaxPads) return -1;
  return PadDeadZone[padId - 1];
}

}  // namespace LmLib
