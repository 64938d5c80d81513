// Screen-mode requests before and after start-up, the display-mode list and the fallbacks.
#include "tests/graphics/sim_fixture.h"

using namespace LmLib;

namespace lmtest {
namespace {

using ScreenMode = GraphicsSim;

// The first call stores a valid mode. The requests after it, with 24 bits, zero width and negative
// height, all return -1 and leave that mode in place.
TEST_F(ScreenMode, InvalidRequestsChangeNothing) {
  SetScreenMode(800, 600, 32, 75);
  EXPECT_EQ(SetScreenMode(640, 480, 24, 60), -1);
  EXPECT_EQ(SetScreenMode(0, 480, 16, 0), -1);
  EXPECT_EQ(SetScreenMode(640, -1, 16, 0), -1);
  EXPECT_EQ(ScreenSettings.screenWidth, 800);
  EXPECT_EQ(ScreenSettings.colorBits, 32);
}

// Before start-up the mode is only stored: no device calls are made and nothing is logged. The
// software screen type follows the depth, 1 for 32 bits and 0 for 8.
TEST_F(ScreenMode, BeforeStartUpOnlyRecords) {
  EXPECT_EQ(SetScreenMode(800, 600, 32, 75), 0);
  EXPECT_EQ(SimDevice.callCount, 0);
  EXPECT_EQ(ScreenSettings.screenWidth, 800);
  EXPECT_EQ(ScreenSettings.screenHeight, 600);
  EXPECT_EQ(ScreenSettings.refreshRate, 75);
  EXPECT_EQ(MemImgScreenType(), 1);
  int w, h;
  GetLogicalScreenSize(&w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_EQ(SetScreenMode(640, 480, 8, 0), 0);
  EXPECT_EQ(GetScreenColourBits(), 8);
  EXPECT_EQ(MemImgScreenType(), 0);
  EXPECT_EQ(NewLog(), "");
}

// Either output pointer may be null. With nothing set, the size reads 640 x 480 at 16 bits, and
// start-up uses that size.
TEST_F(ScreenMode, UnsetValuesReadAsDefaults) {
  int w = 0, h = 0;
  GetLogicalScreenSize(&w, nullptr);
  GetLogicalScreenSize(nullptr, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(GetScreenColourBits(), 16);
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(ScreenSettings.screenWidth, 640);
  EXPECT_EQ(ScreenSettings.screenHeight, 480);
}

// Mark sets the point from which NewLog reads, and zeroing callCount makes any device call from
// the repeated request show up.
TEST_F(ScreenMode, SameModeAfterStartUpReturnsAtOnce) {
  SetScreenMode(640, 480, 32, 0);
  StartAsLibrary();
  Mark();
  SimDevice.callCount = 0;
  EXPECT_EQ(SetScreenMode(640, 480, 32, 0), 0);
  EXPECT_EQ(NewLog(), "");
  EXPECT_EQ(SimDevice.callCount, 0);
}

// The log must open with the change's start line and close with its success line. FreeLibrary must
// come before LoadLibraryA, and on the host the window is resized exactly once.
TEST_F(ScreenMode, ChangeAfterStartUpRestartsTheGraphics) {
  SetScreenMode(640, 480, 32, 0);
  StartAsLibrary();
  Mark();
  SimDevice.callCount = 0;
  EXPECT_EQ(SetScreenMode(800, 600, 32, 0), 0);
  EXPECT_EQ(GraphicsStarted, 1);
  EXPECT_EQ(Direct3DActive, 1);
  EXPECT_EQ(ScreenSettings.screenWidth, 800);
  EXPECT_EQ(SimDevice.lastPresentParams.BackBufferWidth, 800u);
  std::vector<std::string> lines = NewLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "画面モード変更処理を開始します");
  EXPECT_EQ(lines.back(), "画面モード変更処理は正常に終了しました");
  EXPECT_TRUE(Logged("Direct3DDevice9 の解放 2"));
  // The old device went before the new one came.
  EXPECT_LT(SimFindCall(kCallFreeLibrary), SimFindCall(kCallLoadLibraryA));
#if defined(LM_HOST)
  EXPECT_EQ(HostSystem.windowResizes, 1);
#endif
}

// The vector is static because lambdas with no captures are used as hook functions. It is cleared
// after start-up so that only the hooks of the change are recorded, in order.
TEST_F(ScreenMode, HooksOfTheOtherPartsRunAroundAChange) {
  static std::vector<std::string> order;
  order.clear();
  GraphicsHooks.flushVertexBatch = [] { order.push_back("flush"); };
  GraphicsHooks.defaultFontValid = [] { return 1; };
  GraphicsHooks.rememberDefaultFont = [] { order.push_back("remember font"); };
  GraphicsHooks.restoreDefaultFont = [] { order.push_back("restore font"); };
  GraphicsHooks.setDrawTargetAgain = [] { order.push_back("draw target"); };
  GraphicsHooks.unbindRenderTarget = [](int i) { order.push_back("unbind " + std::to_string(i)); };
  StartAsLibrary();
  order.clear();
  ASSERT_EQ(ChangeScreenMode(-1, -1, -1, 1, -1), 0);  // forced, as a window-mode switch does
  std::vector<std::string> expected = {"flush",    "remember font", "restore font", "draw target",
                                       "unbind 1", "unbind 2",      "unbind 3"};
  EXPECT_EQ(order, expected);
}

// With a 16-bit desktop in window mode, a 32-bit request returns -1, yet the new size still takes
// effect and the depth stays 16.
TEST_F(ScreenMode, WindowModeColorBitsFollowTheDesktop) {
  SimDevice.desktop.Format = kFmtR5G6B5;
  SetScreenMode(640, 480, 16, 0);
  StartAsLibrary();
  EXPECT_EQ(SetScreenMode(800, 600, 32, 0), -1);
  EXPECT_EQ(ScreenSettings.screenWidth, 800);
  EXPECT_EQ(ScreenSettings.colorBits, 16);
}

// 1280 x 1024 is not in the simulated mode list, so the request fails before the library is
// reloaded and the running device is kept.
TEST_F(ScreenMode, FullScreenSizeTheMonitorLacksIsRefused) {
  WindowModeFlag = 0;
  SetScreenMode(640, 480, 32, 0);
  StartAsLibrary();
  SimDevice.callCount = 0;
  EXPECT_EQ(SetScreenMode(1280, 1024, 32, 0), -1);
  EXPECT_EQ(ScreenSettings.screenWidth, 640);
  EXPECT_EQ(SimCountCalls(kCallLoadLibraryA), 0);
  EXPECT_EQ(Direct3DActive, 1);
}

// After both attempts fail, the previous 640 x 480 mode is restored with graphics still running,
// and the change as a whole logs success after the failure line.
TEST_F(ScreenMode, ModeThatCannotStartFallsBackToThePreviousOne) {
  WindowModeFlag = 0;
  ScreenSettings.softwareRendering = 1;
  SetScreenMode(640, 480, 32, 0);
  StartAsLibrary();
  Mark();
  // The restore of the desktop passes; both attempts at 800 x 600 are refused.
  SimFailCall(kCallChangeDisplaySettingsA, 2, 1);
  EXPECT_EQ(SetScreenMode(800, 600, 32, 0), -1);
  EXPECT_EQ(ScreenSettings.screenWidth, 640);
  EXPECT_EQ(GraphicsStarted, 1);
  EXPECT_EQ(SimDevice.currentDisplay.PelsWidth, 640u);
  EXPECT_TRUE(Logged("画面解像度を変更します... 画面モードの変更に失敗しました"));
  EXPECT_TRUE(Logged("画面モード変更処理は正常に終了しました"));
}

// When the display refuses 75 Hz, the mode is set without a frequency field and the stored rate
// becomes 0.
TEST_F(ScreenMode, RefusedRefreshRateIsDropped) {
  WindowModeFlag = 0;
  SimDevice.refuseRefreshRate = 1;
  ScreenSettings.softwareRendering = 1;
  SetScreenMode(800, 600, 16, 75);
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(ScreenSettings.refreshRate, 0);
  EXPECT_EQ(SimDevice.currentDisplay.PelsWidth, 800u);
  EXPECT_EQ(SimDevice.currentDisplay.Fields & kDmDisplayFrequency, 0u);
}

// Indexes outside 0..5 give an entry with every field -1 instead of failing.
TEST_F(ScreenMode, DisplayModeList) {
  EXPECT_EQ(DisplayModeCount(), 6);  // the 8-bit mode is not listed
  DisplayModeEntry first = DisplayModeAt(0);
  EXPECT_EQ(first.width, 640);
  EXPECT_EQ(first.height, 480);
  EXPECT_EQ(first.colorBits, 16);
  EXPECT_EQ(first.refreshRate, 60);
  for (int bad : {-1, 6}) {
    DisplayModeEntry e = DisplayModeAt(bad);
    EXPECT_EQ(e.width, -1);
    EXPECT_EQ(e.height, -1);
    EXPECT_EQ(e.colorBits, -1);
    EXPECT_EQ(e.refreshRate, -1);
  }
  EXPECT_EQ(HasDisplayMode(1024, 768, 32), 1);
  EXPECT_EQ(HasDisplayMode(1024, 768, 24), 0);
  EXPECT_EQ(HasDisplayMode(320, 240, 8), 0);
}

// With emulation on, a 640 x 480 screen is reported at half size, while 800 x 600 is reported as
// it is. SetScreenSize(0, 0) returns to the 640 x 480 default.
TEST_F(ScreenMode, ScreenSizeAndEmulation) {
  ScreenSettings.emulate320x240 = 1;
  SetScreenSize(640, 480);
  int w, h, bits;
  GetLogicalScreenSize(&w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  EXPECT_EQ(ScreenSettings.maskWidth, 320);
  GetScreenSizeAndDepth(&w, &h, &bits);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(bits, 16);
  SetScreenSize(800, 600);
  GetLogicalScreenSize(&w, &h);
  EXPECT_EQ(w, 800);
  ScreenSettings.emulate320x240 = 0;
  SetScreenSize(0, 0);
  GetLogicalScreenSize(&w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

// The emulation stands for the mode that needed it: after a change to 800 x 600 the screen is
// the real 800 x 600, reported as such, and the change reports success.
TEST_F(ScreenMode, EmulationEndsWithTheModeThatNeededIt) {
  // The flag is set by hand after start-up, as a display that refused 320 x 240 would leave it.
  WindowModeFlag = 0;
  SetScreenMode(640, 480, 32, 0);
  StartAsLibrary();
  ScreenSettings.emulate320x240 = 1;  // as a display that refused 320 x 240 leaves it
  SetScreenSize(640, 480);
  EXPECT_EQ(SetScreenMode(800, 600, 32, 0), 0);
  EXPECT_EQ(ScreenSettings.emulate320x240, 0);
  int w, h;
  GetScreenSizeAndDepth(&w, &h, nullptr);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  GetLogicalScreenSize(&w, &h);
  EXPECT_EQ(w, 800);
  // A full-screen 320 x 240 request runs as 640 x 480 and reports the size it asked for.
  EXPECT_EQ(SetScreenMode(320, 240, 32, 0), 0);
  EXPECT_EQ(ScreenSettings.screenWidth, 640);
  EXPECT_EQ(ScreenSettings.requested320x240, 1);
  GetScreenSizeAndDepth(&w, &h, nullptr);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
}

#if defined(LM_HOST)
// EXPECT_DEATH runs the block in a child process. When every display change is refused, even the
// fallback fails, and the process must end.
TEST_F(ScreenMode, EmergencyModeFailingEndsTheProcess) {
  WindowModeFlag = 0;
  ScreenSettings.softwareRendering = 1;
  SetScreenMode(640, 480, 32, 0);
  StartAsLibrary();
  EXPECT_DEATH(
      {
        SimDevice.refuseAllDisplayChanges = 1;
        SetScreenMode(800, 600, 32, 0);
      },
      "");
}
#endif

}  // namespace
}  // namespace lmtest
