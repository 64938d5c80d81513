// Input start-up and shut-down on the three paths (DirectInput 7, DirectInput 8, without
// DirectInput), the answers of the queries when nothing is pressed and no pad is attached, and
// the pure pieces: the joystick axis conversion and the default key mapping.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "input/input.h"
#include "input/input_state.h"
#include "window/window.h"
#include "tests/input/input_test_support.h"

using namespace LmLib;
using Lines = std::vector<std::string>;

namespace {

// Fixture for the start tests. The window is prepared once per suite. Each test begins with input
// ended, default settings and a restarted log, and input is ended again afterwards so no test
// inherits a started input.
class InputStart : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InputTest::PrepareProcess(); }
  void SetUp() override {
    InputTest::ResetInput();
    InputTest::RestartLog();
  }
  void TearDown() override { InputTest::ResetInput(); }
};

// The tail of the start log shared by the DirectInput 7 and 8 paths: pads, mouse, keyboard, then
// the closing line. Order matters because the tests compare whole line vectors.
const Lines kDirectInputDevices = {
    "\tジョイパッドの初期化... ",
    "\tジョイパッドの初期化は正常に終了しました",
    "\tマウスデバイスの初期化... 初期化成功",
    "\tキーボードデバイスの初期化... 初期化成功",
    "DirectInput 関連の初期化は正常に終了しました",
};

// Returns head with tail appended; head is taken by value so a brace list can be passed directly.
Lines Join(Lines head, const Lines& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// With default settings version 7 is used, so version8 stays 0 and both keyboard and mouse devices
// exist. The log from the start header must equal the expected lines exactly.
TEST_F(InputStart, DirectInput7IsTriedFirstAndLogged) {
  ASSERT_EQ(StartInput(), 0);
  EXPECT_TRUE(UsingDirectInput());
  EXPECT_EQ(InputState.version8, 0);
  EXPECT_NE(InputState.keyboard, nullptr);
  EXPECT_NE(InputState.mouse, nullptr);
  Lines expected = Join({"DirectInput関係初期化処理", "\tDirectInput7 の取得中... 成功",
                         "\t\t引き続き初期化処理... 初期化成功"},
                        kDirectInputDevices);
  EXPECT_EQ(InputTest::LogLinesFrom("DirectInput関係初期化処理"), expected);

  EXPECT_EQ(EndInput(), 0);
  EXPECT_FALSE(InputStarted());
  // LogLinesFrom returns the matched line and everything after it, so a size of 1 means the end
  // line is the last one written.
  Lines end = InputTest::LogLinesFrom("DirectInput 関連の終了処理... 完了");
  EXPECT_EQ(end.size(), 1u);
}

// With version 7 switched off, the log records the failed attempt and its error code before
// version 8 succeeds, and version8 becomes 1.
TEST_F(InputStart, DirectInput8WhenVersion7IsUnavailable) {
  DirectInputVersion7Off = 1;
  ASSERT_EQ(StartInput(), 0);
  EXPECT_TRUE(UsingDirectInput());
  EXPECT_EQ(InputState.version8, 1);
  Lines expected = Join({"DirectInput関係初期化処理", "\tDirectInput7 の取得中... 取得に失敗。",
                         "\tエラーコード 0x80004002", "\tDirectInput8 の取得を試みます...成功",
                         "\t\t引き続き初期化処理... 初期化成功"},
                        kDirectInputDevices);
  EXPECT_EQ(InputTest::LogLinesFrom("DirectInput関係初期化処理"), expected);
  // The devices of version 8 answer like those of version 7.
  EXPECT_EQ(CheckAnyKey(InputKindKeyboard | InputKindPad), 0);
  EXPECT_EQ(ReadMouseButtons(), 0);
}

TEST_F(InputStart, WithoutDirectInputEveryPadIdIsPolled) {
  ASSERT_EQ(SetUseDirectInput(0), 0);
  ASSERT_EQ(StartInput(), 0);
  EXPECT_FALSE(UsingDirectInput());
  EXPECT_TRUE(InputStarted());
  // Every id is polled, but a game is told the pads that answered: none here.
  EXPECT_EQ(InputState.padCount, 16);
  EXPECT_EQ(GetPadCount(), 0);
  // The setting is read at the start: changing it now is refused.
  EXPECT_EQ(SetUseDirectInput(1), -1);
  // The whole log of this path is two lines, because SetUp restarted the log.
  EXPECT_EQ(InputTest::LogLines(),
            (Lines{"\tパッドの数は 0 個です", "入力関連の初期化をしました"}));
  for (int id = 1; id <= 16; id++) EXPECT_EQ(ReadPadState(id), 0) << id;
  // RefreshPadState accepts 15 but refuses 16 and -1, so its argument acts as a zero-based index
  // below padCount.
  EXPECT_EQ(RefreshPadState(15), 0);
  EXPECT_EQ(RefreshPadState(16), -1);
  EXPECT_EQ(RefreshPadState(-1), -1);
  EXPECT_EQ(CheckAnyKey(InputKindAll), 0);
  // The end line of this path differs from the DirectInput one checked earlier.
  EndInput();
  EXPECT_EQ(InputTest::LogLinesFrom("入力関連の終了処理... 完了").size(), 1u);
}

TEST_F(InputStart, NoPadAttachedAndNothingPressed) {
  DirectInputKeyboardOnNewSystems = 1;
  ASSERT_EQ(StartInput(), 0);
  EXPECT_EQ(GetPadCount(), 0);
  // Every id gives 0 with no pad attached, including out-of-range, negative and extreme values.
  for (int id : {0, 1, 16, 17, -5, 0x1000, 0x1001, 0x1010, 0x1011, 0x7FFFFFFF, INT_MIN}) {
    EXPECT_EQ(ReadPadState(id), 0) << id;
  }
  EXPECT_EQ(RefreshPadState(0), -1);  // no pad behind index 0
  // IsKeyDown answers 0 for a valid code and for -1 and 256, which lie outside 0..255.
  EXPECT_EQ(IsKeyDown(0x2C), 0);
  EXPECT_EQ(IsKeyDown(-1), 0);
  EXPECT_EQ(IsKeyDown(256), 0);
  EXPECT_EQ(CheckAnyKey(InputKindAll), 0);
  EXPECT_EQ(ReadMouseButtons(), 0);
  EXPECT_EQ(ProcessPadVibration(), 0);
  // Starting vibration on pad 1 fails because padCount is 0.
  EXPECT_EQ(StartPadVibration(1, 5000, 100), -1);
}

TEST_F(InputStart, FirstQueryStartsInputAndAnswersWithTheStartResult) {
  EXPECT_FALSE(InputStarted());
  EXPECT_EQ(IsKeyDown(0x01), 0);
  EXPECT_TRUE(InputStarted());
  EXPECT_FALSE(InputTest::LogLinesFrom("DirectInput関係初期化処理").empty());
  // A close already posted: no start, the answer is 0.
  InputTest::ResetInput();
  // With a close posted, the query answers 0 without starting input. The flag is cleared
  // afterwards because WindowState is shared with later tests.
  WindowState.closePosted = 1;
  EXPECT_EQ(ReadPadState(0x1000), 0);
  EXPECT_FALSE(InputStarted());
  WindowState.closePosted = 0;
}

// With no main window CheckAnyKey returns -1 and input stays unstarted. The handle is restored
// because later tests need it.
TEST_F(InputStart, CheckAnyKeyWithoutMainWindowIsMinusOne) {
  HWND window = WindowState.mainWindow;
  WindowState.mainWindow = nullptr;
  EXPECT_EQ(CheckAnyKey(InputKindAll), -1);
  EXPECT_FALSE(InputStarted());
  WindowState.mainWindow = window;
}

TEST_F(InputStart, F10FlagCountsAsF10) {
  ASSERT_EQ(StartInput(), 0);
  EXPECT_EQ(CheckAnyKey(InputKindKeyboard), 0);
  // The test window procedure turns message 1135 into SetF10Flag: wParam 1 sets the flag and any
  // other value clears it. While the flag is set only the keyboard check reports 0x44.
  SendMessageA(InputTest::MainWindow(), 1135, 1, 0);
  EXPECT_EQ(CheckAnyKey(InputKindKeyboard), 0x44);
  EXPECT_EQ(CheckAnyKey(InputKindPad | InputKindMouse), 0);
  SendMessageA(InputTest::MainWindow(), 1135, 2, 0);
  EXPECT_EQ(CheckAnyKey(InputKindKeyboard), 0);
}

// Pads 1..16 and inputs below 32 are accepted. Pad 2, input 5 lands at padKeyMapping[1][5][0], so
// pad numbers are one-based and inputs are not shifted. The set entry survives an end and restart,
// and an untouched entry keeps its default.
TEST_F(InputStart, KeyMappingSurvivesRestart) {
  ASSERT_EQ(StartInput(), 0);
  EXPECT_EQ(SetPadKeyMapping(2, 5, 0x1E, 0, 0, 0), 0);
  EXPECT_EQ(SetPadKeyMapping(0, 5, 0x1E, 0, 0, 0), -1);
  EXPECT_EQ(SetPadKeyMapping(17, 5, 0x1E, 0, 0, 0), -1);
  EXPECT_EQ(SetPadKeyMapping(1, 32, 0x1E, 0, 0, 0), -1);
  InputTest::ResetInput();
  ASSERT_EQ(StartInput(), 0);
  EXPECT_EQ(InputState.padKeyMapping[1][5][0], 0x1E);
  EXPECT_EQ(InputState.padKeyMapping[0][4][0], 0x2C);
}

// WriteDefaultKeyMapping fills only pad 0's first 14 inputs, with at most two keys each. Every
// other pad, input and key slot is expected to be 0.
TEST(InputMapping, DefaultMappingOfPadOne) {
  WriteDefaultKeyMapping();
  const int expected[14][2] = {{0x50, 0xD0}, {0x4B, 0xCB}, {0x4D, 0xCD}, {0x48, 0xC8}, {0x2C, 0},
                               {0x2D, 0},    {0x2E, 0},    {0x1E, 0},    {0x1F, 0},    {0x20, 0},
                               {0x10, 0},    {0x11, 0},    {0x01, 0},    {0x39, 0}};
  for (int pad = 0; pad < MaxPads; pad++) {
    for (int input = 0; input < PadInputs; input++) {
      for (int key = 0; key < PadKeysPerInput; key++) {
        int want = (pad == 0 && input < 14 && key < 2) ? expected[input][key] : 0;
        ASSERT_EQ(InputState.padKeyMapping[pad][input][key], want) << pad << " " << input;
      }
    }
  }
}

// VK_RETURN appears twice with two scan codes, and four entries fall in VK_LEFT..VK_DOWN. Reading
// index 99 assumes the table has at least 100 entries.
TEST(InputMapping, VirtualKeyTableFeedsEnterTwice) {
  int enter = 0, arrows = 0;
  for (const VirtualKeyEntry& entry : VirtualKeyTable) {
    if (entry.virtualKey == VK_RETURN) {
      enter++;
      EXPECT_TRUE(entry.scanCode == 0x1C || entry.scanCode == 0x9C);
    }
    if (entry.virtualKey >= VK_LEFT && entry.virtualKey <= VK_DOWN) arrows++;
  }
  EXPECT_EQ(enter, 2);
  EXPECT_EQ(arrows, 4);
  EXPECT_EQ(VirtualKeyTable[0].virtualKey, 0x41);
  EXPECT_EQ(VirtualKeyTable[99].scanCode, 0x58);
}

// Traced expectations: 0 gives -1000, 0x2000 gives -500, 0xE000 gives 500 and 0xFFFF gives 1000.
// Every value from 0x3FFF through 0xC001 gives 0, and values above 0xFFFF stay at 1000.
TEST(InputAxis, MultimediaAxisConversion) {
  struct Case {
    uint32_t value;
    int expected;
  };
  const Case cases[] = {
      {0, -1000},    {1, -999},     {0x2000, -500}, {0x3FFF, 0},     {0x4000, 0},
      {0x7FFF, 0},   {0x8000, 0},   {0xBFFF, 0},    {0xC000, 0},     {0xC001, 0},
      {0xE000, 500}, {0xFFFE, 999}, {0xFFFF, 1000}, {0x10000, 1000},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertJoystickAxis(c.value), c.expected) << c.value;
}

}  // namespace
