// Library start-up and shut-down: two fixed sequences of calls into the subsystems.
#include "system/library.h"

#include <windows.h>

#include <cstring>

#include "core/log.h"
#include "core/log_lines.h"
#include "core/memory.h"
#include "core/screen_log.h"
#include "file/archive_layer.h"
#include "file/stream.h"
#include "font/font.h"
#include "graphics/device_start.h"
#include "graphics/draw_target.h"
#include "graphics/graphics_settings.h"
#include "graphics/screen_mode.h"
#include "graphics/shaders/shader_hooks.h"
#include "image/base_image.h"
#include "image/memimg.h"
#include "input/input.h"
#include "movie/movie.h"
#include "movie/yuv_convert.h"
#include "base/clock.h"
#include "base/com.h"
#include "base/library_lock.h"
#include "base/lifecycle.h"
#include "base/platform_apis.h"
#include "sound/sound.h"
#include "sound/sound_converter.h"
#include "system/report.h"
#include "textinput/ime.h"
#include "textinput/key_input.h"
#include "window/window.h"

namespace LmLib {

namespace {

void SaveCurrentDirectory() {
  if (StreamGetDirectory(SavedCurrentDirectory) != 0) SavedCurrentDirectory[0] = '\0';
  if (LogFolder[0] == '\0') strcpy(LogFolder, SavedCurrentDirectory);
}

void LocalTimeForLog(int* year, int* month, int* day, int* hour, int* minute, int* second) {
  DateTimeRecord now{};
  ReadLocalDateTime(&now);
  *year = now.year;
  *month = now.month;
  *day = now.day;
  *hour = now.hour;
  *minute = now.minute;
  *second = now.second;
}

int DesktopColorBits() {
  HDC screen = GetDC(nullptr);
  int bits = GetDeviceCaps(screen, PLANES) * GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  return bits;
}

// Full-screen windows are pushed to the front even when another program holds the foreground.
void ForceForeground(HWND window) {
  DWORD foregroundThread = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  DWORD ownThread = GetWindowThreadProcessId(window, nullptr);
  AttachThreadInput(ownThread, foregroundThread, TRUE);
  DWORD timeout = 0;
  SystemParametersInfoA(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
  SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, 0);
  SetForegroundWindow(window);
  SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
                        reinterpret_cast<void*>(static_cast<uintptr_t>(timeout)), 0);
  AttachThreadInput(ownThread, foregroundThread, FALSE);
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW);
}

// A full-screen size that no display mode offers starts in window mode, except 320 x 240 on
// hardware, which runs full-screen at 640 x 480 with the emulation.
void CheckFullScreenSize() {
  if (WindowModeFlag) return;
  int width = 640, height = 480;
  GetLogicalScreenSize(&width, &height);
  bool offered = false;
  for (int i = 0, n = DisplayModeCount(); i < n && !offered; ++i) {
    DisplayModeEntry mode = DisplayModeAt(i);
    offered = mode.width == width && mode.height == height;
  }
  bool emulated = width == 320 && height == 240 && !ScreenSettings.softwareRendering;
  if (!offered && !emulated) ChangeWindowMode(TRUE);
  if (ScreenSettings.screenWidth == 320 && ScreenSettings.screenHeight == 240 && !WindowModeFlag) {
    ScreenSettings.requested320x240 = 1;
    SetScreenSize(640, 480);
  }
}

int StartGraphicsStage() {
  if (NoGraphicsMode) return 0;
  BaseImageStart();
  SoftImageTableStart();
  MovieTableStart();
  InstallMovieHooks();
  InstallDrawingHooks();
  InstallShaderHooks();
  InstallFontHooks();
  return InitializeGraphics() < 0 ? -1 : 0;
}

int FailStartup() {
  ShutDownSequence();
  LibraryStarting = 0;
  return -1;
}

}  // namespace

int InitLibraryBody() {
  if (LibraryInitialised) return 0;
  LibraryStarting = 1;
  // A quit left over from an earlier run would end this one's message loop at once.
  QuitRequested = 0;
  DrawingStopped = 0;
  LoadPlatformApis();
  CheckFullScreenSize();
  BuildYuvTables();
  ArchiveLayerStart();
  SetStreamFunctions(nullptr);
  SaveCurrentDirectory();
  LogLocalTime = LocalTimeForLog;
  LogStart();

  if (!WindowlessMode &&
      ((WindowModeFlag && DesktopColorBits() == 24) || GetScreenColourBits() == 24)) {
    LogAdd("ＬＭライブラリは２４ビットカラーモードに対応していません\n");
    LibraryStarting = 0;
    return -1;
  }

  LARGE_INTEGER frequency;
  PerformanceCounterAvailable = QueryPerformanceFrequency(&frequency) && frequency.QuadPart != 0;
  WriteSystemReport();
  StartCom();
  if (StartMainWindow() == -1) return FailStartup();
  if (!LateInputStartup && StartInput() == -1) return FailStartup();
  InstallSoundHooks();
  if (!NoSoundMode) {
    // Without a sound device the library runs on silently: both results are ignored.
    StartSoundConversion();
    StartSound();
  }
  if (StartGraphicsStage() == -1) return FailStartup();
  InstallCharInputHooks();
  InitCharInput();

  LibraryInitialised = 1;
  // A window the program supplied is the program's to place: only our own full-screen window
  // is pulled to the front and made topmost.
  if (!WindowModeFlag && !WindowlessMode && !ExternalWindow && WindowState.mainWindow)
    ForceForeground(WindowState.mainWindow);
  ScreenLogStart();
  if (!NoGraphicsMode) {
    // Drawing after start-up goes straight to the front screen, which its timer presents.
    SetDrawTarget(kBackScreen);
    SetDrawTarget(kFrontScreen);
  }
  if (WindowState.sizeChangedWhileStarting) WindowSizeSet = 0;
  LibraryStarting = 0;
  // Start-up's survey of the machine reports what it lacks in words a failure would use; a
  // start that succeeded leaves no error behind.
  ClearLastError();
  return 0;
}

int EndLibraryBody() {
  if (!LibraryInitialised) return 0;
  return ShutDownSequence();
}

// Every end operation returns at once when its subsystem is not started, so the sequence
// also undoes a start-up that failed half way.
int ShutDownSequence() {
  LibraryEnding = 1;
  ScreenLogEnd();
  StopPlayingMusic();
  TerminateGraphics();
  BaseImageEnd();
  SoftImageTableEnd();
  MovieTableEnd();
  EndInput();
  EndSound();
  EndSoundConversion();
  CloseMainWindow();
  EndCom();
  LibraryInitialised = 0;

  if (!WindowlessMode) {
    while (PumpMessagesBody() == 0 && !QuitRequested && !WindowState.windowDestroyed) {}
  }
  UnregisterClassA(WindowClassName, GetModuleHandleA(nullptr));
  if (!WindowlessMode) {
    // A window that outlived the close request is destroyed here; give up after a few tries
    // rather than wait forever on a window another thread owns.
    for (int attempt = 0; attempt < 50; ++attempt) {
      HWND found = FindWindowA(WindowClassName, nullptr);
      if (!found || found != WindowState.mainWindow) break;
      DestroyWindow(found);
      Sleep(100);
    }
  }
  if (SavedCurrentDirectory[0]) StreamChangeDirectory(SavedCurrentDirectory);
  ArchiveLayerEnd();
  FreeDisplayModeList();
  DumpAllocations();
  ReleasePlatformApis();
  return 0;
}

int InitLibrary() {
  ClearLastError();
  if (LibraryInitialised) return 0;
  // The floors below call up through these hooks from the first step of start-up on.
  InstallLifecycleHooks();
  InstallWindowHooks();
  InstallInputHooks();
  LockLibrary();
  int result = InitLibraryBody();
  UnlockLibrary();
  return result;
}

int EndLibrary() {
  ClearLastError();
  if (!LibraryInitialised) return 0;
  LockLibrary();
  int result = EndLibraryBody();
  UnlockLibrary();
  TearDownLibraryLock();
  return result;
}

}  // namespace LmLib
