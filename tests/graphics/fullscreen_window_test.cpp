// The real device in full-screen mode. Run it on a display that offers 640 x 480 (an Xvfb
// started at 640x480x24); elsewhere the mode is missing and the test says so and skips.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "graphics/device/device_ops.h"
#include "graphics/device/device_sim.h"
#include "graphics/device_formats.h"
#include "graphics/device_start.h"
#include "graphics/graphics_settings.h"
#include "graphics/screen_mode.h"
#include "base/lifecycle.h"
#include "base/platform_apis.h"
#include "window/window.h"
#include "tests/support/log_capture.h"

using namespace LmLib;

namespace {

// Brings the real graphics device up in full-screen mode and checks it through the captured log
// and the back buffer, skipping when the display has no 640 x 480 x 32 mode. PlainProcedure gives
// the test window default message handling only. The order matters: platform APIs, COM and the
// real device come first, then the mode check, then the window is made and handed to WindowState
// with its hooks installed, and only then is the screen mode set and graphics started. At the end
// the main window is cleared and WindowModeFlag goes back to 1, so later tests start windowed.
LRESULT CALLBACK PlainProcedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return DefWindowProcA(w, m, wp, lp);
}

TEST(FullScreenDevice, DeviceComesUpInFullScreen) {
  lmtest::StartCapturedLog();
  LoadPlatformApis();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  UseRealDevice();
  if (!HasDisplayMode(640, 480, 32)) {
    // The mode list is freed before skipping because GTEST_SKIP returns from the test at once.
    FreeDisplayModeList();
    GTEST_SKIP() << "this display offers no 640 x 480 x 32 mode";
  }
  WNDCLASSA wc = {};
  wc.lpfnWndProc = PlainProcedure;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "LmGraphicsFullTest";
  RegisterClassA(&wc);
  HWND window =
      CreateWindowExA(WS_EX_TOPMOST, "LmGraphicsFullTest", "full", WS_POPUP | WS_VISIBLE, 0, 0, 640,
                      480, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  WindowState.mainWindow = window;
  InstallWindowHooks();  // graphics reach the window through its hooks
  WindowState.windowActive = 1;
  // Zero asks InitializeGraphics for full screen.
  WindowModeFlag = 0;
  SetScreenMode(640, 480, 32, 0);
  ASSERT_EQ(InitializeGraphics(), 0);
  std::string log = lmtest::ReadCapturedLog();
  EXPECT_EQ(Direct3DActive, 1) << log;
  EXPECT_NE(log.find("画面のフォーマットは D3DFMT_X8R8G8B8 です"), std::string::npos) << log;
  EXPECT_NE(log.find("Ｚバッファを作成します.... 成功"), std::string::npos);
  DevSurfaceDesc desc = {};
  // The back buffer must take the requested width and the X8R8G8B8 format that the log announced.
  ASSERT_NE(DeviceState.backBuffer, nullptr);
  DevSurfaceGetDesc(DeviceState.backBuffer, &desc);
  EXPECT_EQ(desc.Width, 640u);
  EXPECT_EQ(desc.Format, (DevFormat)kFmtX8R8G8B8);
  EXPECT_EQ(DevPresent(nullptr, nullptr, nullptr, nullptr), kDevOk);
  EXPECT_EQ(TerminateGraphics(), 0);
  DestroyWindow(window);
  WindowState.mainWindow = nullptr;
  WindowModeFlag = 1;
}

}  // namespace
