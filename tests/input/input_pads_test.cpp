// Pads as a player meets them, in the library's own window under Wine, against the simulated
// DirectInput: several pads found in order, sticks through the range and dead zone the library
// sets, hats, buttons, keys mapped onto pad inputs, and force feedback that pauses while the
// window is inactive. One table per kind of input; each case runs on DirectInput 7 and 8.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "LmLib.h"
#include "base/lifecycle.h"
#include "input/input.h"
#include "input/input_sim.h"
#include "input/input_state.h"
#include "tests/input/input_test_support.h"
#include "tests/support/log_capture.h"
#include "window/window.h"

using namespace LmLib;

namespace {

constexpr int kAllAxes = (1 << kSimAxes) - 1;
constexpr int kStick = SimAxisBit(kSimAxisX) | SimAxisBit(kSimAxisY);

// A raw axis value at a fraction of the travel from the centre (-1 ... 1).
LONG Raw(double travel) { return static_cast<LONG>(32767.5 + travel * 32767.5 + 0.5); }

bool Activate(HWND window) {
  // A loaded machine may take a while (seconds); no window manager stands in the way.
  const DWORD start = GetTickCount();
  do {
    if (GetForegroundWindow() != window) {
      ShowWindow(window, SW_RESTORE);
      BringWindowToTop(window);
      SetForegroundWindow(window);
    }
    // The window's messages without the library's pump, which waits while it is inactive.
    InputTest::PumpFor(20);
  } while (GetForegroundWindow() != window && GetTickCount() - start < 10000);
  return GetForegroundWindow() == window;
}

// The library started once per suite on the simulated DirectInput; every test starts input
// again with the pads it made.
class PadFixture : public ::testing::Test {
 protected:
  static HWND other;
  // 7 or 8: the DirectInput version; 0: without DirectInput.
  virtual int Version() = 0;

  static void SetUpTestSuite() {
    QuitRequested = 0;
    DrawingStopped = 0;
    ASSERT_EQ(UseSimulatedInput(), 0);
    SimInputReset();
    ChangeWindowMode(1);
    ASSERT_EQ(InitLibrary(), 0);
    other = CreateWindowExA(0, "STATIC", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 100, 200,
                            100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  static void TearDownTestSuite() {
    if (other != nullptr) DestroyWindow(other);
    EndLibrary();
    UseSystemInput();
  }
  void SetUp() override {
    ASSERT_TRUE(Activate(WindowState.mainWindow)) << "foreground: " << GetForegroundWindow();
    EndInput();
    ASSERT_EQ(SimInput.liveObjects, 0) << "the library released every DirectInput object";
    SimInputReset();
  }
  void TearDown() override {
    StopPadVibration(Pad1);
    EndInput();
    EXPECT_EQ(SimInput.liveObjects, 0) << "the library released every DirectInput object";
    DirectInputKeyboardOnNewSystems = 0;
    DirectInputOff = 0;
    WriteDefaultKeyMapping();
    for (int pad = 1; pad <= MaxPads; pad++) PadDeadZone[pad - 1] = kDefaultPadDeadZone;
    SimInputReset();
  }

  // Input starts again with the pads made so far, on the DirectInput version of the run.
  void Start() {
    SimInput.refuseVersion7 = Version() == 8;
    DirectInputOff = Version() == 0;
    lmtest::StartCapturedLog();
    ASSERT_EQ(StartInput(), 0);
    if (Version() != 0) {
      ASSERT_EQ(SimInput.directInputVersion, Version());
    }
    ASSERT_TRUE(Activate(WindowState.mainWindow));
  }
  static SimPadRecord* AddPad(const char* name, int axes = kAllAxes, int buttons = 32, int hats = 4,
                              int forceFeedback = 0) {
    std::string product = std::string(name) + " product";
    return SimAddPad(name, product.c_str(), axes, buttons, hats, forceFeedback);
  }
  static void Press(int pad, int button, int down) {
    SimInput.pads[pad].buttons[button] = down ? 0x80 : 0;
    SimPadChanged(pad);
  }
  static void Move(int pad, SimAxis axis, LONG raw) {
    SimInput.pads[pad].axis[axis] = raw;
    SimPadChanged(pad);
  }
  static bool Logged(const std::string& line) {
    for (const std::string& logged : lmtest::CapturedLinesWithoutTime()) {
      if (logged.find(line) != std::string::npos) return true;
    }
    return false;
  }
};

HWND PadFixture::other = nullptr;

class Pads : public PadFixture, public ::testing::WithParamInterface<int> {
 protected:
  int Version() override { return GetParam(); }
};

// ---- Finding the pads --------------------------------------------------------------------

struct PadMaker {
  const char* name;
  int axes;
  int attached;
  int refuseCreate;
  int refuseFormat;
};

struct EnumerationCase {
  const char* what;
  std::vector<PadMaker> pads;
  std::vector<int> found;  // the simulated pad behind pad id 1, 2, ...
  const char* logLine;     // a line the log must hold, or null
};

TEST_P(Pads, EnumerationTable) {
  const PadMaker plain = {"Pad A", kAllAxes, 1, 0, 0};
  std::vector<PadMaker> eighteen;
  std::vector<int> first16;
  for (int i = 0; i < 18; i++) {
    eighteen.push_back({"Many", kStick, 1, 0, 0});
    if (i < 16) first16.push_back(i);
  }
  const EnumerationCase cases[] = {
      {"three pads, in order",
       {plain, {"Pad B", kStick, 1, 0, 0}, {"Pad C", kAllAxes, 1, 0, 0}},
       {0, 1, 2},
       "デバイスの製品登録名:Pad C product"},
      {"a pulled-out pad is not found",
       {plain, {"Gone", kAllAxes, 0, 0, 0}, {"Pad C", kAllAxes, 1, 0, 0}},
       {0, 2},
       nullptr},
      {"a pad that cannot be opened is skipped",
       {{"Broken", kAllAxes, 1, 1, 0}, plain},
       {1},
       "入力装置の取得に失敗しました"},
      {"a device that is no joystick is skipped",
       {plain, {"Wheel", kAllAxes, 1, 0, 1}},
       {0},
       "ジョイパッドデバイスではありませんでした、又は設定に失敗しました"},
      {"a pad without an X axis is skipped",
       {{"Odd", SimAxisBit(kSimAxisZ) | SimAxisBit(kSimAxisRz), 1, 0, 0}, plain},
       {1},
       "ジョイパッドデバイスのＸ軸関係の設定に失敗しました"},
      {"a pad without a Y axis is skipped",
       {plain, {"Slider", SimAxisBit(kSimAxisX) | SimAxisBit(kSimAxisZ), 1, 0, 0}},
       {0},
       "ジョイパッドデバイスのＹ軸関係の設定に失敗しました"},
      {"no more than 16 pads", eighteen, first16, nullptr},
  };
  for (const EnumerationCase& c : cases) {
    SCOPED_TRACE(c.what);
    EndInput();
    ASSERT_EQ(SimInput.liveObjects, 0);
    SimInputReset();
    for (const PadMaker& maker : c.pads) {
      SimPadRecord* pad = AddPad(maker.name, maker.axes);
      pad->attached = maker.attached;
      pad->refuseCreate = maker.refuseCreate;
      pad->refuseDataFormat = maker.refuseFormat;
    }
    Start();
    ASSERT_EQ(GetPadCount(), static_cast<int>(c.found.size()));
    if (c.logLine != nullptr) {
      EXPECT_TRUE(Logged(c.logLine)) << c.logLine;
    }
    for (size_t id = 1; id <= c.found.size(); id++) {
      const int sim = c.found[id - 1];
      EXPECT_STREQ(InputState.pads[id - 1].instanceName, c.pads[sim].name);
      EXPECT_TRUE(Logged(std::string("デバイスの登録名:") + c.pads[sim].name));
      // The player presses a button on that pad: it shows on this id and no other.
      Press(sim, 0, 1);
      for (size_t other = 1; other <= c.found.size(); other++) {
        EXPECT_EQ(ReadPadState(static_cast<int>(other)), other == id ? PadInputButton1 : 0)
            << "pad id " << other << " while pad " << id << " is pressed";
      }
      Press(sim, 0, 0);
    }
    EXPECT_EQ(ReadPadState(static_cast<int>(c.found.size()) + 1), 0);
  }
}

TEST_P(Pads, EveryPadIsSetUpAsDirectInputIsAsked) {
  AddPad("Pad A");
  AddPad("Pad B", kStick);
  Start();
  ASSERT_EQ(GetPadCount(), 2);
  for (int i = 0; i < 2; i++) {
    const SimPadRecord& pad = SimInput.pads[i];
    SCOPED_TRACE(pad.instanceName);
    EXPECT_EQ(pad.device.formatFlags, static_cast<DWORD>(DIDF_ABSAXIS));
    EXPECT_EQ(pad.device.dataSize, sizeof(DIJOYSTATE));
    EXPECT_EQ(pad.device.cooperativeLevel, static_cast<DWORD>(DISCL_EXCLUSIVE | DISCL_FOREGROUND));
    EXPECT_EQ(pad.device.window, WindowState.mainWindow);
    EXPECT_NE(pad.device.event, nullptr);
    EXPECT_EQ(pad.device.acquired, 1);
    for (int axis = 0; axis < kSimAxes; axis++) {
      if (!(pad.axisMask & (1 << axis))) continue;
      EXPECT_EQ(pad.axisOffset[axis], axis * 4) << "axis " << axis;
      EXPECT_EQ(pad.rangeMin[axis], -1000) << "axis " << axis;
      EXPECT_EQ(pad.rangeMax[axis], 1000) << "axis " << axis;
      EXPECT_EQ(pad.deadZone[axis], 3500u) << "axis " << axis;
    }
  }
  // The keyboard and mouse share the window, in the background.
  EXPECT_EQ(SimInput.mouse.cooperativeLevel,
            static_cast<DWORD>(DISCL_NONEXCLUSIVE | DISCL_BACKGROUND));
  EXPECT_EQ(SimInput.mouse.dataSize, sizeof(DIMOUSESTATE2));
  EXPECT_EQ(SimInput.keyboard.dataSize, 256u);
  EXPECT_EQ(SimInput.keyboard.bufferSize, 100u);
}

// ---- Sticks ---------------------------------------------------------------------------------

struct AxisCase {
  const char* what;
  double x, y;   // travel from the centre, -1 ... 1
  int deadZone;  // SetPadDeadZone, -1: the default
  int expectX, expectY;
  int bits;
};

TEST_P(Pads, StickTable) {
  AddPad("Stick");
  Start();
  const AxisCase cases[] = {
      {"centred", 0, 0, -1, 0, 0, 0},
      {"full left and up", -1, -1, -1, -1000, -1000, PadInputLeft | PadInputUp},
      {"full right and down", 1, 1, -1, 1000, 1000, PadInputRight | PadInputDown},
      {"inside the dead zone", 0.3, -0.3, -1, 0, 0, 0},
      // (5000 - 3500) / (10000 - 3500) of the way out.
      {"half way out", 0.5, -0.5, -1, 231, -231, PadInputRight | PadInputUp},
      {"no dead zone", 0.3, 0.05, 0, 300, 50, PadInputRight | PadInputDown},
      {"a wide dead zone", 0.5, 0.9, 8000, 0, 500, PadInputDown},
      {"all dead", 1, -1, 10000, 0, 0, 0},
  };
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(c.what);
    const int zone = c.deadZone < 0 ? kDefaultPadDeadZone : c.deadZone;
    ASSERT_EQ(SetPadDeadZone(Pad1, zone), 0);
    EXPECT_EQ(GetPadDeadZone(Pad1), zone);
    EXPECT_EQ(SimInput.pads[0].deadZone[kSimAxisX], static_cast<DWORD>(zone));
    Move(0, kSimAxisX, Raw(c.x));
    Move(0, kSimAxisY, Raw(c.y));
    int x = 7, y = 7;
    ASSERT_EQ(GetPadAnalogInput(&x, &y, Pad1), 0);
    EXPECT_NEAR(x, c.expectX, 1);
    EXPECT_NEAR(y, c.expectY, 1);
    EXPECT_EQ(ReadPadState(Pad1), c.bits);
    EXPECT_EQ(CheckAnyKey(InputKindPad), c.bits != 0 ? -1 : 0);
  }
}

TEST_P(Pads, EveryAxisKeepsItsPlace) {
  AddPad("Six axes");
  Start();
  const double travel[kSimAxes] = {-1, 1, 0.6, -0.6, 0.8, -0.2};
  for (int axis = 0; axis < kSimAxes; axis++)
    Move(0, static_cast<SimAxis>(axis), Raw(travel[axis]));
  // (6000 - 3500) / 6500 and (8000 - 3500) / 6500 of the way; -0.2 lies in the dead zone.
  const int expected[kSimAxes] = {-1000, 1000, 385, -385, 692, 0};
  int value[kSimAxes];
  ASSERT_EQ(GetPadAxes(Pad1, &value[0], &value[1], &value[2], &value[3], &value[4], &value[5]), 0);
  for (int axis = 0; axis < kSimAxes; axis++) EXPECT_NEAR(value[axis], expected[axis], 1) << axis;
  int z = 0, rz = 0;
  ASSERT_EQ(GetPadAnalogInputRight(&z, &rz, Pad1), 0);
  EXPECT_NEAR(z, expected[kSimAxisZ], 1);
  EXPECT_EQ(rz, expected[kSimAxisRz]);
  // The second stick moves no direction bit.
  EXPECT_EQ(ReadPadState(Pad1), PadInputLeft | PadInputDown);
}

// ---- Hats -----------------------------------------------------------------------------------

TEST_P(Pads, HatTable) {
  AddPad("Two hats", kAllAxes, 12, 2);
  Start();
  struct HatCase {
    const char* what;
    DWORD reported;
    int expected;
  };
  const HatCase cases[] = {
      {"up", 0, 0},
      {"up right", 4500, 4500},
      {"right", 9000, 9000},
      {"down right", 13500, 13500},
      {"down", 18000, 18000},
      {"down left", 22500, 22500},
      {"left", 27000, 27000},
      {"up left", 31500, 31500},
      {"centred", 0xFFFFFFFFu, -1},
      {"centred, low word only", 0x0000FFFFu, -1},
      {"past a full turn", 36000, -1},
  };
  for (const HatCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (int hat = 0; hat < 2; hat++) {
      SimInput.pads[0].pov[hat] = c.reported;
      SimInput.pads[0].pov[1 - hat] = 0xFFFFFFFFu;
      SimPadChanged(0);
      EXPECT_EQ(GetPadPov(Pad1, hat), c.expected) << "hat " << hat;
      EXPECT_EQ(GetPadPov(Pad1, 1 - hat), -1) << "the other hat";
      // Hats the pad lacks read centred.
      EXPECT_EQ(GetPadPov(Pad1, 2), -1);
      EXPECT_EQ(GetPadPov(Pad1, 3), -1);
    }
  }
}

// ---- Buttons --------------------------------------------------------------------------------

TEST_P(Pads, ButtonTable) {
  AddPad("Buttons");
  Start();
  struct ButtonCase {
    std::vector<int> held;  // button numbers from 0
    int bits;
  };
  const ButtonCase cases[] = {
      {{0}, PadInputButton1},
      {{1}, PadInputButton2},
      {{9}, PadInputButton10},
      {{23}, PadInputButton24},
      {{0, 5, 23}, PadInputButton1 | PadInputButton6 | PadInputButton24},
      // Only the first 24 buttons have bits.
      {{24}, 0},
      {{31}, 0},
      {{}, 0},
  };
  for (const ButtonCase& c : cases) {
    std::string what;
    for (int button : c.held) what += std::to_string(button) + " ";
    SCOPED_TRACE("held: " + what);
    for (int button : c.held) Press(0, button, 1);
    EXPECT_EQ(ReadPadState(Pad1), c.bits);
    EXPECT_EQ(CheckAnyKey(InputKindPad), c.bits != 0 ? -1 : 0);
    for (int button : c.held) Press(0, button, 0);
    EXPECT_EQ(ReadPadState(Pad1), 0);
  }
}

TEST_P(Pads, PulledOutPadStopsReportingWhatWasHeld) {
  AddPad("Pad A");
  Start();
  Press(0, 2, 1);
  Move(0, kSimAxisX, Raw(1));
  ASSERT_EQ(ReadPadState(Pad1), PadInputButton3 | PadInputRight);
  SimInput.pads[0].attached = 0;
  SimPadChanged(0);
  Sleep(2);
  EXPECT_EQ(ReadPadState(Pad1), 0);
  int x = 7, y = 7;
  GetPadAnalogInput(&x, &y, Pad1);
  EXPECT_EQ(x, 0);
  // Plugged in again, it is read again.
  SimInput.pads[0].attached = 1;
  Sleep(2);
  EXPECT_EQ(ReadPadState(Pad1), PadInputButton3 | PadInputRight);
}

// ---- Keys mapped onto pad inputs --------------------------------------------------------------

struct MappingCase {
  const char* what;
  std::vector<int> keys;
  std::vector<int> buttons;  // held on pad 1
  int padId;
  int bits;
};

TEST_P(Pads, KeyMappingTable) {
  AddPad("Pad A");
  AddPad("Pad B");
  // The keys come from the simulated keyboard.
  DirectInputKeyboardOnNewSystems = 1;
  Start();
  ASSERT_EQ(SetPadKeyMapping(Pad2, 5, KeyA, KeyB, 0, 0), 0);
  ASSERT_EQ(SetPadKeyMapping(Pad2, 31, KeyF1, 0, 0, 0), 0);
  const MappingCase cases[] = {
      {"arrow and Z, keys alone",
       {KeyLeft, KeyZ},
       {},
       PadUseKeyMapping,
       PadInputLeft | PadInputButton1},
      {"numpad 8 and Space on pad 1",
       {KeyNumpad8, KeySpace},
       {},
       Pad1 | PadUseKeyMapping,
       PadInputUp | PadInputButton10},
      {"keys and the pad together",
       {KeyX},
       {0},
       Pad1 | PadUseKeyMapping,
       PadInputButton1 | PadInputButton2},
      {"without the mapping the keys are no pad", {KeyX, KeyDown}, {0}, Pad1, PadInputButton1},
      {"pad 2 has its own keys", {KeyB, KeyZ}, {}, Pad2 | PadUseKeyMapping, 1 << 5},
      {"input 31", {KeyF1}, {}, Pad2 | PadUseKeyMapping, PadInputButton28},
      {"pad 1's keys do nothing on pad 2", {KeyLeft, KeyEscape}, {}, Pad2 | PadUseKeyMapping, 0},
      {"Escape and W", {KeyEscape, KeyW}, {}, PadUseKeyMapping, PadInputButton9 | PadInputButton8},
  };
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (int key : c.keys) SimSetKey(key, 1);
    for (int button : c.buttons) Press(0, button, 1);
    EXPECT_EQ(ReadPadState(c.padId), c.bits);
    for (int key : c.keys) SimSetKey(key, 0);
    for (int button : c.buttons) Press(0, button, 0);
    // A press that no query has read counts once later; the keyboard's own query reads them.
    CheckAnyKey(InputKindKeyboard);
    EXPECT_EQ(ReadPadState(c.padId), 0);
  }
}

TEST_P(Pads, KeyTappedBetweenTwoReadsIsSeenOnce) {
  AddPad("Pad A");
  DirectInputKeyboardOnNewSystems = 1;
  Start();
  EXPECT_EQ(ReadPadState(PadUseKeyMapping), 0);
  // Down and up again before the library looks: only the keyboard's event buffer saw it.
  SimSetKey(KeyZ, 1);
  SimSetKey(KeyZ, 0);
  SimSetKey(KeyRight, 1);
  SimSetKey(KeyRight, 0);
  EXPECT_EQ(ReadPadState(PadUseKeyMapping), PadInputButton1 | PadInputRight);
  // Within one millisecond every query answers from the same look at the keyboard; the next
  // look no longer holds the tap that was read.
  Sleep(2);
  EXPECT_EQ(ReadPadState(PadUseKeyMapping), 0);
  SimSetKey(KeyX, 1);
  SimSetKey(KeyX, 0);
  EXPECT_EQ(IsKeyDown(KeyX), 1);
  Sleep(2);
  EXPECT_EQ(IsKeyDown(KeyX), 0);
}

// ---- Force feedback ---------------------------------------------------------------------------

TEST_P(Pads, EffectsAreMadeAsDescribed) {
  AddPad("Rumble", kAllAxes, 12, 1, 1);
  AddPad("Still", kAllAxes, 12, 1, 0);
  Start();
  const SimEffectRecord* sine = SimFindEffect(0, GUID_Sine);
  const SimEffectRecord* constant = SimFindEffect(0, GUID_ConstantForce);
  ASSERT_NE(sine, nullptr);
  ASSERT_NE(constant, nullptr);
  EXPECT_EQ(sine->directionFlags, static_cast<DWORD>(DIEFF_POLAR));
  EXPECT_EQ(sine->axisCount, 2u);
  EXPECT_EQ(sine->duration, INFINITE);
  EXPECT_EQ(sine->gain, 10000u);
  EXPECT_EQ(sine->triggerButton, static_cast<DWORD>(DIEB_NOTRIGGER));
  ASSERT_EQ(sine->hasEnvelope, 1);
  EXPECT_EQ(sine->envelope.dwAttackLevel, 0u);
  EXPECT_EQ(sine->envelope.dwAttackTime, 500000u);
  EXPECT_EQ(sine->envelope.dwFadeLevel, 0u);
  EXPECT_EQ(sine->envelope.dwFadeTime, 1000000u);
  EXPECT_EQ(sine->magnitude, 10000);
  EXPECT_EQ(sine->period, 1500000u);
  EXPECT_EQ(constant->directionFlags, static_cast<DWORD>(DIEFF_CARTESIAN));
  EXPECT_EQ(constant->axisCount, 2u);
  EXPECT_EQ(constant->hasEnvelope, 0);
  EXPECT_EQ(sine->playing + constant->playing, 0) << "made, not started";
  // A pad without force feedback cannot vibrate, and says so.
  EXPECT_EQ(SimInput.pads[1].effectCount, 0);
  EXPECT_EQ(StartPadVibration(Pad2, 8000, -1), -1);
}

TEST_P(Pads, VibrationTable) {
  AddPad("Rumble", kAllAxes, 12, 1, 1);
  Start();
  struct VibrationCase {
    int power;
    int constant, periodic;
    LONG magnitude;
  };
  const VibrationCase cases[] = {
      {8000, 1, 1, 8000}, {5001, 1, 1, 5001},   {5000, 1, 0, 5000},
      {1, 1, 0, 1},       {20000, 1, 1, 10000}, {0, 0, 0, 10000},
  };
  for (const VibrationCase& c : cases) {
    SCOPED_TRACE("power " + std::to_string(c.power));
    ASSERT_EQ(StartPadVibration(Pad1, c.power, -1), 0);
    const SimEffectRecord* constant = SimFindEffect(0, GUID_ConstantForce);
    EXPECT_EQ(constant->playing, c.constant);
    EXPECT_EQ(SimFindEffect(0, GUID_Sine)->playing, c.periodic);
    if (c.constant) {
      EXPECT_EQ(constant->magnitude, c.magnitude);
    }
    ASSERT_EQ(StopPadVibration(Pad1), 0);
    EXPECT_EQ(constant->playing + SimFindEffect(0, GUID_Sine)->playing, 0);
  }
}

TEST_P(Pads, VibrationEndsAfterItsLength) {
  AddPad("Rumble", kAllAxes, 12, 1, 1);
  Start();
  const DWORD start = GetTickCount();
  ASSERT_EQ(StartPadVibration(Pad1, 9000, 150), 0);
  EXPECT_EQ(SimFindEffect(0, GUID_ConstantForce)->playing, 1);
  // Frame by frame it plays on for its length (however slowly the frames come), then stops.
  DWORD stoppedBy = 0;  // the end of the frame in which it stopped
  while (SimFindEffect(0, GUID_ConstantForce)->playing && GetTickCount() - start < 5000) {
    PumpMessages();
    stoppedBy = GetTickCount() - start;
  }
  EXPECT_EQ(SimFindEffect(0, GUID_ConstantForce)->playing, 0);
  EXPECT_EQ(SimFindEffect(0, GUID_Sine)->playing, 0);
  // The library's clock and the tick count may differ by a tick of the coarser one.
  EXPECT_GE(stoppedBy + 16, 150u) << "stopped before its length";
}

TEST_P(Pads, VibrationPausesWhileInactiveAndResumes) {
  AddPad("Rumble", kAllAxes, 12, 1, 1);
  Start();
  ASSERT_EQ(StartPadVibration(Pad1, 9000, -1), 0);
  ASSERT_TRUE(Activate(other));
  EXPECT_EQ(WindowState.windowActive, 0);
  EXPECT_EQ(SimFindEffect(0, GUID_ConstantForce)->playing, 0);
  EXPECT_EQ(SimFindEffect(0, GUID_Sine)->playing, 0);

  ASSERT_TRUE(Activate(WindowState.mainWindow));
  EXPECT_EQ(WindowState.windowActive, 1);
  EXPECT_EQ(SimInput.pads[0].device.cooperativeLevel,
            static_cast<DWORD>(DISCL_EXCLUSIVE | DISCL_FOREGROUND));
  EXPECT_EQ(SimInput.pads[0].device.acquired, 1);
  EXPECT_EQ(SimFindEffect(0, GUID_ConstantForce)->playing, 1);
  EXPECT_EQ(SimFindEffect(0, GUID_Sine)->playing, 1);
  // And the pad is read again.
  Press(0, 3, 1);
  EXPECT_EQ(ReadPadState(Pad1), PadInputButton4);
}

TEST_P(Pads, VibrationSurvivesADeadZoneChange) {
  AddPad("Rumble", kAllAxes, 12, 1, 1);
  Start();
  ASSERT_EQ(StartPadVibration(Pad1, 9000, -1), 0);
  // The axes are set on a released device; releasing a force-feedback device stops its effects.
  ASSERT_EQ(SetPadDeadZone(Pad1, 1000), 0);
  EXPECT_EQ(SimInput.pads[0].deadZone[kSimAxisY], 1000u);
  EXPECT_EQ(SimFindEffect(0, GUID_ConstantForce)->playing, 1);
  EXPECT_EQ(SimFindEffect(0, GUID_Sine)->playing, 1);
}

TEST_P(Pads, VibrationComesBackWithThePadPluggedInAgain) {
  AddPad("Rumble", kAllAxes, 12, 1, 1);
  Start();
  ASSERT_EQ(StartPadVibration(Pad1, 9000, -1), 0);
  SimInput.pads[0].attached = 0;
  SimPadChanged(0);
  Sleep(2);
  EXPECT_EQ(ReadPadState(Pad1), 0);
  for (int frame = 0; frame < 3; frame++) PumpMessages();
  EXPECT_EQ(SimFindEffect(0, GUID_ConstantForce)->playing, 0) << "a pad away plays nothing";
  SimInput.pads[0].attached = 1;
  Sleep(2);
  EXPECT_EQ(ReadPadState(Pad1), 0);
  PumpMessages();
  EXPECT_EQ(SimFindEffect(0, GUID_ConstantForce)->playing, 1);
  EXPECT_EQ(SimFindEffect(0, GUID_Sine)->playing, 1);
}

// ---- Without DirectInput: the multimedia joystick functions -----------------------------------

class JoystickPads : public PadFixture {
 protected:
  int Version() override { return 0; }
  // These functions have no change notification: the next millisecond reads anew.
  static void NextRead() { Sleep(2); }
};

TEST_F(JoystickPads, AxisTable) {
  AddPad("Joy", kAllAxes, 12, 1);
  Start();
  struct JoyAxisCase {
    LONG raw;
    int expected;
  };
  // The middle half of the travel reads 0; the outer quarters run linearly to the ends.
  const JoyAxisCase cases[] = {
      {0, -1000},  {0x2000, -500}, {0x3FFF, 0},   {0x4000, 0},    {0x7FFF, 0},
      {0xC000, 0}, {0xE000, 500},  {0xF000, 750}, {0xFFFF, 1000},
  };
  for (const JoyAxisCase& c : cases) {
    SCOPED_TRACE(c.raw);
    SimPadRecord& pad = SimInput.pads[0];
    pad.axis[kSimAxisX] = pad.axis[kSimAxisZ] = c.raw;
    pad.axis[kSimAxisY] = pad.axis[kSimAxisRz] = 0xFFFF - c.raw;
    NextRead();
    int x = 7, y = 7, z = 7, rz = 7;
    ASSERT_EQ(GetPadAnalogInput(&x, &y, Pad1), 0);
    ASSERT_EQ(GetPadAnalogInputRight(&z, &rz, Pad1), 0);
    EXPECT_EQ(x, c.expected);
    EXPECT_EQ(z, c.expected) << "Z, with the pad's Z and R axes";
    EXPECT_NEAR(y, -c.expected, 1);
    EXPECT_NEAR(rz, -c.expected, 1);
    const int bits = (x < 0   ? PadInputLeft
                      : x > 0 ? PadInputRight
                              : 0) |
                     (y < 0   ? PadInputUp
                      : y > 0 ? PadInputDown
                              : 0);
    EXPECT_EQ(ReadPadState(Pad1), bits);
  }
}

TEST_F(JoystickPads, EveryIdIsPolledThoughTheCountStopsAtTheFirstGap) {
  AddPad("Joy A", kAllAxes, 12, 1);
  AddPad("Joy B", kAllAxes, 12, 1)->attached = 0;
  AddPad("Joy C", kStick, 30, 0);
  Start();
  EXPECT_TRUE(Logged("パッドの数は 1 個です"));
  EXPECT_EQ(GetPadCount(), 1);
  // The third id answers all the same.
  SimInput.pads[2].buttons[0] = SimInput.pads[2].buttons[23] = 0x80;
  SimInput.pads[2].buttons[24] = 0x80;  // past the 24 buttons with bits
  NextRead();
  EXPECT_EQ(ReadPadState(Pad3), PadInputButton1 | PadInputButton24);
  EXPECT_EQ(ReadPadState(Pad2), 0);
  EXPECT_EQ(CheckAnyKey(InputKindPad), -1);
  SimInput.pads[2].buttons[0] = SimInput.pads[2].buttons[23] = SimInput.pads[2].buttons[24] = 0;
  // The one hat of the first pad.
  const DWORD hats[] = {0, 9000, 22500, 0xFFFFFFFFu};
  const int expected[] = {0, 9000, 22500, -1};
  for (int i = 0; i < 4; i++) {
    SimInput.pads[0].pov[0] = hats[i];
    NextRead();
    EXPECT_EQ(GetPadPov(Pad1, 0), expected[i]) << hats[i];
  }
  NextRead();
  EXPECT_EQ(CheckAnyKey(InputKindPad), 0);
}

INSTANTIATE_TEST_SUITE_P(DirectInput, Pads, ::testing::Values(7, 8),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Version" + std::to_string(info.param);
                         });

}  // namespace
