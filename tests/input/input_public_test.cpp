// The public input operations in the library's own window under Wine: the wheel and the click
// log from the window's messages, files dropped through a real drop handle, the pads' analogue
// side with no pad attached, the settings that only count before start-up, and a table of bad
// input.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "LmLib.h"
#include "base/lifecycle.h"
#include "window/window.h"

using namespace LmLib;

namespace {

class PublicInput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QuitRequested = 0;
    DrawingStopped = 0;
    ChangeWindowMode(1);
    // Set before start-up: the window is made accepting drops.
    ASSERT_EQ(SetAcceptDroppedFiles(1), 0);
    ASSERT_EQ(InitLibrary(), 0);
    for (int i = 0; i < 10; ++i) PumpMessages();
  }
  static void TearDownTestSuite() {
    EndLibrary();
    SetAcceptDroppedFiles(0);
  }
  void SetUp() override {
    ClearMouseClickLog();
    ClearDroppedFiles();
    GetMouseWheelRotation();
    GetMouseHWheelRotation();
  }

  static HWND Window() { return WindowState.mainWindow; }
  static void Wheel(UINT message, int delta) {
    SendMessageA(Window(), message, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))), 0);
  }
  static bool AcceptsDrops() {
    return (GetWindowLongA(Window(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
  }
  // A drop handle as the system's file manager makes it: DROPFILES, then the names, each
  // zero-terminated, and one more zero.
  static void Drop(const std::vector<std::string>& names) {
    size_t size = sizeof(DROPFILES) + 1;
    for (const std::string& name : names) size += name.size() + 1;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    ASSERT_NE(memory, nullptr);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = FALSE;
    char* text = reinterpret_cast<char*>(drop) + sizeof(DROPFILES);
    for (const std::string& name : names) {
      memcpy(text, name.c_str(), name.size() + 1);
      text += name.size() + 1;
    }
    GlobalUnlock(memory);
    // The window releases the handle (DragFinish), as a real drop's receiver must.
    SendMessageA(Window(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
  }
  static std::string DroppedName(int index) {
    char buffer[MAX_PATH];
    return GetDroppedFileName(index, buffer, sizeof buffer) < 0 ? "<none>" : buffer;
  }
};

TEST_F(PublicInput, WheelGivesWholeNotchesAndKeepsTheRest) {
  EXPECT_EQ(GetMouseWheelRotation(), 0);
  // One fast turn of two notches, one back, and two half notches of a fine wheel.
  for (int delta : {240, -120, 60, 60}) Wheel(WM_MOUSEWHEEL, delta);
  EXPECT_EQ(GetMouseWheelRotation(), 2);
  EXPECT_EQ(GetMouseWheelRotation(), 0);
  Wheel(WM_MOUSEWHEEL, 60);
  EXPECT_EQ(GetMouseWheelRotation(), 0);
  Wheel(WM_MOUSEWHEEL, 60);
  EXPECT_EQ(GetMouseWheelRotation(), 1);
  // Towards the user, and the horizontal wheel apart from the vertical one.
  Wheel(WM_MOUSEWHEEL, -360);
  Wheel(WM_MOUSEHWHEEL, 120);
  EXPECT_EQ(GetMouseWheelRotation(), -3);
  EXPECT_EQ(GetMouseHWheelRotation(), 1);
  EXPECT_EQ(GetMouseHWheelRotation(), 0);
}

TEST_F(PublicInput, ClicksAreLoggedInOrderWithTheirPlace) {
  const RECT client = WindowState.clientArea;
  ASSERT_TRUE(SetCursorPos(client.left + 30, client.top + 40));
  int x = -1, y = -1;
  QueryMousePosition(&x, &y);
  ASSERT_EQ(x, 30);
  ASSERT_EQ(y, 40);
  SendMessageA(Window(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(30, 40));
  SendMessageA(Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
  SendMessageA(Window(), WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(30, 40));
  int button = 0;
  // Peeking leaves the click; reading takes the oldest first.
  ASSERT_EQ(GetMouseClickLog(&button, &x, &y, 0), 0);
  EXPECT_EQ(button, MouseRight);
  ASSERT_EQ(GetMouseClickLog(&button, &x, &y), 0);
  EXPECT_EQ(button, MouseRight);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
  ASSERT_EQ(GetMouseClickLog(&button, nullptr, nullptr), 0);
  EXPECT_EQ(button, MouseLeft);
  ASSERT_EQ(GetMouseClickLog(&button, nullptr, nullptr), 0);
  EXPECT_EQ(button, MouseMiddle);
  EXPECT_EQ(GetMouseClickLog(&button, &x, &y), -1);
  // 32 are kept; the 33rd is dropped, not an older one.
  for (int i = 0; i < 33; ++i)
    SendMessageA(Window(), i == 0 ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, 0, MAKELPARAM(30, 40));
  int count = 0;
  while (GetMouseClickLog(&button, nullptr, nullptr) == 0) {
    EXPECT_EQ(button, count == 0 ? MouseRight : MouseLeft) << count;
    ++count;
  }
  EXPECT_EQ(count, 32);
  SendMessageA(Window(), WM_LBUTTONDOWN, 0, MAKELPARAM(30, 40));
  EXPECT_EQ(ClearMouseClickLog(), 0);
  EXPECT_EQ(GetMouseClickLog(nullptr, nullptr, nullptr), -1);
}

TEST_F(PublicInput, DroppedFilesAreKeptUntilCleared) {
  EXPECT_TRUE(AcceptsDrops());
  const std::string first = "C:\\games\\save 1.dat", second = "Z:\\tmp\\picture.png";
  Drop({first, second});
  Drop({"C:\\third.txt"});
  ASSERT_EQ(GetDroppedFileCount(), 3);
  EXPECT_EQ(DroppedName(0), first);
  EXPECT_EQ(DroppedName(1), second);
  EXPECT_EQ(DroppedName(2), "C:\\third.txt");
  // The length alone, and a buffer one byte short gets nothing rather than a cut path.
  const int length = static_cast<int>(first.size());
  EXPECT_EQ(GetDroppedFileName(0, nullptr, 0), length);
  std::vector<char> exact(static_cast<size_t>(length) + 1, 'x'), shortBuffer(exact);
  EXPECT_EQ(GetDroppedFileName(0, exact.data(), length + 1), length);
  EXPECT_STREQ(exact.data(), first.c_str());
  EXPECT_EQ(GetDroppedFileName(0, shortBuffer.data(), length), -1);
  EXPECT_EQ(shortBuffer[0], 'x');
  EXPECT_EQ(ClearDroppedFiles(), 0);
  EXPECT_EQ(GetDroppedFileCount(), 0);
  EXPECT_EQ(GetDroppedFileName(0, exact.data(), length + 1), -1);

  // Switched off, the window no longer asks the system for drops; the switch outlives a change
  // of the window's style (the mode switch sets the styles anew).
  ASSERT_EQ(SetAcceptDroppedFiles(0), 0);
  EXPECT_FALSE(AcceptsDrops());
  ASSERT_EQ(SetAcceptDroppedFiles(1), 0);
  EXPECT_TRUE(AcceptsDrops());
  ASSERT_EQ(ApplyWindowStyle(), 0);
  EXPECT_TRUE(AcceptsDrops());
}

TEST_F(PublicInput, NoPadAttached) {
  // Wine here has no game controller: DirectInput finds none, and the count says so.
  EXPECT_EQ(GetPadCount(), 0);
  int x = 7, y = 7, z = 7, rx = 7, ry = 7, rz = 7;
  EXPECT_EQ(GetPadAnalogInput(&x, &y, Pad1), -1);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  x = y = 7;
  EXPECT_EQ(GetPadAnalogInputRight(&x, &y, Pad1), -1);
  EXPECT_EQ(x + y, 0);
  EXPECT_EQ(GetPadAxes(1, &x, &y, &z, &rx, &ry, &rz), -1);
  EXPECT_EQ(x | y | z | rx | ry | rz, 0);
  EXPECT_EQ(GetPadPov(Pad1, 0), -1);
  // The dead zone is a setting of its own: kept for a pad found later.
  EXPECT_EQ(GetPadDeadZone(Pad2), 3500);
  EXPECT_EQ(SetPadDeadZone(Pad2, 5000), 0);
  EXPECT_EQ(GetPadDeadZone(Pad2), 5000);
  EXPECT_EQ(SetPadDeadZone(Pad2, 3500), 0);
}

TEST_F(PublicInput, StartUpSettingsAreRefusedOnceStarted) {
  EXPECT_EQ(SetUseDirectInput(0), -1);
  EXPECT_EQ(SetUseForceFeedback(0), -1);
  EXPECT_EQ(SetUseDirectInputKeyboard(1), -1);
  EXPECT_EQ(SetKeyboardByMessages(1), -1);
}

TEST_F(PublicInput, BadInputIsRefused) {
  char buffer[8];
  int value = 0;
  struct Case {
    const char* call;
    int result;
  };
  const Case cases[] = {
      {"GetPadAnalogInput pad 0", GetPadAnalogInput(&value, &value, 0)},
      {"GetPadAnalogInput pad 17", GetPadAnalogInput(&value, &value, 17)},
      {"GetPadAnalogInput pad -1", GetPadAnalogInput(&value, &value, -1)},
      {"GetPadAnalogInput pad INT_MIN", GetPadAnalogInput(nullptr, nullptr, INT_MIN)},
      {"GetPadAnalogInputRight pad INT_MAX", GetPadAnalogInputRight(&value, &value, INT_MAX)},
      {"GetPadAxes pad 0", GetPadAxes(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)},
      {"GetPadPov hat -1", GetPadPov(Pad1, -1)},
      {"GetPadPov hat 4", GetPadPov(Pad1, PadHats)},
      {"GetPadPov pad 99", GetPadPov(99, 0)},
      {"SetPadDeadZone pad 0", SetPadDeadZone(0, 100)},
      {"SetPadDeadZone pad 17", SetPadDeadZone(17, 100)},
      {"SetPadDeadZone zone -1", SetPadDeadZone(Pad1, -1)},
      {"SetPadDeadZone zone 10001", SetPadDeadZone(Pad1, 10001)},
      {"GetPadDeadZone pad 0", GetPadDeadZone(0)},
      {"GetPadDeadZone pad INT_MIN", GetPadDeadZone(INT_MIN)},
      {"GetMouseClickLog empty", GetMouseClickLog(nullptr, nullptr, nullptr)},
      {"GetDroppedFileName -1", GetDroppedFileName(-1, buffer, sizeof buffer)},
      {"GetDroppedFileName INT_MAX", GetDroppedFileName(INT_MAX, buffer, sizeof buffer)},
      {"GetDroppedFileName empty list", GetDroppedFileName(0, nullptr, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, -1) << c.call;
  // A real name with a null buffer of some size, or a negative size.
  Drop({"C:\\a.txt"});
  ASSERT_EQ(GetDroppedFileCount(), 1);
  EXPECT_EQ(GetDroppedFileName(0, nullptr, 100), -1);
  EXPECT_EQ(GetDroppedFileName(0, buffer, -5), -1);
  EXPECT_EQ(GetDroppedFileName(0, buffer, 0), -1);
}

}  // namespace
