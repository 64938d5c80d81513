// Draw targets and presentation on the simulated device: the front-screen timer, FlipScreen,
// drawable graphics as targets, clearing and reading back.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/draw_graphic.h"
#include "graphics/software_screen.h"
#include "pipe_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/window_answers.h"

using namespace LmLib;
using namespace lmtest;

namespace {

class PipePresent : public SimGraphicsTest {
 protected:
  void SetUp() override {
    HostPresent = HostPresentRecord{};
    HostPresent.windowActive = 1;
    HostPresent.scaleX = HostPresent.scaleY = 1.0;
    SimGraphicsTest::SetUp();
  }
  int Presents() { return SimCountCalls(kCallSwapChainPresent); }
};

TEST_F(PipePresent, FrontScreenTimerPresentsWhileTheTargetIsTheFrontScreen) {
  EXPECT_TRUE(HostPresent.timerArmed);  // armed by SetDrawTarget(-4)
  ClearCalls();
  FrontScreenTimerTick();
  EXPECT_EQ(Presents(), 1);
  EXPECT_TRUE(HostPresent.timerArmed);
  HostPresent.windowActive = 0;  // inactive: no present, the timer lives on
  FrontScreenTimerTick();
  EXPECT_EQ(Presents(), 1);
  EXPECT_TRUE(HostPresent.timerArmed);
  HostPresent.windowActive = 1;
  ASSERT_EQ(SetDrawTarget(kBackScreen), 0);
  FrontScreenTimerTick();  // the next tick stops it
  EXPECT_EQ(Presents(), 1);
  EXPECT_FALSE(HostPresent.timerArmed);
}

TEST_F(PipePresent, FlipPresentsWhatWasDrawnAndSkipsMinimisedWindows) {
  BaseImage image;
  ASSERT_EQ(CreateXrgb32Image(8, 8, &image), 0);
  int g = CreateGraphicFromBaseImage(&image, nullptr);
  ReleaseBaseImage(&image);
  ClearCalls();
  DrawGraphic(0, 0, g, 1);
  ASSERT_EQ(FlipScreen(), 0);
  int draw = SimFindCall(kCallDrawPrimitiveUP);
  ASSERT_GE(draw, 0);
  EXPECT_LT(draw, SimFindCall(kCallSwapChainPresent));
  HostPresent.windowMinimised = 1;
  ClearCalls();
  EXPECT_EQ(FlipScreen(), 0);
  EXPECT_EQ(Presents(), 0);
  HostPresent.windowMinimised = 0;
  SimDevice.deviceLost = 1;
  EXPECT_EQ(FlipScreen(), -1);
  SimDevice.deviceLost = 0;
  DrawingStopped = 1;
  EXPECT_EQ(FlipScreen(), -1);
  DrawingStopped = 0;
}

TEST_F(PipePresent, DrawableGraphicAsTarget) {
  BaseImage image;
  ASSERT_EQ(CreateXrgb32Image(8, 8, &image), 0);
  int plain = CreateGraphicFromBaseImage(&image, nullptr);
  ReleaseBaseImage(&image);
  EXPECT_EQ(SetDrawTarget(plain), -1);  // not made as a draw target
  EXPECT_EQ(SetDrawTarget(12345), -1);
  EXPECT_EQ(ScreenState.drawTarget, kFrontScreen);
  int target = MakeDrawableGraphic(700, 200, 0);
  ASSERT_GE(target, 0);
  TextureSet* set = GraphicCheck(target)->textureSet;
  ASSERT_EQ(set->tileCount, 1);  // the simulated device takes any size for targets
  EXPECT_EQ(set->tiles[0].textureWidth, 700);
  EXPECT_EQ(set->kind, kTextureTarget32);
  ClearCalls();
  ASSERT_EQ(SetDrawTarget(target), 0);
  EXPECT_GE(SimFindCall(kCallSetRenderTarget), 0);
  EXPECT_EQ(DrawState.areaRight, 700);
  EXPECT_EQ(DrawState.areaBottom, 200);
  EXPECT_FALSE(HostPresent.timerArmed && ScreenState.drawTarget == kFrontScreen);
  // Deleting the target sends drawing back to the front screen.
  EXPECT_EQ(DeleteGraphic(target), 0);
  EXPECT_EQ(ScreenState.drawTarget, kFrontScreen);
  EXPECT_EQ(DrawState.areaRight, 640);
}

TEST_F(PipePresent, ClearAndLockChecks) {
  ScreenSettings.backgroundRed = 0x10;
  ScreenSettings.backgroundGreen = 0x20;
  ScreenSettings.backgroundBlue = 0x30;
  ClearCalls();
  ASSERT_EQ(ClearDrawTarget(nullptr), 0);
  EXPECT_EQ(SimDevice.lastClearColor & 0xFFFFFF, 0x102030u);
  ScreenSettings.backgroundRed = ScreenSettings.backgroundGreen = ScreenSettings.backgroundBlue = 0;
  BaseImage image;
  IntRect past = {600, 0, 641, 10};
  EXPECT_EQ(LockTargetPixels(&past, &image, -1, 1), -1);
  IntRect ok = {600, 0, 640, 10};
  DeviceCaps.useBackBufferLock = 0;
  ASSERT_EQ(LockTargetPixels(&ok, &image, -1, 1), 0);
  EXPECT_EQ(image.width, 40);
  EXPECT_EQ(image.height, 10);
  EXPECT_EQ(image.format.bytesPerPixel, 4);
  EXPECT_GE(SimFindCall(kCallGetRenderTargetData), 0);
  EXPECT_EQ(LockTargetPixels(&ok, &image, -1, 1), -1);  // already locked
  EXPECT_EQ(UnlockTargetPixels(), 0);
}

// Where the picture goes: source and destination rectangles of the present for window and
// full-screen modes, scale rates, the 320 x 240 emulation and the full-screen 320 x 240 request.
TEST_F(PipePresent, PresentationGeometry) {
  struct Case {
    const char* what;
    int windowMode, emulate, requested, width, height, logicalWidth, logicalHeight;
    double scale;
    int hasRects;
    DevRect source, dest;
  } cases[] = {
      // clang-format off
      // what                              win emu req  width height lw   lh   scale rects source             dest
      {"window",                           1,  0,  0,   640,  480,   640, 480, 1.0,  1,    {0, 0, 640, 480},  {0, 0, 640, 480}},
      {"window scaled 2x",                 1,  0,  0,   640,  480,   640, 480, 2.0,  1,    {0, 0, 640, 480},  {0, 0, 1280, 960}},
      {"window 800x600 at 1.5",            1,  0,  0,   800,  600,   800, 600, 1.5,  1,    {0, 0, 800, 600},  {0, 0, 1200, 900}},
      {"window emulation",                 1,  1,  0,   640,  480,   320, 240, 2.0,  1,    {0, 0, 320, 240},  {0, 0, 320, 240}},
      {"full screen",                      0,  0,  0,   640,  480,   640, 480, 1.0,  0,    {},                {}},
      {"full screen emulation",            0,  1,  0,   640,  480,   320, 240, 1.0,  1,    {0, 0, 320, 240},  {0, 0, 640, 480}},
      {"full screen 320x240 request",      0,  0,  1,   640,  480,   320, 240, 1.0,  1,    {0, 0, 320, 240},  {0, 0, 640, 480}},
      {"stale emulation flag, 800x600",    0,  1,  0,   800,  600,   800, 600, 1.0,  0,    {},                {}},
      // clang-format on
  };
  for (const Case& c : cases) {
    WindowModeFlag = c.windowMode;
    ScreenSettings.emulate320x240 = c.emulate;
    ScreenSettings.requested320x240 = c.requested;
    ScreenSettings.screenWidth = c.width;
    ScreenSettings.screenHeight = c.height;
    ScreenSettings.logicalWidth = c.logicalWidth;
    ScreenSettings.logicalHeight = c.logicalHeight;
    HostPresent.scaleX = HostPresent.scaleY = c.scale;
    SimDevice.lastPresentHasSource = SimDevice.lastPresentHasDest = -1;
    ASSERT_EQ(PresentScreen(), 0) << c.what;
    EXPECT_EQ(SimDevice.lastPresentHasSource, c.hasRects) << c.what;
    EXPECT_EQ(SimDevice.lastPresentHasDest, c.hasRects) << c.what;
    if (!c.hasRects) continue;
    const DevRect& s = SimDevice.lastPresentSource;
    const DevRect& d = SimDevice.lastPresentDest;
    EXPECT_EQ((std::vector<int>{s.left, s.top, s.right, s.bottom}),
              (std::vector<int>{c.source.left, c.source.top, c.source.right, c.source.bottom}))
        << c.what;
    EXPECT_EQ((std::vector<int>{d.left, d.top, d.right, d.bottom}),
              (std::vector<int>{c.dest.left, c.dest.top, c.dest.right, c.dest.bottom}))
        << c.what;
  }
  WindowModeFlag = 1;
  ScreenSettings.emulate320x240 = ScreenSettings.requested320x240 = 0;
  ScreenSettings.screenWidth = ScreenSettings.logicalWidth = 640;
  ScreenSettings.screenHeight = ScreenSettings.logicalHeight = 480;
}

// Full screen keeps the picture in a sub back buffer that each present copies to the back
// buffer first; reading the screen back reads that buffer.
TEST_F(PipePresent, SubBackBufferCarriesThePicture) {
  WindowModeFlag = 0;
  ClearCalls();
  RefreshFrontScreen();
  ASSERT_NE(DeviceState.subBackBuffer, nullptr);
  int made = SimFindCall(kCallCreateRenderTarget);
  int copy = SimFindCall(kCallStretchRect, made);
  int present = SimFindCall(kCallSwapChainPresent);
  EXPECT_GE(made, 0);
  EXPECT_LT(copy, present);  // copied to the back buffer, then presented
  EXPECT_GE(SimFindCall(kCallStretchRect, copy + 1), 0);
  ClearCalls();
  RefreshFrontScreen();  // made once only
  EXPECT_EQ(SimCountCalls(kCallCreateRenderTarget), 0);
  EXPECT_EQ(SimCountCalls(kCallStretchRect), 1);
  WindowModeFlag = 1;
}

// A read-back still held when the screen is released does not outlive the device: the surface
// is unlocked and the temporary copy released, and the screen comes back whole.
TEST_F(PipePresent, ReleaseScreenLetsGoOfAHeldReadBack) {
  BaseImage image;
  IntRect all = {0, 0, 640, 480};
  DeviceCaps.useBackBufferLock = 0;
  ASSERT_EQ(LockTargetPixels(&all, &image, -1, 1), 0);
  ReleaseScreen();
  EXPECT_EQ(ScreenState.locked, 0);
  EXPECT_EQ(ScreenState.lockSystemSurface, nullptr);
  EXPECT_EQ(SimDevice.liveObjects, 0);
  RestoreScreen();
  EXPECT_TRUE(Direct3DActive);
  ASSERT_EQ(LockTargetPixels(&all, &image, -1, 1), 0);
  EXPECT_EQ(UnlockTargetPixels(), 0);
}

// Failures that must show as failures: a refused viewport logs one line (no blank line after
// it), and an upload into a draw target whose staging texture cannot be locked fails without
// sending that texture's unknown contents on.
TEST_F(PipePresent, FailuresReportThemselvesOnce) {
  StartCapturedLog();
  SimFailCall(kCallSetViewport, 1);
  EXPECT_EQ(SetViewportForced(320, 200), -1);
  EXPECT_EQ(ReadCapturedLog(), "ビューポートのセットに失敗しました ErrorCode 80004005\r\n");

  int target = MakeDrawableGraphic(16, 8, 0);
  ASSERT_GE(target, 0);
  BaseImage image;
  ASSERT_EQ(CreateXrgb32Image(16, 8, &image), 0);
  ClearCalls();
  SimFailCall(kCallTextureLockRect, 1);
  EXPECT_EQ(TransferImage(&image, nullptr, 0, 0, target, 0, 0), -1);
  EXPECT_EQ(SimCountCalls(kCallUpdateSurface), 0);
  ClearCalls();
  EXPECT_EQ(TransferImage(&image, nullptr, 0, 0, target, 0, 0), 0);
  EXPECT_GE(SimFindCall(kCallUpdateSurface), 0);
  ReleaseBaseImage(&image);
  DeleteGraphic(target);
  StopCapturedLog();
}

// A graphic made while a deactivated full-screen program has its device released (an
// asynchronous load finishing then) is a device graphic: the rebuild gives it its textures and
// it draws through the device.
TEST_F(PipePresent, GraphicMadeWhileTheScreenIsReleasedAppearsAfterTheRebuild) {
  ReleaseScreen();
  ASSERT_FALSE(Direct3DActive);
  BaseImage image;
  ASSERT_EQ(CreateXrgb32Image(8, 8, &image), 0);
  int g = CreateGraphicFromBaseImage(&image, nullptr);
  ReleaseBaseImage(&image);
  ASSERT_GE(g, 0);
  TextureSet* set = GraphicCheck(g)->textureSet;
  EXPECT_EQ(set->params.v[kTpDevicePath], 1);
  EXPECT_EQ(set->tiles[0].texture, nullptr);  // nothing to make it on yet
  RestoreScreen();
  ASSERT_TRUE(Direct3DActive);
  set = GraphicCheck(g)->textureSet;
  EXPECT_NE(set->tiles[0].texture, nullptr);
  ClearCalls();
  EXPECT_EQ(DrawGraphic(0, 0, g, 1), 0);
  ASSERT_EQ(FlipScreen(), 0);
  EXPECT_GE(SimFindCall(kCallDrawPrimitiveUP), 0);
  DeleteGraphic(g);
}

TEST_F(PipePresent, RestoreLostDeviceRebuildsOnlyWhenLost) {
  ClearCalls();
  RestoreLostDevice();
  EXPECT_EQ(SimCountCalls(kCallCreateDevice) + SimCountCalls(kCallCreateDeviceEx), 0);
  SimDevice.deviceLost = 1;
  RestoreLostDevice();
  SimDevice.deviceLost = 0;
  EXPECT_EQ(SimCountCalls(kCallCreateDevice) + SimCountCalls(kCallCreateDeviceEx), 1);
  EXPECT_TRUE(Direct3DActive);
  EXPECT_EQ(ScreenState.drawTarget, kFrontScreen);
  EXPECT_EQ(Presents(), 2);  // both buffers start with the background colour
}

}  // namespace

namespace {

// Without the device: graphics live in software images and presentation copies the primary
// software screen to the window.
TEST(PipeSoftware, GraphicsAndPresentWithoutTheDevice) {
  int32_t blocks = AllocCount();
  InstallWindowAnswers();
  HostPresent = HostPresentRecord{};
  HostPresent.windowActive = 1;
  Direct3DActive = 0;
  GraphicsStarted = 1;
  LibraryInitialised = 1;
  ScreenSettings.screenWidth = ScreenSettings.logicalWidth = 100;
  ScreenSettings.screenHeight = ScreenSettings.logicalHeight = 50;
  ScreenSettings.colorBits = 16;
  ScreenSettings.noVerticalSyncWait = 1;
  DefaultGraphicSettings(&GraphicSettings);
  ASSERT_EQ(MemImgCreateScreen(&SoftwareScreens[0], 100, 50, 0), 0);
  ASSERT_EQ(InitGraphicTable(), 0);
  ASSERT_EQ(StartDrawState(), 0);
  ASSERT_EQ(SetDrawTarget(kFrontScreen), 0);
  EXPECT_EQ(SoftwareDrawTarget, &SoftwareScreens[0]);

  BaseImage image;
  ASSERT_EQ(CreateXrgb32Image(8, 4, &image), 0);
  memset(image.pixels, 0xFF, (size_t)image.pitch * 4);
  int g = CreateGraphicFromBaseImage(&image, nullptr);
  ReleaseBaseImage(&image);
  ASSERT_GE(g, 0);
  GraphicRecord* r = GraphicCheck(g);
  EXPECT_EQ(r->textureSet->kind, 27);  // 16-bit without alpha
  ASSERT_TRUE(MemImgIsValid(&r->softView));
  EXPECT_EQ(r->softView.width, 8);
  EXPECT_EQ(*reinterpret_cast<uint16_t*>(r->softView.pixels), 0xFFFF);  // white in R5G6B5
  EXPECT_EQ(DrawGraphic(0, 0, g, 1), 0);
  int part = DeriveGraphicHandle(2, 1, 4, 2, g);
  ASSERT_GE(part, 0);
  EXPECT_EQ(GraphicCheck(part)->softView.pixels,
            r->softView.pixels + 2 * 2 + r->textureSet->softImage.base->pitch);
  // A drawable graphic reads back from its own software image.
  int target = MakeDrawableGraphic(16, 8, 0);
  ASSERT_GE(target, 0);
  IntRect whole = {0, 0, 16, 8};
  BaseImage readBack;
  ASSERT_EQ(LockTargetPixels(&whole, &readBack, target, 1), 0);
  EXPECT_EQ(readBack.pixels, GraphicCheck(target)->softView.pixels);
  EXPECT_EQ(readBack.width, 16);
  EXPECT_EQ(UnlockTargetPixels(), 0);
  DeleteGraphic(target);
  ASSERT_EQ(FlipScreen(), 0);
  EXPECT_EQ(HostPresent.softwarePresents, 1);
  EXPECT_EQ(HostPresent.lastSoftwareRowPixels, 104);  // 16-bit rows padded to a multiple of 8
  EXPECT_EQ(HostPresent.lastSoftwareDestWidth, 100);

  TermGraphicTable();
  EndDrawState();
  MemImgRelease(&SoftwareScreens[0]);
  SoftwareDrawTarget = nullptr;
  GraphicsStarted = 0;
  LibraryInitialised = 0;
  ScreenSettings.noVerticalSyncWait = 0;
  EXPECT_EQ(AllocCount(), blocks);
}

}  // namespace
