// Real key presses and mouse clicks: tests/input/input_driver.sh runs this program and carries
// out, through xdotool, the actions it asks for (see InputTest::Drive). Every case runs on the
// three keyboard paths: the DirectInput keyboard, the window-message key state beside DirectInput,
// and the fall-back without DirectInput.
#include <gtest/gtest.h>

#include <string>

#include "input/input.h"
#include "input/input_sim.h"
#include "input/input_state.h"
#include "window/window.h"
#include "tests/input/input_test_support.h"

using namespace LmLib;

namespace {

// Each value picks the one global switch that SetUp sets before StartInput, so every TEST_P below
// runs once per keyboard path.
enum class KeyboardPath { DirectInputKeyboard, MessageKeyboard, NoDirectInput };

// Gives each instantiated test a readable suffix. Any value not matched earlier falls to the
// default and is named NoDirectInput.
std::string PathName(const ::testing::TestParamInfo<KeyboardPath>& info) {
  switch (info.param) {
    case KeyboardPath::DirectInputKeyboard: return "DirectInputKeyboard";
    case KeyboardPath::MessageKeyboard: return "MessageKeyboard";
    default: return "NoDirectInput";
  }
}

class InputKeys : public ::testing::TestWithParam<KeyboardPath> {
 protected:
  // Runs once for the whole suite, before the first SetUp.
  static void SetUpTestSuite() { InputTest::PrepareProcess(); }
  void SetUp() override {
    // Input is reset and the log restarted before the path's switch is set, so the switch takes
    // effect in the StartInput call below.
    InputTest::ResetInput();
    InputTest::RestartLog();
    switch (GetParam()) {
      case KeyboardPath::DirectInputKeyboard: DirectInputKeyboardOnNewSystems = 1; break;
      case KeyboardPath::MessageKeyboard: KeyboardByMessages = 1; break;
      case KeyboardPath::NoDirectInput: DirectInputOff = 1; break;
    }
    ASSERT_EQ(StartInput(), 0);
    // Only the DirectInput keyboard path reads keys without the message keyboard (0). The other
    // two paths must report 1. This checks that the switch took hold.
    ASSERT_EQ(UseMessageKeyboard(), GetParam() == KeyboardPath::DirectInputKeyboard ? 0 : 1);
    // A false answer means the external driver script is not running, so no later press could
    // arrive.
    ASSERT_TRUE(InputTest::Drive("focus")) << "no input driver answered";
    InputTest::PumpFor(100);
  }
  void TearDown() override {
    // Releases every key and button the tests press, so a test that fails halfway leaves nothing
    // held for the next one.
    InputTest::Drive("up z; up x; up c; up Left; release 1");
    InputTest::PumpFor(50);
    InputTest::ResetInput();
  }
};

TEST_P(InputKeys, KeyPressEndsTheWait) {
  // With async the driver returns at once and presses z 0.3 s later, while the wait below is
  // already running. z, x and c read as 0x2C, 0x2D and 0x2E throughout.
  ASSERT_TRUE(InputTest::Drive("async sleep 0.3; down z; sleep 0.15; up z"));
  EXPECT_EQ(InputTest::WaitForKeyWithin(5000), 0x2C);
}

TEST_P(InputKeys, LibraryWaitForKeyEndsOnKeyPress) {
  ASSERT_TRUE(InputTest::Drive("async sleep 0.3; down x; sleep 0.15; up x"));
  EXPECT_EQ(WaitForKey(), 0x2D);
}

// x is already down when the wait starts, so the wait must not end on it. x is released at 0.6 s
// and c pressed at 0.9 s, so an elapsed time of at least 550 ms (50 ms of slack) shows the held x
// was ignored.
TEST_P(InputKeys, KeyHeldAtTheStartMustBeReleasedAndPressedAgain) {
  ASSERT_TRUE(InputTest::Drive("down x"));
  InputTest::PumpFor(150);
  EXPECT_EQ(IsKeyDown(0x2D), 1);
  ASSERT_TRUE(InputTest::Drive("async sleep 0.6; up x; sleep 0.3; down c; sleep 0.15; up c"));
  int elapsed = 0;
  EXPECT_EQ(InputTest::WaitForKeyWithin(5000, &elapsed), 0x2E);
  EXPECT_GE(elapsed, 550);
}

// Down and up both arrive while the program is busy: the press is seen once, then no more.
TEST_P(InputKeys, TapReleasedBeforeTheNextLookCountsOnce) {
  // Both events arrive during the driver's sleep, with no pumping in between.
  ASSERT_TRUE(InputTest::Drive("down z; up z; sleep 0.2"));
  EXPECT_EQ(IsKeyDown(0x2C), 1);
  InputTest::PumpFor(150);
  EXPECT_EQ(IsKeyDown(0x2C), 0);
  ASSERT_TRUE(InputTest::Drive("down x; up x; sleep 0.2"));
  // The same rule holds for CheckAnyKey: it reports the code once, then 0 after the next pump.
  EXPECT_EQ(CheckAnyKey(InputKindKeyboard), 0x2D);
  InputTest::PumpFor(150);
  EXPECT_EQ(CheckAnyKey(InputKindKeyboard), 0);
}

TEST_P(InputKeys, IsKeyDownFollowsTheKey) {
  EXPECT_EQ(IsKeyDown(0x2C), 0);
  ASSERT_TRUE(InputTest::Drive("down z"));
  InputTest::PumpFor(150);
  EXPECT_EQ(IsKeyDown(0x2C), 1);
  EXPECT_EQ(IsKeyDown(0x2D), 0);
  ASSERT_TRUE(InputTest::Drive("up z"));
  InputTest::PumpFor(150);
  EXPECT_EQ(IsKeyDown(0x2C), 0);
}

// Caps Lock held alone reports 0, yet z pressed while it is held still reports 0x2C.
TEST_P(InputKeys, CapsLockDoesNotCount) {
  ASSERT_TRUE(InputTest::Drive("down Caps_Lock"));
  InputTest::PumpFor(150);
  EXPECT_EQ(CheckAnyKey(InputKindKeyboard), 0);
  ASSERT_TRUE(InputTest::Drive("down z"));
  InputTest::PumpFor(150);
  EXPECT_EQ(CheckAnyKey(InputKindKeyboard), 0x2C);
  // A second tap puts the lock back as it was.
  ASSERT_TRUE(
      InputTest::Drive("up z; up Caps_Lock; sleep 0.05; down Caps_Lock; sleep 0.1; up Caps_Lock"));
}

TEST_P(InputKeys, DefaultKeyMappingReportsPadOneInputs) {
  ASSERT_TRUE(InputTest::Drive("down Left; down z"));
  InputTest::PumpFor(150);
  // Bits 1 and 4 are what the default mapping gives Left and z. They show both with the mapping
  // flag alone and with pad 1 plus the flag.
  const int expected = (1 << 1) | (1 << 4);
  EXPECT_EQ(ReadPadState(PadUseKeyMapping), expected);
  EXPECT_EQ(ReadPadState(PadUseKeyMapping + 1), expected);
  EXPECT_EQ(ReadPadState(1), 0);                     // the keys alone are no pad
  EXPECT_EQ(ReadPadState(PadUseKeyMapping + 2), 0);  // pad 2 has no keys by default
  // A pad query sees no real pad, so mapped keys do not count as pad input here.
  EXPECT_EQ(CheckAnyKey(InputKindPad), 0);
  ASSERT_TRUE(InputTest::Drive("up z; up Left"));
  InputTest::PumpFor(150);
  EXPECT_EQ(ReadPadState(PadUseKeyMapping), 0);
}

// A button press inside the window reports -1 for the mouse kind and 0 for the keyboard kind.
TEST_P(InputKeys, MouseButtonCountsOnlyInsideTheClientArea) {
  ASSERT_TRUE(InputTest::Drive("move 60 80; press 1"));
  InputTest::PumpFor(150);
  EXPECT_EQ(ReadMouseButtons() & 1, 1);
  EXPECT_EQ(CheckAnyKey(InputKindMouse), -1);
  EXPECT_EQ(CheckAnyKey(InputKindKeyboard), 0);
  ASSERT_TRUE(InputTest::Drive("release 1"));
  InputTest::PumpFor(150);
  EXPECT_EQ(CheckAnyKey(InputKindMouse), 0);

  // This absolute position is expected to lie outside the client area, so the press there must
  // report 0.
  ASSERT_TRUE(InputTest::Drive("moveabs 1000 740; press 1"));
  InputTest::PumpFor(150);
  EXPECT_EQ(CheckAnyKey(InputKindMouse), 0);
  ASSERT_TRUE(InputTest::Drive("release 1; move 60 80"));
  InputTest::PumpFor(100);

  ASSERT_TRUE(InputTest::Drive("async sleep 0.3; press 1; sleep 0.15; release 1"));
  // A click also ends the wait, and is reported as -1.
  EXPECT_EQ(InputTest::WaitForKeyWithin(5000), -1);
}

TEST_P(InputKeys, InputWorksAfterTheWindowWasDeactivated) {
  // Moves the foreground to another window and back, then gives the driver focus again before
  // pressing.
  SetForegroundWindow(InputTest::OtherWindow());
  InputTest::PumpFor(200);
  EXPECT_EQ(WindowState.windowActive, 0);
  SetForegroundWindow(InputTest::MainWindow());
  InputTest::PumpFor(200);
  EXPECT_EQ(WindowState.windowActive, 1);
  ASSERT_TRUE(InputTest::Drive("focus"));
  ASSERT_TRUE(InputTest::Drive("async sleep 0.3; down z; sleep 0.15; up z"));
  EXPECT_EQ(InputTest::WaitForKeyWithin(5000), 0x2C);
}

// A player with a pad in one hand and the keyboard under the other: the pad is the simulated
// DirectInput's, the keys are real presses read through the window messages.
TEST(InputKeysWithPad, RealKeysAddToThePadsOwnInputs) {
  // Runs outside the fixture, so it prepares the process and switches to the simulated DirectInput
  // itself.
  InputTest::PrepareProcess();
  InputTest::ResetInput();
  ASSERT_EQ(UseSimulatedInput(), 0);
  SimInputReset();
  SimAddPad("Pad A", "Pad", (1 << kSimAxes) - 1, 12, 1, 0);
  SimAddPad("Pad B", "Pad", (1 << kSimAxes) - 1, 12, 1, 0);
  KeyboardByMessages = 1;
  ASSERT_EQ(StartInput(), 0);
  ASSERT_EQ(GetPadCount(), 2);
  // Key C becomes input 6 on pad 2, which the checks below read as PadInputButton3.
  ASSERT_EQ(SetPadKeyMapping(Pad2, 6, KeyC, 0, 0, 0), 0);
  ASSERT_TRUE(InputTest::Drive("focus"));
  SimInput.pads[0].buttons[2] = 0x80;
  SimPadChanged(0);
  ASSERT_TRUE(InputTest::Drive("down Left; down z; down c"));
  InputTest::PumpFor(150);
  // Pad 1 with the mapping joins Left and z from the keys with button 3 held on the pad.
  EXPECT_EQ(ReadPadState(Pad1 | PadUseKeyMapping),
            PadInputLeft | PadInputButton1 | PadInputButton3);
  EXPECT_EQ(ReadPadState(Pad1), PadInputButton3);
  EXPECT_EQ(ReadPadState(Pad2 | PadUseKeyMapping), PadInputButton3);
  EXPECT_EQ(ReadPadState(Pad2), 0);
  ASSERT_TRUE(InputTest::Drive("up c; up z; up Left"));
  InputTest::PumpFor(150);
  // Lets the keyboard query read the released presses, so the pad queries below see only the
  // button still held.
  CheckAnyKey(InputKindKeyboard);
  EXPECT_EQ(ReadPadState(Pad1 | PadUseKeyMapping), PadInputButton3);
  EXPECT_EQ(ReadPadState(Pad2 | PadUseKeyMapping), 0);
  // Checks that every simulated DirectInput object was released. It then restores the default
  // mapping and the system input, so later tests start from the defaults.
  InputTest::ResetInput();
  EXPECT_EQ(SimInput.liveObjects, 0);
  WriteDefaultKeyMapping();
  UseSystemInput();
}

// Runs every InputKeys test on all three paths, named through PathName.
INSTANTIATE_TEST_SUITE_P(Paths, InputKeys,
                         ::testing::Values(KeyboardPath::DirectInputKeyboard,
                                           KeyboardPath::MessageKeyboard,
                                           KeyboardPath::NoDirectInput),
                         PathName);

}  // namespace
