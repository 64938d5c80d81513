// The simulated DirectInput itself: the pad tests are only as good as its likeness to
// DirectInput, so the rules the library depends on are checked here through the COM interfaces
// alone, as a program would meet them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "input/input_sim.h"
#include "input/input_state.h"

using namespace LmLib;

namespace {

// Copies the first device the enumeration offers into the DIDEVICEINSTANCEA that context points
// to, then returns DIENUM_STOP so no further devices are visited.
BOOL CALLBACK TakeFirst(LPCDIDEVICEINSTANCEA instance, LPVOID context) {
  *static_cast<DIDEVICEINSTANCEA*>(context) = *instance;
  return DIENUM_STOP;
}

// Fills a DIPROPDWORD header (whole-struct size, header size, how and object) and passes only the
// header to SetProperty, as DirectInput expects; how is DIPH_BYOFFSET with a data-format offset,
// or DIPH_DEVICE with object 0.
HRESULT SetDword(IDirectInputDevice8A* device, REFGUID property, DWORD how, DWORD object,
                 DWORD value) {
  DIPROPDWORD data = {};
  data.diph.dwSize = sizeof(data);
  data.diph.dwHeaderSize = sizeof(DIPROPHEADER);
  data.diph.dwHow = how;
  data.diph.dwObj = object;
  data.dwData = value;
  return device->SetProperty(property, &data.diph);
}

// Same header layout as SetDword, but for DIPROP_RANGE, carrying the low and high ends of the
// reported range.
HRESULT SetRange(IDirectInputDevice8A* device, DWORD how, DWORD object, LONG low, LONG high) {
  DIPROPRANGE data = {};
  data.diph.dwSize = sizeof(data);
  data.diph.dwHeaderSize = sizeof(DIPROPHEADER);
  data.diph.dwHow = how;
  data.diph.dwObj = object;
  data.lMin = low;
  data.lMax = high;
  return device->SetProperty(DIPROP_RANGE, &data.diph);
}

// Each test gets a fresh window, a simulator reset to exactly one pad, and a DirectInput object;
// TearDown releases what the test left in the fixture and checks that no simulated COM object is
// still alive.
class SimulatedDirectInput : public ::testing::Test {
 protected:
  HWND window = nullptr;
  IDirectInput8A* directInput = nullptr;
  IDirectInputDevice8A* pad = nullptr;

  void SetUp() override {
    window = CreateWindowExA(0, "STATIC", "sim", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100,
                             nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    // Reset comes first so the pad added next is pad 0, the index the tests read through
    // SimInput.pads[0] and SimFindEffect(0, ...).
    SimInputReset();
    // X and Y, four buttons, one hat, force feedback.
    SimAddPad("Pad", "Product", SimAxisBit(kSimAxisX) | SimAxisBit(kSimAxisY), 4, 1, 1);
    void* object = nullptr;
    HMODULE module = nullptr;
    ASSERT_EQ(SimCreateDirectInput("", CLSID_DirectInput8, IID_IDirectInput8A, &object, &module),
              S_OK);
    directInput = static_cast<IDirectInput8A*>(object);
  }
  void TearDown() override {
    if (pad != nullptr) pad->Release();
    if (directInput != nullptr) directInput->Release();
    // Any reference a test keeps, such as an effect it never released, leaves this above zero and
    // fails the test.
    EXPECT_EQ(SimInput.liveObjects, 0);
    DestroyWindow(window);
  }
  // Initialize with version 0x800 must come before CreateDevice, which is refused until then; the
  // device is stored in the fixture so TearDown releases it.
  void OpenPad() {
    ASSERT_EQ(directInput->Initialize(GetModuleHandleA(nullptr), 0x800), DI_OK);
    DIDEVICEINSTANCEA found = {};
    ASSERT_EQ(
        directInput->EnumDevices(DI8DEVCLASS_GAMECTRL, TakeFirst, &found, DIEDFL_ATTACHEDONLY),
        DI_OK);
    EXPECT_STREQ(found.tszInstanceName, "Pad");
    ASSERT_EQ(directInput->CreateDevice(found.guidInstance, &pad, nullptr), DI_OK);
  }
  // Needs a data format and an acquired device; a failed read is a non-fatal expectation and
  // returns the zeroed state.
  DIJOYSTATE Read() {
    DIJOYSTATE state = {};
    EXPECT_EQ(pad->GetDeviceState(sizeof(state), &state), DI_OK);
    return state;
  }
};

// The table's entries run in array order, so each case meets the state the cases above it left
// behind; moving one changes what it tests.
TEST_F(SimulatedDirectInput, RefusesWhatDirectInputRefuses) {
  IDirectInputDevice8A* early = nullptr;
  EXPECT_EQ(directInput->CreateDevice(GUID_SysKeyboard, &early, nullptr), DIERR_NOTINITIALIZED);
  // The refused version leaves the object uninitialised, so OpenPad's own Initialize still
  // succeeds.
  EXPECT_EQ(directInput->Initialize(GetModuleHandleA(nullptr), 0x700), DIERR_OLDDIRECTINPUTVERSION);
  OpenPad();
  // One object asking for a Z axis at offset 0 in a 4-byte record; the pad has only X and Y.
  DIOBJECTDATAFORMAT needsZ[] = {{&GUID_ZAxis, 0, DIDFT_AXIS | DIDFT_ANYINSTANCE, 0}};
  const DIDATAFORMAT withZ = {
      sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_ABSAXIS, 4, 1, needsZ};
  DIJOYSTATE state;
  struct Case {
    const char* what;
    HRESULT expected, got;
  };
  const Case before[] = {
      {"acquire without a data format", DIERR_INVALIDPARAM, pad->Acquire()},
      {"range before a data format", DIERR_NOTFOUND, SetRange(pad, DIPH_BYOFFSET, 0, -1, 1)},
      {"a format that needs an axis the pad lacks", DIERR_INVALIDPARAM, pad->SetDataFormat(&withZ)},
      {"the standard joystick format", DI_OK, pad->SetDataFormat(&JoystickDataFormat)},
      {"range of an axis the pad lacks", DIERR_NOTFOUND,
       SetRange(pad, DIPH_BYOFFSET, DIJOFS_Z, -1, 1)},
      {"an empty range", DIERR_INVALIDPARAM, SetRange(pad, DIPH_BYOFFSET, DIJOFS_X, 5, 5)},
      {"a dead zone past the whole travel", DIERR_INVALIDPARAM,
       SetDword(pad, DIPROP_DEADZONE, DIPH_BYOFFSET, DIJOFS_X, 10001)},
      {"read before acquiring", DIERR_NOTACQUIRED, pad->GetDeviceState(sizeof(state), &state)},
      {"foreground level without a window", E_HANDLE,
       pad->SetCooperativeLevel(nullptr, DISCL_EXCLUSIVE | DISCL_FOREGROUND)},
      {"both levels at once", DIERR_INVALIDPARAM,
       pad->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_BACKGROUND)},
      {"shared in the background", DI_OK,
       pad->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND)},
      {"acquire", DI_OK, pad->Acquire()},
      {"acquire again", DI_NOEFFECT, pad->Acquire()},
      {"a format while acquired", DIERR_ACQUIRED, pad->SetDataFormat(&JoystickDataFormat)},
      {"a level while acquired", DIERR_ACQUIRED,
       pad->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_BACKGROUND)},
      {"a read of the wrong size", DIERR_INVALIDPARAM, pad->GetDeviceState(40, &state)},
      {"a read", DI_OK, pad->GetDeviceState(sizeof(state), &state)},
  };
  for (const Case& c : before) EXPECT_EQ(c.got, c.expected) << c.what;

  // Effects play only on a device held exclusively.
  DWORD axes[2] = {DIJOFS_X, DIJOFS_Y};
  // A Cartesian direction of (1, 0) points along X alone.
  LONG direction[2] = {1, 0};
  DICONSTANTFORCE force = {5000};
  DIEFFECT effect = {};
  effect.dwSize = sizeof(effect);
  effect.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
  effect.dwDuration = INFINITE;
  effect.dwGain = 10000;
  effect.cAxes = 2;
  effect.rgdwAxes = axes;
  effect.rglDirection = direction;
  effect.cbTypeSpecificParams = sizeof(force);
  effect.lpvTypeSpecificParams = &force;
  IDirectInputEffect* constant = nullptr;
  ASSERT_EQ(pad->CreateEffect(GUID_ConstantForce, &effect, &constant, nullptr), DI_OK);
  // Refused because the device is still held at the shared level set in the table.
  EXPECT_EQ(constant->Start(1, 0), DIERR_NOTEXCLUSIVEACQUIRED);
  // The level may only change while unacquired, as the table's "a level while acquired" case
  // shows.
  ASSERT_EQ(pad->Unacquire(), DI_OK);
  ASSERT_EQ(pad->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_BACKGROUND), DI_OK);
  ASSERT_EQ(pad->Acquire(), DI_OK);
  EXPECT_EQ(constant->Start(1, 0), DI_OK);
  EXPECT_EQ(SimFindEffect(0, GUID_ConstantForce)->playing, 1);
  EXPECT_EQ(SimFindEffect(0, GUID_ConstantForce)->magnitude, 5000);
  // Releasing the device resets it: the effect stops.
  ASSERT_EQ(pad->Unacquire(), DI_OK);
  EXPECT_EQ(SimFindEffect(0, GUID_ConstantForce)->playing, 0);
  // The size no longer matches DICONSTANTFORCE, so the update is refused.
  effect.cbTypeSpecificParams = sizeof(DIPERIODIC);
  EXPECT_EQ(constant->SetParameters(&effect, DIEP_TYPESPECIFICPARAMS), DIERR_INVALIDPARAM);
  IDirectInputEffect* onZ = nullptr;
  // Y is swapped for Z, an axis the pad lacks.
  axes[1] = DIJOFS_Z;
  EXPECT_EQ(pad->CreateEffect(GUID_ConstantForce, &effect, &onZ, nullptr), DIERR_INVALIDPARAM);
  // Released here so TearDown finds no live objects; onZ was never created.
  constant->Release();
}

TEST_F(SimulatedDirectInput, AxesComeThroughRangeDeadZoneAndSaturation) {
  OpenPad();
  ASSERT_EQ(pad->SetDataFormat(&JoystickDataFormat), DI_OK);
  ASSERT_EQ(pad->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
  // Unset, an axis reports the pad's own units and the hat lies centred.
  ASSERT_EQ(pad->Acquire(), DI_OK);
  // With no range set, the raw value passes through unchanged.
  SimInput.pads[0].axis[kSimAxisX] = 1234;
  DIJOYSTATE state = Read();
  EXPECT_EQ(state.lX, 1234);
  // 0xFFFFFFFF is DirectInput's centred hat.
  EXPECT_EQ(state.rgdwPOV[0], 0xFFFFFFFFu);
  EXPECT_EQ(state.rgdwPOV[1], 0xFFFFFFFFu) << "a hat the pad lacks reads centred";
  ASSERT_EQ(pad->Unacquire(), DI_OK);

  // DIPH_DEVICE with object 0 sets the range on every axis, so Y also reads -100..100.
  ASSERT_EQ(SetRange(pad, DIPH_DEVICE, 0, -100, 100), DI_OK);
  // Dead zone and saturation are in 0..10000 of the travel from centre: here 20% and 80%, on X
  // only.
  ASSERT_EQ(SetDword(pad, DIPROP_DEADZONE, DIPH_BYOFFSET, DIJOFS_X, 2000), DI_OK);
  ASSERT_EQ(SetDword(pad, DIPROP_SATURATION, DIPH_BYOFFSET, DIJOFS_X, 8000), DI_OK);
  ASSERT_EQ(pad->Acquire(), DI_OK);
  struct AxisCase {
    LONG raw;
    LONG x, y;  // X has the dead zone and saturation, Y neither
  };
  // Raw 0..65535 centres at about 32767. For 45875, Y is 0.4 of the half-travel, giving 40; X maps
  // the 0.2..0.8 band onto 0..1, so (0.4-0.2)/0.6 gives 33. For 39321, the 0.2 falls inside the
  // dead zone, so X is 0. For 58981, the 0.8 reaches saturation, so X is 100.
  const AxisCase cases[] = {
      {0, -100, -100}, {65535, 100, 100}, {32767, 0, 0},     {39321, 0, 20},
      {45875, 33, 40}, {58981, 100, 80},  {19661, -33, -40}, {6554, -100, -80},
  };
  for (const AxisCase& c : cases) {
    SimInput.pads[0].axis[kSimAxisX] = SimInput.pads[0].axis[kSimAxisY] = c.raw;
    state = Read();
    // A tolerance of 1 absorbs rounding in the scaling.
    EXPECT_NEAR(state.lX, c.x, 1) << c.raw;
    EXPECT_NEAR(state.lY, c.y, 1) << c.raw;
  }
  // 0x80 marks a pressed button; the pad was made with four, so index 4 stays 0.
  SimInput.pads[0].buttons[3] = 0x80;
  // Hats report hundredths of a degree, so 27000 is 270 degrees.
  SimInput.pads[0].pov[0] = 27000;
  state = Read();
  EXPECT_EQ(state.rgbButtons[3], 0x80);
  EXPECT_EQ(state.rgbButtons[4], 0) << "a button the pad lacks";
  EXPECT_EQ(state.rgdwPOV[0], 27000u);
  // Pulled out, the pad stops answering and cannot be taken again until it is back.
  SimInput.pads[0].attached = 0;
  EXPECT_EQ(pad->GetDeviceState(sizeof(state), &state), DIERR_INPUTLOST);
  EXPECT_EQ(pad->Acquire(), DIERR_UNPLUGGED);
  SimInput.pads[0].attached = 1;
  EXPECT_EQ(pad->Acquire(), DI_OK);
}

// An exclusive, foreground-level device is lost when another window takes the foreground, and can
// be acquired again only once its own window is back in front.
TEST_F(SimulatedDirectInput, ForegroundDeviceIsLostWithTheForeground) {
  OpenPad();
  ASSERT_EQ(pad->SetDataFormat(&JoystickDataFormat), DI_OK);
  ASSERT_EQ(pad->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_FOREGROUND), DI_OK);
  ASSERT_TRUE(SetForegroundWindow(window));
  ASSERT_EQ(GetForegroundWindow(), window);
  ASSERT_EQ(pad->Acquire(), DI_OK);
  HWND other = CreateWindowExA(0, "STATIC", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 0, 100,
                               100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  // The result is not asserted; the next line checks the foreground directly.
  SetForegroundWindow(other);
  EXPECT_EQ(GetForegroundWindow(), other);
  DIJOYSTATE state;
  EXPECT_EQ(pad->GetDeviceState(sizeof(state), &state), DIERR_INPUTLOST);
  EXPECT_EQ(pad->Acquire(), DIERR_OTHERAPPHASPRIO);
  SetForegroundWindow(window);
  EXPECT_EQ(pad->Acquire(), DI_OK);
  DestroyWindow(other);
}

}  // namespace
