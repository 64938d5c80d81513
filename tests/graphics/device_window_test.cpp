// The real Direct3D 9 device under a window: window mode, the software path shown through GDI,
// and a screen-mode change after start-up. Full screen runs when the display offers 640 x 480
// (see graphics_fullscreen_window_test).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "graphics/device/device_ops.h"
#include "graphics/device/device_sim.h"
#include "graphics/device_formats.h"
#include "graphics/device_start.h"
#include "graphics/graphics_settings.h"
#include "graphics/screen_mode.h"
#include "graphics/software_screen.h"
#include "base/lifecycle.h"
#include "base/platform_apis.h"
#include "window/window.h"
#include "tests/support/log_capture.h"

using namespace LmLib;

namespace lmtest {
namespace {

// Passes every message to the default handler.
LRESULT CALLBACK PlainProcedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return DefWindowProcA(w, m, wp, lp);
}

class RealDevice : public testing::Test {
 protected:
  // Runs once per suite: starts log capture, loads the platform APIs, enters a COM apartment and
  // registers the window class.
  static void SetUpTestSuite() {
    StartCapturedLog();
    LoadPlatformApis();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PlainProcedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "LmGraphicsTest";
    RegisterClassA(&wc);
  }
  // Before each test: selects the real device, clears the settings and device state, and sizes the
  // window so its client area is 640 x 480.
  void SetUp() override {
    UseRealDevice();
    ScreenSettings = {};
    GraphicsHooks = {};
    DeviceState = {};
    LibraryInitialised = 0;
    WindowModeFlag = 1;
    RECT r = {0, 0, 640, 480};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    window_ = CreateWindowA("LmGraphicsTest", "graphics", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                            r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
    WindowState.mainWindow = window_;
    InstallWindowHooks();  // graphics reach the window through its hooks
    WindowState.windowActive = 1;
    // Handles the creation messages before the mark is taken, so their effects stay out of the
    // test's log.
    Pump();
    // Logged and NewLog read only the log written after this length.
    mark_ = ReadCapturedLog().size();
  }
  // Runs after each test, whether or not the test already terminated graphics.
  void TearDown() override {
    TerminateGraphics();
    LibraryInitialised = 0;
    DestroyWindow(window_);
    WindowState.mainWindow = nullptr;
    Pump();
  }
  void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  bool Logged(const std::string& text) {
    return ReadCapturedLog().substr(mark_).find(text) != std::string::npos;
  }
  std::string NewLog() { return ReadCapturedLog().substr(mark_); }
  // Reads one pixel of the back buffer through a system-memory copy (the front buffer reads
  // black under Wine).
  uint32_t BackBufferPixel(int x, int y) {
    DevSurfaceDesc desc = {};
    DevSurfaceGetDesc(DeviceState.backBuffer, &desc);
    DevSurface* copy = nullptr;
    // 0xDEADBEEF is returned if any step fails, so a failed read cannot pass as the background
    // colour.
    uint32_t pixel = 0xDEADBEEF;
    if (!DevSucceeded(DevCreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                     kPoolSystemMem, &copy)))
      return pixel;
    DevLockedRect lock = {};
    if (DevSucceeded(DevGetRenderTargetData(DeviceState.backBuffer, copy)) &&
        DevSucceeded(DevSurfaceLockRect(copy, &lock, nullptr, kLockReadOnly))) {
      // Reads 4 bytes at x times 4, which assumes a 32-bit back-buffer format.
      memcpy(&pixel, static_cast<char*>(lock.pBits) + y * lock.Pitch + x * 4, 4);
      DevSurfaceUnlockRect(copy);
    }
    DevRelease(copy);
    return pixel;
  }

  HWND window_ = nullptr;
  size_t mark_ = 0;
};

// The background 0x20, 0x40, 0x80 must appear as 0x204080 in the low 24 bits of the back-buffer
// pixel.
TEST_F(RealDevice, WindowModeDeviceComesUpWithItsReport) {
  SetScreenMode(640, 480, 32, 60);
  ScreenSettings.backgroundRed = 0x20;
  ScreenSettings.backgroundGreen = 0x40;
  ScreenSettings.backgroundBlue = 0x80;
  ASSERT_EQ(InitializeGraphics(), 0) << NewLog();
  EXPECT_EQ(Direct3DActive, 1) << NewLog();
  ASSERT_NE(DeviceState.device, nullptr);
  ASSERT_NE(DeviceState.backBuffer, nullptr);
  for (const char* line :
       {"DirectDraw オブジェクトの取得を行います....  成功",
        "引き続き初期化処理... 初期化に成功しました", "頂点演算を使用します",
        "Driver:", "  Description:", "画面のフォーマットは D3DFMT_X8R8G8B8 です",
        "Ｚバッファのフォーマットは D3DFMT_", "16bit カラーフォーマットは D3DFMT_",
        "アルファ付き 32bit カラーフォーマットは D3DFMT_A8R8G8B8 です",
        "描画用 32bit カラーフォーマットは D3DFMT_X8R8G8B8 です", "最大テクスチャサイズ　幅:",
        "ピクセルシェーダーバージョンコード：", "Ｚバッファを作成します.... 成功"})
    EXPECT_TRUE(Logged(line)) << line << "\n" << NewLog();
  // Either outcome of the back-buffer lock is accepted, since it depends on the real driver.
  EXPECT_TRUE(Logged("バックバッファロックを使用") ||
              Logged("バックバッファロックはロックできません"));
  EXPECT_EQ(DeviceFormats.kind[kTexturePlain32], (DevFormat)kFmtX8R8G8B8);
  EXPECT_EQ(ScreenSettings.colorBits, 32);
  EXPECT_GE(DeviceCaps.maxTextureSize, 1024);
  // The start-up cleared the back buffer to the background colour.
  EXPECT_EQ(BackBufferPixel(10, 10) & 0xFFFFFF, 0x204080u);
  // A frame can be presented; the paced blank wait returns.
  EXPECT_EQ(DevPresent(nullptr, nullptr, nullptr, nullptr), kDevOk);
  WaitVerticalBlank();
  EXPECT_EQ(TerminateGraphics(), 0);
  EXPECT_TRUE(Logged("Direct3DDevice9 の解放 2"));
  EXPECT_TRUE(Logged("Direct3D9 DLL の解放 1"));
  EXPECT_EQ(DeviceState.device, nullptr);
}

TEST_F(RealDevice, SoftwarePathShowsTheClearedScreenThroughGdi) {
  SetScreenMode(640, 480, 32, 0);
  ASSERT_EQ(SetSoftwareRendering(1), 0);
  ScreenSettings.backgroundRed = 0x00;
  ScreenSettings.backgroundGreen = 0x80;
  ScreenSettings.backgroundBlue = 0xFF;
  ASSERT_EQ(InitializeGraphics(), 0) << NewLog();
  EXPECT_EQ(Direct3DActive, 0);
  const MEMIMG& screen = SoftwareScreens[0];
  ASSERT_TRUE(MemImgIsValid(&screen));
  // Show the primary screen in the window the way a DIB transfer does, then read it back.
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // The width is the pitch divided by 4, so each DIB row matches the padded row of the screen.
  info.bmiHeader.biWidth = screen.base->pitch / 4;
  // A negative height makes the DIB top-down, matching the screen's row order.
  info.bmiHeader.biHeight = -screen.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC dc = GetDC(window_);
  SetDIBitsToDevice(dc, 0, 0, screen.width, screen.height, 0, 0, 0, screen.height, screen.pixels,
                    &info, DIB_RGB_COLORS);
  GdiFlush();
  COLORREF shown = GetPixel(dc, 320, 240);
  ReleaseDC(window_, dc);
  // GetPixel returns red in the low byte, hence the comparison with RGB.
  EXPECT_EQ(shown, RGB(0x00, 0x80, 0xFF));
}

TEST_F(RealDevice, ScreenModeChangeAfterStartUpBringsTheDeviceBack) {
  SetScreenMode(640, 480, 32, 0);
  ASSERT_EQ(InitializeGraphics(), 0);
  ASSERT_EQ(Direct3DActive, 1);
  // Marks the library as started, so SetScreenMode changes the running device. The back buffer
  // becomes 800 x 600, and the Z buffer 1024 wide.
  LibraryInitialised = 1;
  EXPECT_EQ(SetScreenMode(800, 600, 32, 0), 0) << NewLog();
  EXPECT_EQ(Direct3DActive, 1);
  ASSERT_NE(DeviceState.backBuffer, nullptr);
  DevSurfaceDesc desc = {};
  ASSERT_EQ(DevSurfaceGetDesc(DeviceState.backBuffer, &desc), kDevOk);
  EXPECT_EQ(desc.Width, 800u);
  EXPECT_EQ(desc.Height, 600u);
  EXPECT_TRUE(Logged("画面モード変更処理は正常に終了しました"));
  EXPECT_EQ(ScreenSettings.zBufferWidth, 1024);
}

}  // namespace
}  // namespace lmtest
