// The main window under a real (virtual) display: start-up, message processing, the window
// procedure's answers and the waits.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "graphics/screen_mode.h"
#include "base/lifecycle.h"
#include "base/random.h"
#include "window/window.h"

using namespace LmLib;

namespace {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The quit flags stay up after a shut-down; each test starts a fresh library.
    QuitRequested = 0;
    DrawingStopped = 0;
    WindowModeFlag = 1;
    WindowTitle[0] = '\0';
    WindowClassName[0] = '\0';
    RunWhenInactive = 0;
    ModeSwitchByUser = 0;
    MessageHook = nullptr;
    ASSERT_EQ(InitLibrary(), 0);
    ASSERT_NE(WindowState.MainWindow, nullptr);
    Settle();
  }
  void TearDown() override {
    EndLibrary();
    MessageHook = nullptr;
  }
  // Lets the start-up's own messages go through.
  static void Settle() {
    for (int i = 0; i < 20; ++i) {
      PumpMessages();
      Sleep(5);
    }
  }
};

TEST_F(WindowTest, DefaultClassAndCaption) {
  HWND window = WindowState.MainWindow;
  EXPECT_STREQ(WindowClassName, "L123987M");
  EXPECT_STREQ(WindowTitle, "LmLib");
  EXPECT_EQ(FindWindowA("L123987M", nullptr), window);
  char text[64] = {};
  GetWindowTextA(window, text, sizeof text);
  EXPECT_STREQ(text, "LmLib");
  GetClassNameA(window, text, sizeof text);
  EXPECT_STREQ(text, "L123987M");
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
  EXPECT_TRUE(IsWindowVisible(window));
  // Window start-up also seeded the random generator.
  EXPECT_EQ(RandomGenerator.seeded, 1);
}

TEST_F(WindowTest, EachWheelMessageCountsOneStep) {
  HWND window = WindowState.MainWindow;
  const int start = WindowState.WheelVertical;
  SendMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  EXPECT_EQ(WindowState.WheelVertical, start + 1);
  SendMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, 600), 0);
  EXPECT_EQ(WindowState.WheelVertical, start + 2);
  SendMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-1)), 0);
  EXPECT_EQ(WindowState.WheelVertical, start + 1);
  SendMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-480)), 0);
  EXPECT_EQ(WindowState.WheelVertical, start);
  const int horizontal = WindowState.WheelHorizontal;
  SendMessageA(window, WM_MOUSEHWHEEL, MAKEWPARAM(0, 1), 0);
  SendMessageA(window, WM_MOUSEHWHEEL, MAKEWPARAM(0, 240), 0);
  EXPECT_EQ(WindowState.WheelHorizontal, horizontal + 2);
  EXPECT_EQ(WindowState.WheelVertical, start);
}

TEST_F(WindowTest, ScreenSaverAndMonitorPowerAreRefused) {
  HWND window = WindowState.MainWindow;
  EXPECT_EQ(SendMessageA(window, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 1);
  EXPECT_EQ(SendMessageA(window, WM_SYSCOMMAND, SC_MONITORPOWER, 2), 1);
  // The low four bits of the command are the system's own and do not matter.
  EXPECT_EQ(SendMessageA(window, WM_SYSCOMMAND, SC_SCREENSAVE | 0x3, 0), 1);
}

int modeSwitchCalls = 0;
void CountModeSwitch(int userData) { modeSwitchCalls += userData; }

// Whether the display offers the 640 × 480 mode full-screen needs (a bare virtual display
// offers only its own size, and full-screen is then refused).
bool FullScreenPossible() {
  bool found = false;
  for (int i = 0; i < DisplayModeCount() && !found; ++i) {
    const DisplayModeEntry mode = DisplayModeAt(i);
    found = mode.Width == 640 && mode.Height == 480;
  }
  FreeDisplayModeList();
  return found;
}

TEST_F(WindowTest, AltEnterTogglesOnTheNextPumpOnlyWhenAllowed) {
  HWND window = WindowState.MainWindow;
  // A full-screen window that loses activation is minimised; keep the pump from waiting.
  RunWhenInactive = 1;
  modeSwitchCalls = 0;
  ModeSwitchCallback = CountModeSwitch;
  ModeSwitchUserData = 1;
  PostMessageA(window, WM_SYSCHAR, 13, 1 << 29);
  PumpMessages();
  PumpMessages();
  EXPECT_EQ(WindowModeFlag, 1);
  EXPECT_EQ(WindowState.ModeSwitchRequested, 0);
  EXPECT_EQ(modeSwitchCalls, 0);

  ModeSwitchByUser = 1;
  PostMessageA(window, WM_SYSCHAR, 13, 1 << 29);
  PumpMessages();  // dispatches the request
  EXPECT_EQ(WindowState.ModeSwitchRequested, 1);
  EXPECT_EQ(WindowModeFlag, 1);
  EXPECT_EQ(modeSwitchCalls, 0);
  PumpMessages();  // switches
  EXPECT_EQ(WindowState.ModeSwitchRequested, 0);
  EXPECT_EQ(modeSwitchCalls, 1);
  const bool possible = FullScreenPossible();
  if (possible) {
    EXPECT_EQ(WindowModeFlag, 0);
    const LONG_PTR fullStyle = GetWindowLongPtrA(window, GWL_STYLE);
    EXPECT_EQ(fullStyle & WS_CAPTION, 0);
    EXPECT_NE(fullStyle & WS_POPUP, 0);
    PostMessageA(window, WM_SYSCHAR, 13, 1 << 29);
    PumpMessages();
    PumpMessages();
    EXPECT_EQ(modeSwitchCalls, 2);
  }
  // Back in window mode (or never left it): the caption and the client size are right.
  EXPECT_EQ(WindowModeFlag, 1);
  EXPECT_EQ(GetWindowLongPtrA(window, GWL_STYLE) & WS_CAPTION, WS_CAPTION);
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
  ModeSwitchCallback = nullptr;
  ModeSwitchByUser = 0;
}

TEST_F(WindowTest, MaximisingRequestsTheSwitchOnlyWhenAllowed) {
  HWND window = WindowState.MainWindow;
  SendMessageA(window, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(1024, 700));
  EXPECT_EQ(WindowState.ModeSwitchRequested, 0);
  ModeSwitchByUser = 1;
  SendMessageA(window, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(1024, 700));
  EXPECT_EQ(WindowState.ModeSwitchRequested, 1);
  WindowState.ModeSwitchRequested = 0;
  ModeSwitchByUser = 0;
}

TEST_F(WindowTest, MinimisedWindowMakesThePumpWaitUntilRestored) {
  HWND window = WindowState.MainWindow;
  ShowWindow(window, SW_MINIMIZE);
  if (!WindowState.WindowMinimised) SendMessageA(window, WM_SIZE, SIZE_MINIMIZED, 0);
  ASSERT_EQ(WindowState.WindowMinimised, 1);

  std::atomic<DWORD> restoredAt{0};
  std::thread restorer([&] {
    Sleep(400);
    restoredAt = GetTickCount();
    ShowWindow(window, SW_RESTORE);
    SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480));
    SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);
  });
  const DWORD start = GetTickCount();
  const int result = PumpMessages();
  const DWORD end = GetTickCount();
  restorer.join();
  EXPECT_EQ(result, 0);
  EXPECT_GE(end - start, 350u);
  EXPECT_NE(restoredAt.load(), 0u);
  EXPECT_GE(end, restoredAt.load());
  EXPECT_EQ(WindowState.WindowMinimised, 0);
  EXPECT_EQ(WindowState.WindowActive, 1);
}

TEST_F(WindowTest, MinimisedWindowPumpEndsWhenClosed) {
  HWND window = WindowState.MainWindow;
  SendMessageA(window, WM_SIZE, SIZE_MINIMIZED, 0);
  ASSERT_EQ(WindowState.WindowMinimised, 1);
  std::thread closer([&] {
    Sleep(300);
    PostMessageA(window, WM_CLOSE, 0, 0);
  });
  const DWORD start = GetTickCount();
  const int result = PumpMessages();
  closer.join();
  EXPECT_EQ(result, -1);
  EXPECT_GE(GetTickCount() - start, 250u);
  EXPECT_EQ(WindowState.WindowDestroyed, 1);
}

TEST_F(WindowTest, ClosingWhileWaitingForAKeyEndsTheWaitWithZero) {
  HWND window = WindowState.MainWindow;
  std::thread closer([&] {
    Sleep(500);
    PostMessageA(window, WM_CLOSE, 0, 0);
  });
  const DWORD start = GetTickCount();
  const int result = WaitForKey();
  closer.join();
  EXPECT_EQ(result, 0);
  EXPECT_GE(GetTickCount() - start, 400u);
  EXPECT_EQ(LibraryEnding, 4);
  EXPECT_EQ(PumpMessages(), -1);
  EXPECT_EQ(PumpMessages(), -1);
}

std::atomic<int> testMessages{0};
constexpr UINT kTestMessage = WM_APP + 77;

LRESULT CountTestMessages(HWND, UINT message, WPARAM, LPARAM, int* handled) {
  if (message != kTestMessage) return 0;
  testMessages++;
  *handled = 1;
  return 0;
}

TEST_F(WindowTest, SixWaitingMessagesTakeTwoCalls) {
  HWND window = WindowState.MainWindow;
  MessageHook = CountTestMessages;
  testMessages = 0;
  // Nothing else may wait in the queue: it would count toward the five.
  ValidateRect(window, nullptr);
  MSG stray;
  while (PeekMessageA(&stray, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&stray);
  for (int i = 0; i < 6; ++i) PostMessageA(window, kTestMessage, i, 0);
  EXPECT_EQ(PumpMessages(), 0);
  EXPECT_EQ(testMessages.load(), 5);
  EXPECT_EQ(PumpMessages(), 0);
  EXPECT_EQ(testMessages.load(), 6);
}

TEST_F(WindowTest, SizingKeepsTheAspectThroughTheProcedure) {
  HWND window = WindowState.MainWindow;
  RECT windowRect, client;
  GetWindowRect(window, &windowRect);
  GetClientRect(window, &client);
  const int frameWidth = (windowRect.right - windowRect.left) - client.right;
  const int frameHeight = (windowRect.bottom - windowRect.top) - client.bottom;
  RECT proposed = {100, 100, 100 + 800 + frameWidth, 100 + 500 + frameHeight};
  EXPECT_EQ(SendMessageA(window, WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&proposed)),
            TRUE);
  EXPECT_EQ(proposed.right - proposed.left - frameWidth, 800);
  EXPECT_EQ(proposed.bottom - proposed.top - frameHeight, 600);
  EXPECT_DOUBLE_EQ(ScaleRateX, 1.25);
  EXPECT_DOUBLE_EQ(ScaleRateY, 1.25);
  ScaleRateX = ScaleRateY = 1.0;
}

int activationCalls[2];
void CountActivation(int active, int userData) { activationCalls[active ? 1 : 0] += userData; }

TEST_F(WindowTest, ActivationOutsideThePumpIsHandledAtOnce) {
  HWND window = WindowState.MainWindow;
  activationCalls[0] = activationCalls[1] = 0;
  ActivationCallback = CountActivation;
  ActivationUserData = 1;
  SendMessageA(window, WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(WindowState.WindowActive, 0);
  EXPECT_EQ(activationCalls[0], 1);
  // The same state again changes nothing.
  SendMessageA(window, WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(activationCalls[0], 1);
  // An activation of a minimised window counts as none.
  SendMessageA(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), 0);
  EXPECT_EQ(WindowState.WindowActive, 0);
  SendMessageA(window, WM_ACTIVATE, WA_CLICKACTIVE, 0);
  EXPECT_EQ(WindowState.WindowActive, 1);
  EXPECT_EQ(activationCalls[1], 1);
  // WM_ACTIVATEAPP changes the state without the callback.
  SendMessageA(window, WM_ACTIVATEAPP, 0, 0);
  EXPECT_EQ(WindowState.WindowActive, 0);
  EXPECT_EQ(activationCalls[0], 1);
  SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(WindowState.WindowActive, 1);
  EXPECT_EQ(activationCalls[1], 2);
  ActivationCallback = nullptr;
}

TEST_F(WindowTest, ClickLogKeepsThirtyTwoClicks) {
  HWND window = WindowState.MainWindow;
  const int before = WindowState.ClickCount;
  SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  SendMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
  SendMessageA(window, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(10, 10));
  SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  ASSERT_EQ(WindowState.ClickCount, before + 3);
  EXPECT_EQ(WindowState.Clicks[before].button, 1);
  EXPECT_EQ(WindowState.Clicks[before + 1].button, 2);
  EXPECT_EQ(WindowState.Clicks[before + 2].button, 4);
  for (int i = 0; i < 40; ++i) SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_EQ(WindowState.ClickCount, kClickLogSize);
}

TEST_F(WindowTest, KeepWindowOnCloseOnlyMarksTheRequest) {
  HWND window = WindowState.MainWindow;
  KeepWindowOnClose = 1;
  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(LibraryEnding, 4);
  EXPECT_EQ(WindowState.WindowDestroyed, 0);
  EXPECT_EQ(PumpMessages(), 0);
  // The shut-down's own close still destroys it.
  EndLibrary();
  EXPECT_FALSE(IsWindow(window));
  KeepWindowOnClose = 0;
}

// A drop of two files as the shell hands it over: DROPFILES followed by the names.
HGLOBAL MakeDrop(const char* first, const char* second) {
  const size_t a = strlen(first) + 1, b = strlen(second) + 1;
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + a + b + 1);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = FALSE;
  char* names = reinterpret_cast<char*>(drop + 1);
  memcpy(names, first, a);
  memcpy(names + a, second, b);
  GlobalUnlock(memory);
  return memory;
}

TEST_F(WindowTest, DroppedFilesAreKeptUntilTheWindowCloses) {
  HWND window = WindowState.MainWindow;
  HGLOBAL drop = MakeDrop("C:\\a.png", "D:\\b c\\d.ogg");
  SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
  ASSERT_EQ(WindowState.DroppedFileCount, 2);
  EXPECT_STREQ(WindowState.DroppedFiles[0], "C:\\a.png");
  EXPECT_STREQ(WindowState.DroppedFiles[1], "D:\\b c\\d.ogg");
  EndLibrary();
  EXPECT_EQ(WindowState.DroppedFileCount, 0);
  EXPECT_EQ(WindowState.DroppedFiles[0], nullptr);
}

TEST_F(WindowTest, WaitWhileInactiveReturnsOnceActiveAgain) {
  HWND window = WindowState.MainWindow;
  SendMessageA(window, WM_ACTIVATE, WA_INACTIVE, 0);
  ASSERT_EQ(WindowState.WindowActive, 0);
  std::thread activator([&] {
    Sleep(300);
    SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);
  });
  const DWORD start = GetTickCount();
  WaitWhileInactive();
  activator.join();
  EXPECT_GE(GetTickCount() - start, 250u);
  EXPECT_EQ(WindowState.WindowActive, 1);
  // Active: no wait at all.
  const DWORD again = GetTickCount();
  WaitWhileInactive();
  EXPECT_LT(GetTickCount() - again, 100u);
}

TEST(WindowStart, SecondInstanceIsRefused) {
  QuitRequested = 0;
  DrawingStopped = 0;
  WindowModeFlag = 1;
  WindowTitle[0] = '\0';
  WindowClassName[0] = '\0';
  AllowDoubleStart = 0;
  // Another program's window with the library's default class.
  WNDCLASSA other = {};
  other.lpfnWndProc = DefWindowProcA;
  other.hInstance = GetModuleHandleA(nullptr);
  other.lpszClassName = "L123987M";
  ASSERT_NE(RegisterClassA(&other), 0);
  HWND first = CreateWindowA("L123987M", "first", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             other.hInstance, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(InitLibrary(), -1);
  EXPECT_EQ(QuitRequested, 1);
  EXPECT_EQ(DrawingStopped, 1);
  EXPECT_EQ(WindowState.MainWindow, nullptr);
  DestroyWindow(first);
  UnregisterClassA("L123987M", other.hInstance);
}

}  // namespace
