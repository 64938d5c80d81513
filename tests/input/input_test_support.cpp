/*
 * Sets up the process-wide environment for the input tests. PrepareProcess registers a window
 * class and creates two windows once, then fills the library's WindowState so the input code finds
 * a main window, thread id, activation and client rectangle. TestWindowProcedure forwards the main
 * window's activation, message 1135 and key-down messages into the library. ResetInput and the log
 * helpers restore shared state between tests. Drive exchanges request and done files with an
 * external driver while pumping messages, and WaitForKeyWithin runs a time-limited wait-for-key
 * loop.
 */
#include "tests/input/input_test_support.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/log.h"
#include "input/input.h"
#include "input/input_state.h"
#include "base/platform_apis.h"
#include "tests/support/log_capture.h"
#include "window/window.h"

namespace InputTest {
namespace {

// Both are null until PrepareProcess runs; mainWindow non-null doubles as its run-once guard.
HWND mainWindow = nullptr;
HWND otherWindow = nullptr;

LRESULT CALLBACK TestWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window == mainWindow) {
    if (message == WM_ACTIVATE) {
      // Active only when the low word is not WA_INACTIVE and the high (minimized) word is zero.
      // Devices and effects are then made to follow the new state.
      LmLib::WindowState.windowActive = LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0;
      LmLib::ReacquireDevices();
      LmLib::RefreshEffectState();
    } else if (message == 1135) {
      // Returns without DefWindowProcA, so the message is consumed here.
      LmLib::SetF10Flag(wParam == 1 ? 1 : 0);
      return 0;
    } else if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
      // As the library's own window procedure does.
      LmLib::NoteKeyPressed(static_cast<int>(wParam));
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Both windows share the class and a 320x240 size at y 100; with x 100 and 500 they do not
// overlap.
HWND MakeWindow(const char* title, int x) {
  return CreateWindowExA(0, "LmInputTestClass", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, 100,
                         320, 240, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

}  // namespace

void PrepareProcess() {
  if (mainWindow != nullptr) return;
  LmLib::LoadPlatformApis();
  // The log folder becomes the current directory.
  GetCurrentDirectoryA(sizeof(LmLib::LogFolder), LmLib::LogFolder);
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = TestWindowProcedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = "LmInputTestClass";
  RegisterClassA(&windowClass);
  otherWindow = MakeWindow("LmInputOther", 500);
  mainWindow = MakeWindow(kWindowTitle, 100);
  LmLib::WindowModeFlag = 1;
  LmLib::WindowState.mainWindow = mainWindow;
  LmLib::WindowState.instance = GetModuleHandleA(nullptr);
  LmLib::WindowState.mainThreadId = GetCurrentThreadId();
  LmLib::WindowState.windowActive = 1;
  RECT client;
  GetClientRect(mainWindow, &client);
  // Mapping the RECT as two points turns the client area into screen coordinates.
  MapWindowPoints(mainWindow, nullptr, reinterpret_cast<POINT*>(&client), 2);
  LmLib::WindowState.clientArea = client;
  UpdateWindow(mainWindow);
  SetForegroundWindow(mainWindow);
  // Pumping for 200 ms lets activation and paint messages be handled before any test runs.
  PumpFor(200);
}

HWND MainWindow() { return mainWindow; }
HWND OtherWindow() { return otherWindow; }

void ResetInput() {
  // Input is ended before the switches the tests change are put back to 0.
  LmLib::EndInput();
  LmLib::DirectInputOff = 0;
  LmLib::ForceFeedbackOff = 0;
  LmLib::DirectInputKeyboardOnNewSystems = 0;
  LmLib::KeyboardByMessages = 0;
  LmLib::DirectInputVersion7Off = 0;
}

void RestartLog() { LmLib::LogStart(); }

std::vector<std::string> LogLines() { return lmtest::CapturedLinesWithoutTime(); }

std::vector<std::string> LogLinesFrom(const std::string& first) {
  std::vector<std::string> lines = LogLines();
  for (size_t i = 0; i < lines.size(); i++) {
    if (lines[i] == first) return std::vector<std::string>(lines.begin() + i, lines.end());
  }
  return {};
}

// Runs at least one pass even when ms <= 0. The signed cast of the unsigned tick difference keeps
// the comparison correct across tick wrap.
void PumpFor(int ms) {
  DWORD start = GetTickCount();
  do {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    Sleep(1);
  } while (static_cast<int>(GetTickCount() - start) < ms);
}

bool Drive(const std::string& actions) {
  // A stale done marker is removed so an old answer is not mistaken for this one.
  DeleteFileA("input_done");
  {
    // The request is written under a temporary name and then moved, so the driver never reads a
    // half-written file.
    std::ofstream request("input_request.tmp", std::ios::binary | std::ios::trunc);
    request << actions << "\n";
  }
  if (!MoveFileExA("input_request.tmp", "input_request", MOVEFILE_REPLACE_EXISTING)) return false;
  DWORD start = GetTickCount();
  // Polls for the done marker for up to 10 s, pumping 5 ms at a time so the window keeps receiving
  // the driven input.
  while (GetTickCount() - start < 10000) {
    if (GetFileAttributesA("input_done") != INVALID_FILE_ATTRIBUTES) {
      DeleteFileA("input_done");
      return true;
    }
    PumpFor(5);
  }
  // On time-out the request is withdrawn so a late driver does not act on it.
  DeleteFileA("input_request");
  return false;
}

int WaitForKeyWithin(int limitMs, int* elapsedMs) {
  DWORD start = GetTickCount();
  auto expired = [&] { return static_cast<int>(GetTickCount() - start) >= limitMs; };
  int result = 0;
  // As WaitForKey: keys down at the first look must be released first; any other key ends the
  // wait.
  bool held[256] = {};
  bool looked = false;
  // First phase, while something is pressed: the first look records which keys are held. The phase
  // ends when everything is released (result 0) or a key not held at the first look appears.
  while (!expired() && LmLib::PumpMessagesBody() == 0) {
    result = LmLib::CheckAnyKey(LmLib::InputKindAll);
    if (result == 0) break;
    if (!looked) {
      for (int code = 0; code < 256; code++)
        held[code] = (LmLib::InputState.keyTable[code] & 0x80) != 0;
      looked = true;
    } else if (result > 0 && result < 256 && !held[result]) {
      break;
    }
    // Result is reset so that expiry during this phase returns 0.
    result = 0;
    Sleep(1);
  }
  // Second phase waits for any press; it is skipped when the first phase ended on a new key.
  while (result == 0 && !expired() && LmLib::PumpMessagesBody() == 0) {
    result = LmLib::CheckAnyKey(LmLib::InputKindAll);
    if (result != 0) break;
    Sleep(1);
  }
  if (elapsedMs != nullptr) *elapsedMs = static_cast<int>(GetTickCount() - start);
  return result;
}

}  // namespace InputTest
