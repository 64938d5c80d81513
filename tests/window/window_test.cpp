// The main window under a real (virtual) display: start-up, message processing, the window
// procedure's answers and the waits.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "graphics/screen_mode.h"
#include "LmLib.h"
#include "base/lifecycle.h"
#include "base/random.h"
#include "sound/sound.h"
#include "sound/sound_state.h"
#include "tests/support/files.h"
#include "window/window.h"

using namespace LmLib;

namespace {

// The class of a window made for a program without a title: a fixed prefix and the program's
// file name, so that another program built on the library is not taken for a second copy.
std::string ProgramClassName() {
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, sizeof self);
  const std::string path = self;
  return "L123987M" + path.substr(path.find_last_of("\\/") + 1);
}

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
    ASSERT_NE(WindowState.mainWindow, nullptr);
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
  HWND window = WindowState.mainWindow;
  const std::string className = ProgramClassName();
  EXPECT_STREQ(WindowClassName, className.c_str());
  EXPECT_STREQ(WindowTitle, "LmLib");
  EXPECT_EQ(FindWindowA(className.c_str(), nullptr), window);
  char text[64] = {};
  GetWindowTextA(window, text, sizeof text);
  EXPECT_STREQ(text, "LmLib");
  char classText[300] = {};
  GetClassNameA(window, classText, sizeof classText);
  EXPECT_EQ(className, classText);
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
  EXPECT_TRUE(IsWindowVisible(window));
  // Window start-up also seeded the random generator.
  EXPECT_EQ(RandomGenerator.seeded, 1);
}

// A message may carry several notches (a fast turn) or a fraction of one (a fine wheel): the
// rotation is summed as it comes, and GetMouseWheelRotation hands out whole notches.
TEST_F(WindowTest, WheelMessagesAddUpTheirRotation) {
  HWND window = WindowState.mainWindow;
  const int start = WindowState.wheelVertical;
  SendMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  EXPECT_EQ(WindowState.wheelVertical, start + 120);
  SendMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, 600), 0);
  EXPECT_EQ(WindowState.wheelVertical, start + 720);
  SendMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-1)), 0);
  EXPECT_EQ(WindowState.wheelVertical, start + 719);
  SendMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-719)), 0);
  EXPECT_EQ(WindowState.wheelVertical, start);
  const int horizontal = WindowState.wheelHorizontal;
  SendMessageA(window, WM_MOUSEHWHEEL, MAKEWPARAM(0, 1), 0);
  SendMessageA(window, WM_MOUSEHWHEEL, MAKEWPARAM(0, 240), 0);
  EXPECT_EQ(WindowState.wheelHorizontal, horizontal + 241);
  EXPECT_EQ(WindowState.wheelVertical, start);
}

TEST_F(WindowTest, ScreenSaverAndMonitorPowerAreRefused) {
  HWND window = WindowState.mainWindow;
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
    found = mode.width == 640 && mode.height == 480;
  }
  FreeDisplayModeList();
  return found;
}

TEST_F(WindowTest, AltEnterTogglesOnTheNextPumpOnlyWhenAllowed) {
  HWND window = WindowState.mainWindow;
  // A full-screen window that loses activation is minimised; keep the pump from waiting.
  RunWhenInactive = 1;
  modeSwitchCalls = 0;
  ModeSwitchCallback = CountModeSwitch;
  ModeSwitchUserData = 1;
  PostMessageA(window, WM_SYSCHAR, 13, 1 << 29);
  PumpMessages();
  PumpMessages();
  EXPECT_EQ(WindowModeFlag, 1);
  EXPECT_EQ(WindowState.modeSwitchRequested, 0);
  EXPECT_EQ(modeSwitchCalls, 0);

  ModeSwitchByUser = 1;
  PostMessageA(window, WM_SYSCHAR, 13, 1 << 29);
  PumpMessages();  // dispatches the request
  EXPECT_EQ(WindowState.modeSwitchRequested, 1);
  EXPECT_EQ(WindowModeFlag, 1);
  EXPECT_EQ(modeSwitchCalls, 0);
  PumpMessages();  // switches
  EXPECT_EQ(WindowState.modeSwitchRequested, 0);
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
  HWND window = WindowState.mainWindow;
  SendMessageA(window, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(1024, 700));
  EXPECT_EQ(WindowState.modeSwitchRequested, 0);
  ModeSwitchByUser = 1;
  SendMessageA(window, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(1024, 700));
  EXPECT_EQ(WindowState.modeSwitchRequested, 1);
  WindowState.modeSwitchRequested = 0;
  ModeSwitchByUser = 0;
}

TEST_F(WindowTest, MinimisedWindowMakesThePumpWaitUntilRestored) {
  HWND window = WindowState.mainWindow;
  ShowWindow(window, SW_MINIMIZE);
  if (!WindowState.windowMinimised) SendMessageA(window, WM_SIZE, SIZE_MINIMIZED, 0);
  ASSERT_EQ(WindowState.windowMinimised, 1);

  std::atomic<DWORD> restoredAt{0};
  std::atomic<bool> restorerDone{false};
  std::thread restorer([&] {
    Sleep(400);
    restoredAt = GetTickCount();
    ShowWindow(window, SW_RESTORE);
    SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480));
    SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);
    restorerDone = true;
  });
  const DWORD start = GetTickCount();
  const int result = PumpMessages();
  const DWORD end = GetTickCount();
  // The pump may end as soon as the restore arrives, while the restorer still sends its last
  // messages to this thread's window: answer them until it is done, or the join never ends.
  while (!restorerDone) {
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);  // runs sent ones
    Sleep(1);
  }
  restorer.join();
  EXPECT_EQ(result, 0);
  EXPECT_GE(end - start, 350u);
  EXPECT_NE(restoredAt.load(), 0u);
  EXPECT_GE(end, restoredAt.load());
  EXPECT_EQ(WindowState.windowMinimised, 0);
  EXPECT_EQ(WindowState.windowActive, 1);
}

TEST_F(WindowTest, MinimisedWindowPumpEndsWhenClosed) {
  HWND window = WindowState.mainWindow;
  SendMessageA(window, WM_SIZE, SIZE_MINIMIZED, 0);
  ASSERT_EQ(WindowState.windowMinimised, 1);
  std::thread closer([&] {
    Sleep(300);
    PostMessageA(window, WM_CLOSE, 0, 0);
  });
  const DWORD start = GetTickCount();
  const int result = PumpMessages();
  closer.join();
  EXPECT_EQ(result, -1);
  EXPECT_GE(GetTickCount() - start, 250u);
  EXPECT_EQ(WindowState.windowDestroyed, 1);
}

TEST_F(WindowTest, ClosingWhileWaitingForAKeyEndsTheWaitWithZero) {
  HWND window = WindowState.mainWindow;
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
  HWND window = WindowState.mainWindow;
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
  HWND window = WindowState.mainWindow;
  RECT windowRect, client;
  GetWindowRect(window, &windowRect);
  GetClientRect(window, &client);
  const int frameWidth = (windowRect.right - windowRect.left) - client.right;
  const int frameHeight = (windowRect.bottom - windowRect.top) - client.bottom;
  RECT proposed = {100, 100, 100 + 800 + frameWidth, 100 + 500 + frameHeight};
  EXPECT_EQ(SendMessageA(window, WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&proposed)), TRUE);
  EXPECT_EQ(proposed.right - proposed.left - frameWidth, 800);
  EXPECT_EQ(proposed.bottom - proposed.top - frameHeight, 600);
  EXPECT_DOUBLE_EQ(ScaleRateX, 1.25);
  EXPECT_DOUBLE_EQ(ScaleRateY, 1.25);
  ScaleRateX = ScaleRateY = 1.0;
}

int activationCalls[2];
void CountActivation(int active, int userData) { activationCalls[active ? 1 : 0] += userData; }

TEST_F(WindowTest, ActivationOutsideThePumpIsHandledAtOnce) {
  HWND window = WindowState.mainWindow;
  activationCalls[0] = activationCalls[1] = 0;
  ActivationCallback = CountActivation;
  ActivationUserData = 1;
  SendMessageA(window, WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(WindowState.windowActive, 0);
  EXPECT_EQ(activationCalls[0], 1);
  // The same state again changes nothing.
  SendMessageA(window, WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(activationCalls[0], 1);
  // An activation of a minimised window counts as none.
  SendMessageA(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), 0);
  EXPECT_EQ(WindowState.windowActive, 0);
  SendMessageA(window, WM_ACTIVATE, WA_CLICKACTIVE, 0);
  EXPECT_EQ(WindowState.windowActive, 1);
  EXPECT_EQ(activationCalls[1], 1);
  // WM_ACTIVATEAPP changes the state without the callback.
  SendMessageA(window, WM_ACTIVATEAPP, 0, 0);
  EXPECT_EQ(WindowState.windowActive, 0);
  EXPECT_EQ(activationCalls[0], 1);
  SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(WindowState.windowActive, 1);
  EXPECT_EQ(activationCalls[1], 2);
  ActivationCallback = nullptr;
}

// A change of activation that arrives while another is being handled (restoring the device
// restarts the input devices, which pumps messages) waits until that one has ended, and changes
// that came and went while they waited are not replayed.
int activationDepth = 0, deepestActivation = 0;
void ReactivateDuringDeactivation(int active, int) {
  activationCalls[active ? 1 : 0]++;
  deepestActivation = std::max(deepestActivation, ++activationDepth);
  if (!active) SendMessageA(WindowState.mainWindow, WM_ACTIVATE, WA_ACTIVE, 0);
  activationDepth--;
}

TEST_F(WindowTest, ActivationDuringAnotherWaitsAndStaleOnesAreDropped) {
  HWND window = WindowState.mainWindow;
  ASSERT_EQ(WindowState.windowActive, 1);
  activationCalls[0] = activationCalls[1] = 0;
  activationDepth = deepestActivation = 0;
  ActivationCallback = ReactivateDuringDeactivation;
  SendMessageA(window, WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(deepestActivation, 1);
  EXPECT_EQ(WindowState.windowActive, 0);
  EXPECT_EQ(activationCalls[1], 0);
  PumpMessages();
  EXPECT_EQ(WindowState.windowActive, 1);
  EXPECT_EQ(activationCalls[0], 1);
  EXPECT_EQ(activationCalls[1], 1);
  EXPECT_EQ(deepestActivation, 1);

  // A deactivation and an activation queued in one pass of the pump leave the window as it is.
  ActivationCallback = CountActivation;
  ActivationUserData = 1;
  activationCalls[0] = activationCalls[1] = 0;
  PostMessageA(window, WM_ACTIVATE, WA_INACTIVE, 0);
  PostMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);
  PumpMessages();
  EXPECT_EQ(WindowState.windowActive, 1);
  EXPECT_EQ(activationCalls[0], 0);
  EXPECT_EQ(activationCalls[1], 0);
  ActivationCallback = nullptr;
}

TEST_F(WindowTest, ClickLogKeepsThirtyTwoClicks) {
  HWND window = WindowState.mainWindow;
  const int before = WindowState.clickCount;
  SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  SendMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
  SendMessageA(window, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(10, 10));
  SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  ASSERT_EQ(WindowState.clickCount, before + 3);
  EXPECT_EQ(WindowState.clicks[before].button, 1);
  EXPECT_EQ(WindowState.clicks[before + 1].button, 2);
  EXPECT_EQ(WindowState.clicks[before + 2].button, 4);
  for (int i = 0; i < 40; ++i) SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_EQ(WindowState.clickCount, kClickLogSize);
}

TEST_F(WindowTest, KeepWindowOnCloseOnlyMarksTheRequest) {
  HWND window = WindowState.mainWindow;
  KeepWindowOnClose = 1;
  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(LibraryEnding, 4);
  EXPECT_EQ(WindowState.windowDestroyed, 0);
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
  HWND window = WindowState.mainWindow;
  HGLOBAL drop = MakeDrop("C:\\a.png", "D:\\b c\\d.ogg");
  SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
  ASSERT_EQ(WindowState.droppedFileCount, 2);
  EXPECT_STREQ(WindowState.droppedFiles[0], "C:\\a.png");
  EXPECT_STREQ(WindowState.droppedFiles[1], "D:\\b c\\d.ogg");
  EndLibrary();
  EXPECT_EQ(WindowState.droppedFileCount, 0);
  EXPECT_EQ(WindowState.droppedFiles[0], nullptr);
}

TEST_F(WindowTest, WaitWhileInactiveReturnsOnceActiveAgain) {
  HWND window = WindowState.mainWindow;
  SendMessageA(window, WM_ACTIVATE, WA_INACTIVE, 0);
  ASSERT_EQ(WindowState.windowActive, 0);
  std::thread activator([&] {
    Sleep(300);
    SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);
  });
  const DWORD start = GetTickCount();
  WaitWhileInactive();
  activator.join();
  EXPECT_GE(GetTickCount() - start, 250u);
  EXPECT_EQ(WindowState.windowActive, 1);
  // Active: no wait at all.
  const DWORD again = GetTickCount();
  WaitWhileInactive();
  EXPECT_LT(GetTickCount() - again, 100u);
}

// One second of a 440 Hz square wave, 8-bit mono PCM at 8000 Hz.
lmtest::Bytes SquareWave() {
  const uint32_t rate = 8000, samples = 8000;
  lmtest::Bytes wav;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) wav.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    wav.push_back(static_cast<uint8_t>(v));
    wav.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) { wav.insert(wav.end(), t, t + 4); };
  tag("RIFF");
  put32(36 + samples);
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(1);  // PCM
  put16(1);
  put32(rate);
  put32(rate);
  put16(1);
  put16(8);
  tag("data");
  put32(samples);
  for (uint32_t i = 0; i < samples; ++i) wav.push_back((i / 9) % 2 ? 0xC0 : 0x40);
  return wav;
}

// A looping sound paused while the program was away (a full-screen deactivation pauses every
// sound) plays again when the window-mode program is activated again.
TEST_F(WindowTest, ReactivationInWindowModeResumesPausedSounds) {
  if (!SoundState.started) GTEST_SKIP() << "no sound device (start a PulseAudio null sink)";
  ASSERT_TRUE(lmtest::WriteFile("resume.wav", SquareWave()));
  const int sound = LoadSoundFile("resume.wav");
  ASSERT_GE(sound, 0);
  ASSERT_EQ(PlaySoundHandle(sound, 3), 0);
  ASSERT_EQ(CheckSoundPlaying(sound), 1);
  HWND window = WindowState.mainWindow;
  SendMessageA(window, WM_ACTIVATE, WA_INACTIVE, 0);
  ASSERT_EQ(PauseAllSounds(1), 0);
  EXPECT_EQ(CheckSoundPlaying(sound), 0);
  SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(CheckSoundPlaying(sound), 1);
  DeleteSound(sound);
  DeleteFileA("resume.wav");
}

// What a hook installed before the library's sees: the library's hook runs first and keeps
// the task-switch keys from everything after it.
int keysSeen[256];
LRESULT CALLBACK WatchKeys(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && wParam == WM_KEYDOWN)
    keysSeen[reinterpret_cast<KBDLLHOOKSTRUCT*>(lParam)->vkCode & 255]++;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void PressKey(WORD key) {
  INPUT input[2] = {};
  input[0].type = input[1].type = INPUT_KEYBOARD;
  input[0].ki.wVk = input[1].ki.wVk = key;
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof(INPUT));
}

// Presses the Windows key and 'A'; 1 when the watcher saw the Windows key.
int WindowsKeyGetsThrough() {
  memset(keysSeen, 0, sizeof keysSeen);
  PressKey(VK_LWIN);
  PressKey('A');
  for (int i = 0; i < 20; ++i) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    Sleep(5);
  }
  EXPECT_EQ(keysSeen['A'], 1) << "an ordinary key always passes";
  return keysSeen[VK_LWIN] > 0 ? 1 : 0;
}

TEST(WindowSystemKeys, TaskSwitchKeysAreHeldOnlyWhileActive) {
  HHOOK watcher = SetWindowsHookExA(WH_KEYBOARD_LL, WatchKeys, GetModuleHandleA(nullptr), 0);
  ASSERT_NE(watcher, nullptr);
  QuitRequested = 0;
  DrawingStopped = 0;
  WindowModeFlag = 1;
  WindowTitle[0] = '\0';
  WindowClassName[0] = '\0';
  SystemKeyMenuOff = 1;
  ASSERT_EQ(InitLibrary(), 0);
  HWND window = WindowState.mainWindow;
  EXPECT_NE(WindowState.systemKeyHook, nullptr);
  EXPECT_EQ(WindowsKeyGetsThrough(), 0);
  SendMessageA(window, WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(WindowState.systemKeyHook, nullptr);
  EXPECT_EQ(WindowsKeyGetsThrough(), 1);
  SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(WindowsKeyGetsThrough(), 0);
  EndLibrary();
  EXPECT_EQ(WindowState.systemKeyHook, nullptr);
  SystemKeyMenuOff = 0;
  EXPECT_EQ(WindowsKeyGetsThrough(), 1);
  UnhookWindowsHookEx(watcher);
}

TEST(WindowStart, SecondInstanceIsRefused) {
  QuitRequested = 0;
  DrawingStopped = 0;
  WindowModeFlag = 1;
  WindowTitle[0] = '\0';
  WindowClassName[0] = '\0';
  AllowDoubleStart = 0;
  // Another copy of this program: a window of the class the library makes for it.
  const std::string className = ProgramClassName();
  WNDCLASSA other = {};
  other.lpfnWndProc = DefWindowProcA;
  other.hInstance = GetModuleHandleA(nullptr);
  other.lpszClassName = className.c_str();
  ASSERT_NE(RegisterClassA(&other), 0);
  HWND first = CreateWindowA(className.c_str(), "first", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             other.hInstance, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(InitLibrary(), -1);
  EXPECT_EQ(QuitRequested, 1);
  EXPECT_EQ(DrawingStopped, 1);
  EXPECT_EQ(WindowState.mainWindow, nullptr);
  DestroyWindow(first);
  UnregisterClassA(className.c_str(), other.hInstance);
}

// A window the program supplied keeps its place in a full-screen start: the library does not
// make it topmost. (The software path: a full-screen Direct3D device places its window itself;
// and under Wine the supplied window takes the foreground on its own, so only the topmost
// placing is observable.)
TEST(WindowStart, SuppliedWindowIsNotForcedToTheFront) {
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  WNDCLASSA plain = {};
  plain.lpfnWndProc = DefWindowProcA;
  plain.hInstance = GetModuleHandleA(nullptr);
  plain.lpszClassName = "LmSuppliedWindow";
  ASSERT_NE(RegisterClassA(&plain), 0);
  HWND supplied = CreateWindowA("LmSuppliedWindow", "supplied", WS_POPUP | WS_VISIBLE, 0, 0, width,
                                height, nullptr, nullptr, plain.hInstance, nullptr);
  ASSERT_NE(supplied, nullptr);
  QuitRequested = 0;
  DrawingStopped = 0;
  WindowTitle[0] = '\0';
  WindowClassName[0] = '\0';
  ExternalWindow = 1;
  ExternalWindowHandle = supplied;
  WindowModeFlag = 0;
  SetScreenMode(width, height, 32, 60);
  SetSoftwareRendering(1);
  ASSERT_EQ(InitLibrary(), 0);
  // The start-up really ran full-screen (the display offers its own size).
  EXPECT_EQ(WindowModeFlag, 0);
  EXPECT_EQ(GetWindowLongA(supplied, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  EndLibrary();
  SetSoftwareRendering(0);
  ExternalWindow = 0;
  ExternalWindowHandle = nullptr;
  WindowModeFlag = 1;
  SetScreenMode(640, 480, 32, 60);
  DestroyWindow(supplied);
  UnregisterClassA("LmSuppliedWindow", plain.hInstance);
}

}  // namespace
