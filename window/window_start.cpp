// Window start-up: the double-start check, the class and the window for either screen mode.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/number.h"
#include "core/text.h"
#include "file/async_loader.h"
#include "file/file_handle.h"
#include "input/input.h"
#include "base/clock.h"
#include "base/lifecycle.h"
#include "base/platform_apis.h"
#include "base/random.h"
#include "base/system_facts.h"
#include "window/char_input_hooks.h"
#include "window/window.h"

namespace LmLib {

namespace {

// Reads the desktop colour depth as planes times bits per pixel from a screen device context,
// which is released before returning.
int DesktopColorBits() {
  HDC dc = GetDC(nullptr);
  const int bits = GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL);
  ReleaseDC(nullptr, dc);
  return bits;
}

// Zeroes every field of WindowState, then sets inactiveWaitStart to -1 so it does not start at
// zero like the rest. StartMainWindow calls this before any field is filled in.
void ResetWindowState() {
  memset(&WindowState, 0, sizeof WindowState);
  WindowState.inactiveWaitStart = -1;
}

// Looks up UpdateLayeredWindow at run time rather than linking to it. When user32 cannot be loaded
// or lacks the export, the pointer stays null from the reset, so it must be checked before use.
void LookUpLayeredWindowUpdate() {
  HMODULE user32 = LoadLibraryA("user32");
  if (user32 == nullptr) return;
  WindowState.UpdateLayeredWindow = reinterpret_cast<decltype(WindowState.UpdateLayeredWindow)>(
      reinterpret_cast<void*>(GetProcAddress(user32, "UpdateLayeredWindow")));
  // user32 stays loaded by the process itself, so the address outlives this reference.
  FreeLibrary(user32);
}

// Fills SystemFacts.totalMemory and freeMemory from GlobalMemoryStatusEx. It falls back to
// GlobalMemoryStatus when the system code is 0x105 or lower, the export is missing, or the call
// fails.
void ReadMemoryTotals() {
  using StatusEx = BOOL(WINAPI*)(MEMORYSTATUSEX*);
  StatusEx statusEx = nullptr;
  if (SystemFacts.systemCode > 0x105) {
    HMODULE kernel = GetModuleHandleA("Kernel32.dll");
    if (kernel != nullptr)
      statusEx = reinterpret_cast<StatusEx>(
          reinterpret_cast<void*>(GetProcAddress(kernel, "GlobalMemoryStatusEx")));
  }
  MEMORYSTATUSEX extended = {};
  // The Ex call requires dwLength to hold the structure size before it is made.
  extended.dwLength = sizeof extended;
  if (statusEx != nullptr && statusEx(&extended)) {
    SystemFacts.totalMemory = extended.ullTotalPhys;
    SystemFacts.freeMemory = extended.ullAvailPhys;
  } else {
    MEMORYSTATUS plain = {};
    plain.dwLength = sizeof plain;
    GlobalMemoryStatus(&plain);
    SystemFacts.totalMemory = plain.dwTotalPhys;
    SystemFacts.freeMemory = plain.dwAvailPhys;
  }
  // Bytes become megabytes by dividing by 1048576 (1024 × 1024). For example, 8589934592 bytes is
  // logged and sent to the debugger as 8192.00MB.
  const double total = static_cast<double>(SystemFacts.totalMemory) / 1048576.0;
  const double free = static_cast<double>(SystemFacts.freeMemory) / 1048576.0;
  LogAddFormat("メモリ総量:%.2fMB  空きメモリ領域:%.2fMB ", total, free);
  char text[64];
  snprintf(text, sizeof text, "%.2fMB\n", total);
  OutputDebugStringA(text);
}

// Records in WindowState whether the screen saver was on and that this code turned it off, then
// turns it off with SPIF_SENDCHANGE so the change is broadcast.
void TurnScreenSaverOff() {
  BOOL active = FALSE;
  SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
  WindowState.screenSaverWasActive = active ? 1 : 0;
  WindowState.screenSaverTurnedOff = 1;
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, SPIF_SENDCHANGE);
}

// The part of a path after its last folder separator, stepping over double-byte characters
// whose second byte looks like a backslash.
const char* FileNamePart(const char* path) {
  // name starts at the whole path, so a path with no separator comes back unchanged and an empty
  // path gives an empty name.
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    // A lead byte and its trail byte are stepped over as one character, so a trail byte equal to a
    // backslash is not taken for a separator. The p[1] check stops a lone lead byte at the end
    // from stepping past the terminator.
    if (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1] != '\0') {
      ++p;
    } else if (*p == '\\' || *p == '/' || *p == ':') {
      // A colon also counts, so "C:game.exe" yields "game.exe".
      name = p + 1;
    }
  }
  return name;
}

// The class name is what the double-start check looks for, so it must tell programs apart: the
// program's own title when it set one, else a fixed prefix and the program's file name. Two
// copies of one game share it; two different games built on the library do not.
void DefaultClassName() {
  // A class name set by the program wins over both defaults.
  if (WindowClassNameSet) return;
  if (WindowTitleSet) {
    snprintf(WindowClassName, sizeof WindowClassName, "%s", WindowTitle);
    return;
  }
  char path[MAX_PATH] = "";
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  // When the module path fails or is cut short (length equal to the buffer size), the path is
  // emptied and the class name becomes the prefix alone.
  if (length == 0 || length >= sizeof path) path[0] = '\0';
  snprintf(WindowClassName, sizeof WindowClassName, "L123987M%s", FileNamePart(path));
}

int CheckDoubleStart() {
  LogAdd("ソフトの二重起動検査... ");
  // FindWindowA searches top-level windows of this class. It returns 0 to go on, and -1 only when
  // a copy is found and double start is not allowed, after RaiseQuit.
  if (FindWindowA(WindowClassName, nullptr) == nullptr) {
    LogAdd("二重起動はされていませんでした\n");
    return 0;
  }
  if (!AllowDoubleStart) {
    LogAdd("二重起動されています、ソフトを終了します\n");
    RaiseQuit();
    return -1;
  }
  LogAdd("二重起動されていますが続行します\n");
  return 0;
}

HICON ClassIcon() {
  // Icon order: a handle given by the program, then its resource id in this module, then resource
  // 32512 in this module, then the same id from the system. The result may still be null.
  if (IconHandle != nullptr) return IconHandle;
  HICON icon = nullptr;
  if (IconResourceId != 0) icon = LoadIconA(WindowState.instance, MAKEINTRESOURCEA(IconResourceId));
  if (icon == nullptr) icon = LoadIconA(WindowState.instance, MAKEINTRESOURCEA(32512));
  if (icon == nullptr) icon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));
  return icon;
}

void RegisterWindowClass() {
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;  // 48 bytes in the 32-bit product
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MainWindowProcedure;
  windowClass.hInstance = WindowState.instance;
  windowClass.hIcon = ClassIcon();
  windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
  // With the null brush the system paints no background. The redraw styles repaint the whole
  // client area on any resize.
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  windowClass.lpszClassName = WindowClassName;
  LogAdd("ウインドウクラスを登録します... ");
  if (RegisterClassExA(&windowClass) == 0) {
    RaiseQuit();
    return;
  }
  LogAdd("登録に成功しました\n");
}

// A rate of zero or below is read as 1.0, so an unset rate gives a window of the drawing size.
double ReadRate(double rate) { return rate > 0.0 ? rate : 1.0; }

HWND CreateWindowModeWindow(int* cursorFlag) {
  LogAdd("ウインドウモード起動用のウインドウを作成します\n");
  // A style index outside 0 to 9 falls back to entry 0 of both style tables.
  const int index = WindowStyleIndex >= 0 && WindowStyleIndex <= 9 ? WindowStyleIndex : 0;
  DWORD exStyle = WindowModeExStyles[index];
  if (HiddenWindow) exStyle += WS_EX_TRANSPARENT;
  if (LayeredWindow) exStyle += WS_EX_LAYERED;
  DWORD style = WindowModeStyles[index];
  if (ModeSwitchByUser) style += WS_MAXIMIZEBOX;
  if (WindowState.styleApplied) style += WS_VISIBLE;
  if (ResizableWindow) style += WS_THICKFRAME;
  *cursorFlag = 1;

  int width, height;
  // A set size together with FreeWindowSize is used as is. A set size alone becomes scale rates
  // against the drawing size: 1280×720 on a 640×480 drawing gives 2.0 and 1.5, hence 1280×720
  // again. With no set size, the current rates apply.
  if (WindowSizeSet && FreeWindowSize) {
    width = WindowWidth;
    height = WindowHeight;
  } else {
    if (WindowSizeSet) {
      ScaleRateX = static_cast<double>(WindowWidth) / WindowState.drawWidth;
      ScaleRateY = static_cast<double>(WindowHeight) / WindowState.drawHeight;
    }
    width = DoubleToInt(WindowState.drawWidth * ReadRate(ScaleRateX));
    height = DoubleToInt(WindowState.drawHeight * ReadRate(ScaleRateY));
  }
  const RECT place = PlaceWindowForClient(width, height, style, exStyle, FALSE);
  return CreateWindowExA(exStyle, WindowClassName, WindowTitle, style, place.left, place.top,
                         place.right - place.left, place.bottom - place.top, nullptr, MenuHandle,
                         WindowState.instance, nullptr);
}

HWND CreateFullScreenWindow(int* cursorFlag) {
  LogAdd("フルスクリーンモード用のウインドウを作成します\n");
  *cursorFlag = 0;
  // The full-screen window sits at 0,0 with the drawing size and no menu. cursorFlag 0 is later
  // passed to SetMouseVisible.
  return CreateWindowExA(kFullScreenExStyle, WindowClassName, WindowTitle, kFullScreenStyle, 0, 0,
                         WindowState.drawWidth, WindowState.drawHeight, nullptr, nullptr,
                         WindowState.instance, nullptr);
}

// Steps that make the window itself; −1 when the library has to stop.
int MakeWindow() {
  // The check runs first, so a second copy stops before registering or creating anything.
  if (CheckDoubleStart() == -1) return -1;
  // Menu items are looked up by identifier when they are chosen (WM_COMMAND), so no index of
  // their texts is kept here.
  int cursorFlag = 1;
  // An external window is taken over by swapping its procedure for MainWindowProcedure, with the
  // old one kept in externalPreviousProc. No class is registered and nothing is created or shown.
  if (ExternalWindow) {
    WindowState.mainWindow = ExternalWindowHandle;
    WindowState.externalPreviousProc =
        reinterpret_cast<WNDPROC>(GetWindowLongPtrA(ExternalWindowHandle, GWLP_WNDPROC));
    SetWindowLongPtrA(ExternalWindowHandle, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(MainWindowProcedure));
  } else {
    // creatingWindow stays 1 until MakeWindow ends; both the failure path and the final step clear
    // it.
    WindowState.creatingWindow = 1;
    RegisterWindowClass();
    if (WindowTitle[0] == '\0') strcpy(WindowTitle, "LmLib");
    HWND window =
        WindowModeFlag ? CreateWindowModeWindow(&cursorFlag) : CreateFullScreenWindow(&cursorFlag);
    // On failure mainWindow is cleared so no half-made window state remains.
    if (window == nullptr) {
      WindowState.mainWindow = nullptr;
      WindowState.creatingWindow = 0;
      RaiseQuit();
      LogAdd("ウインドウの作成に失敗しました\n");
      return -1;
    }
    WindowState.mainWindow = window;
    LogAdd("ウインドウの作成に成功しました\n");
    if (HiddenWindow) {
      ShowWindow(window, SW_HIDE);
      LogAdd("ウインドウを表示します\n");
    } else {
      ShowWindow(window, SW_SHOW);
      UpdateWindow(window);
    }
  }

  // These flags are reset for both created and external windows.
  WindowState.closePosted = 0;
  WindowState.windowDestroyed = 0;
  WindowState.windowActive = 1;
  if (!WindowModeFlag) {
    LogAdd("カーソルを不可視にしました\n");
    SetCursor(nullptr);
  }
  LogAdd("ＩＭＥを無効にしました\n");
  // The IME is disabled only when no character-input hook reports it in use and WINNLSEnableIME
  // was found.
  const bool imeInUse = CharInputHooks.imeInUse != nullptr && CharInputHooks.imeInUse();
  if (!imeInUse && PlatformApis.WINNLSEnableIME != nullptr)
    PlatformApis.WINNLSEnableIME(WindowState.mainWindow, FALSE);
  if (WindowModeFlag) ComputeClientArea();
  SetMouseVisible(cursorFlag);
  LibraryEnding = 0;
  if (!ExternalWindow) {
    BringWindowToTop(WindowState.mainWindow);
    // Only a created, visible window is refitted to its client size.
    if (!HiddenWindow) FitWindowToClient();
  }
  WindowState.creatingWindow = 0;
  // The window starts active: the system keys are held from the start, not only after the
  // first switch away and back.
  SetSystemKeyHooks(WindowState.windowActive);
  return 0;
}

}  // namespace

int StartMainWindow() {
  // The order matters here. The reset comes first because later steps fill WindowState. The thread
  // id is read before the loader init that takes it. The class name and drawing size are set
  // before MakeWindow uses them.
  ResetWindowState();
  WindowState.instance = GetModuleHandleA(nullptr);
  WindowState.mainThreadId = GetCurrentThreadId();
  AsyncLoaderInit(WindowState.mainThreadId);
  FileHandlesStart();
  LookUpLayeredWindowUpdate();
  DefaultClassName();
  ReadMemoryTotals();
  SystemFacts.desktopWidth = GetSystemMetrics(SM_CXSCREEN);
  SystemFacts.desktopHeight = GetSystemMetrics(SM_CYSCREEN);
  SystemFacts.desktopColorBits = DesktopColorBits();
  ReadDrawingSize(&WindowState.drawWidth, &WindowState.drawHeight);
  RunTimerPrecisionTest();
  SeedRandom(ClockMilliseconds());
  TurnScreenSaverOff();
  ChooseLibraryCharSet(static_cast<int>(GetOEMCP()));

  // In windowless mode no window is made, but the loader threads still start.
  if (!WindowlessMode && MakeWindow() == -1) return -1;

  // A failure to start the loader threads raises quit and returns -1, even after a window was
  // made.
  if (AsyncLoaderStart(SystemFacts.loadingThreads) == -1) {
    LogAdd("非同期読み込み処理を行うスレッドの立ち上げに失敗しました\n");
    RaiseQuit();
    return -1;
  }
  return 0;
}

}  // namespace LmLib
