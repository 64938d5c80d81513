// Joypad state: refreshing a pad, the pad input bits and the keyboard mapping onto them.
#include <cstring>

#include "input/input_state.h"
#include "core/log_lines.h"
#include "base/platform_apis.h"
#include "window/window.h"

namespace LmLib {

namespace {

// Reads each joypad into a DIJOYSTATE, either from a DirectInput device or from the multimedia
// joystick functions, and turns that state into an input bit mask, optionally ORed with keyboard
// keys mapped onto the same bits. ReadPadState is the entry point: it splits the id into a pad
// index and the key-mapping flag, refreshes the pad at most once per InputClock tick through
// RefreshPadState, then converts the state with PadBits and MappedKeyBits. The key mapping lives
// in InputState.padKeyMapping, and SetPadKeyMapping fills it with pad 1's defaults the first time
// it runs. ClearPadState and ConvertJoystickAxis give both refresh paths the same neutral state
// and the same -1000..1000 axis scale.
struct DefaultMapping {
  int input;
  int keys[2];
};

// Pad 1 only; every other entry starts as "none".
const DefaultMapping kDefaultMapping[] = {
    {0, {0x50, 0xD0}}, {1, {0x4B, 0xCB}}, {2, {0x4D, 0xCD}}, {3, {0x48, 0xC8}}, {4, {0x2C, 0}},
    {5, {0x2D, 0}},    {6, {0x2E, 0}},    {7, {0x1E, 0}},    {8, {0x1F, 0}},    {9, {0x20, 0}},
    {10, {0x10, 0}},   {11, {0x11, 0}},   {12, {0x01, 0}},   {13, {0x39, 0}},
};

int RefreshDevicePad(PadRecord* pad) {
  // A zero timeout only tests the notification event and never blocks. A set event forces a new
  // read even within the same clock tick.
  int signalled = pad->event != nullptr && WaitForSingleObject(pad->event, 0) == WAIT_OBJECT_0;
  int now = InputClock();
  // A pad is read at most once per InputClock value unless its event says the state changed. While
  // refreshed is still 0, the first call always reads.
  if (pad->refreshed && now == pad->lastRefresh && !signalled) return 0;
  pad->lastRefresh = now;
  pad->refreshed = 1;
  pad->device->Poll();
  DIJOYSTATE state;
  if (FAILED(pad->device->GetDeviceState(sizeof(state), &state))) {
    if (PumpMessagesBody() != 0) return -1;
    if (pad->device == nullptr) return -1;
    // The device lost its acquisition (and with it its effects); the next effect refresh
    // starts what should play.
    NoteEffectsStopped(pad);
    pad->device->Acquire();
    if (PumpMessagesBody() != 0) return -1;
    if (pad->device == nullptr) return -1;
    // A pad that cannot be read (pulled out, taken by another program) must not keep
    // reporting what was last held down.
    if (FAILED(pad->device->GetDeviceState(sizeof(state), &state))) ClearPadState(&state);
  }
  pad->state = state;
  // The event is manual-reset (AddPad creates it with TRUE), so it stays set until this call
  // resets it. Without the reset, every later call would read the device again.
  if (pad->event != nullptr) ResetEvent(pad->event);
  return 0;
}

int RefreshMultimediaPad(int index, PadRecord* pad) {
  int now = InputClock();
  if (pad->refreshed && now == pad->lastRefresh) return 0;
  pad->lastRefresh = now;
  pad->refreshed = 1;
  // Clearing first means a missing getPosEx or a failed call leaves the pad neutral, with its hats
  // centred, instead of showing the last state.
  ClearPadState(&pad->state);
  JOYINFOEX info = {};
  info.dwSize = sizeof(JOYINFOEX);
  info.dwFlags = JOY_RETURNALL;
  const JoystickFunctions joysticks = CurrentJoystickFunctions();
  if (joysticks.getPosEx == nullptr ||
      joysticks.getPosEx(static_cast<UINT>(index), &info) != JOYERR_NOERROR) {
    return 0;
  }
  pad->state.lX = ConvertJoystickAxis(info.dwXpos);
  pad->state.lY = ConvertJoystickAxis(info.dwYpos);
  // Z and Rz are filled only when CountMultimediaJoysticks saw both; otherwise they keep the 0
  // from the clear.
  if (pad->hasZAndR) {
    pad->state.lZ = ConvertJoystickAxis(info.dwZpos);
    pad->state.lRz = ConvertJoystickAxis(info.dwRpos);
  }
  for (int button = 0; button < 24; button++) {
    pad->state.rgbButtons[button] = (info.dwButtons >> button) & 1 ? 128 : 0;
  }
  // The multimedia functions know one hat, in the same units (0xFFFF: centred).
  pad->state.rgdwPOV[0] = info.dwPOV;
  return 0;
}

int PadBits(const DIJOYSTATE& state) {
  int bits = 0;
  // Any nonzero axis value sets a bit, so only the device's dead zone keeps a resting stick
  // silent. Button n lands on bit 4+n. For example, lX = -300 with button 0 held gives 2 | 16 =
  // 18.
  if (state.lY > 0) bits |= 1;
  if (state.lX < 0) bits |= 2;
  if (state.lX > 0) bits |= 4;
  if (state.lY < 0) bits |= 8;
  for (int button = 0; button < 24; button++) {
    if (state.rgbButtons[button] & 0x80) bits |= 1 << (4 + button);
  }
  return bits;
}

int MappedKeyBits(int pad) {
  RefreshKeyboardState(1);
  unsigned bits = 0;
  for (int input = 0; input < PadInputs; input++) {
    // Key codes outside 1..255 (0 means none) are skipped. The first slot whose key is down sets
    // the input's bit, and the rest of that input's slots are not tested.
    for (int key : InputState.padKeyMapping[pad][input]) {
      if (key <= 0 || key >= 256) continue;
      TakeKeyPress(key);
      if (InputState.keyTable[key] & 0x80) {
        bits |= 1u << input;
        break;
      }
    }
  }
  return static_cast<int>(bits);
}

}  // namespace

static_assert(sizeof(JOYINFOEX) == 52, "multimedia joystick record is 52 bytes");

void ClearPadState(DIJOYSTATE* state) {
  memset(state, 0, sizeof(*state));
  for (DWORD& hat : state->rgdwPOV) hat = 0xFFFFFFFFu;
}

int ConvertJoystickAxis(uint32_t value) {
  if (value == 0) return -1000;
  if (value == 0x7FFF) return 0;
  if (value >= 0xFFFF) return 1000;
  int v = static_cast<int>(value);
  // The band 0x4000..0xC000 reads as 0. For example, 0x2000 gives (0x2000-0x4000)*1000/0x4000 =
  // -500, and 0xE000 gives 500. 0x3FFF gives -1000/16384, which truncates to 0.
  if (v <= 0x3FFF) return (v - 0x4000) * 1000 / 0x4000;
  if (v <= 0xC000) return 0;
  return (v - 0xC000) * 1000 / 0x4000;
}

void WriteDefaultKeyMapping() {
  // Every pad's mapping is zeroed, then only the first two slots of pad 1 are written.
  memset(InputState.padKeyMapping, 0, sizeof(InputState.padKeyMapping));
  for (const DefaultMapping& entry : kDefaultMapping) {
    InputState.padKeyMapping[0][entry.input][0] = entry.keys[0];
    InputState.padKeyMapping[0][entry.input][1] = entry.keys[1];
  }
}

int SetPadKeyMapping(int padId, int input, int key1, int key2, int key3, int key4) {
  ClearLastError();
  if (padId < 1 || padId > MaxPads || input < 0 || input >= PadInputs) return -1;
  // Defaults are written once, before the first custom mapping, so later calls keep the mappings
  // already set.
  if (!InputState.mappingReady) {
    WriteDefaultKeyMapping();
    InputState.mappingReady = 1;
  }
  int* keys = InputState.padKeyMapping[padId - 1][input];
  keys[0] = key1;
  keys[1] = key2;
  keys[2] = key3;
  keys[3] = key4;
  return 0;
}

int RefreshPadState(int padIndex) {
  if (padIndex < 0 || padIndex >= MaxPads) return -1;
  PadRecord* pad = &InputState.pads[padIndex];
  if (UsingDirectInput()) {
    if (pad->device == nullptr) return -1;
    return RefreshDevicePad(pad);
  }
  return RefreshMultimediaPad(padIndex, pad);
}

int ReadPadState(int padId) {
  ClearLastError();
  int useMapping = (padId & PadUseKeyMapping) != 0;
  // Wide enough that no id overflows when it becomes an index.
  int64_t index = static_cast<int64_t>(padId & ~PadUseKeyMapping) - 1;
  int result = 0;
  if (!InputQueryPreamble(&result)) return result;
  int count = InputState.padCount;
  // An out-of-range index returns 0 unless keys are wanted. Index -1 passes this check, and so
  // does any index while no pad is counted.
  if ((index < -1 || index >= count) && count != 0 && !useMapping) return 0;
  int bits = 0;
  if (index >= 0 && index < count) {
    RefreshPadState(static_cast<int>(index));
    bits = PadBits(InputState.pads[index].state);
  }
  if (useMapping) {
    // Indexes -1 and 0 both use mapping 0, so the bare flag reads pad 1's keys.
    int64_t mappingPad = index > 0 ? index : 0;
    // Only 16 mappings exist; an id beyond them has no keys.
    if (mappingPad < MaxPads) bits |= MappedKeyBits(mappingPad);
  }
  return bits;
}

}  // namespace LmLib
