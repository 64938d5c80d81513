// Draw targets and presentation on the simulated device: the front-screen timer, FlipScreen,
// drawable graphics as targets, clearing and reading back.
#include <gtest/gtest.h>

#include "graphics/draw_graphic.h"
#include "graphics/present_link_host.h"
#include "graphics/software_screen.h"
#include "pipe_fixture.h"

using namespace LmLib;
using namespace lmtest;

namespace {

class PipePresent : public SimGraphicsTest {
 protected:
  void SetUp() override {
    HostPresent = HostPresentRecord{};
    HostPresent.WindowActive = 1;
    HostPresent.ScaleX = HostPresent.ScaleY = 1.0;
    SimGraphicsTest::SetUp();
  }
  int Presents() { return SimCountCalls(kCallSwapChainPresent); }
};

TEST_F(PipePresent, FrontScreenTimerPresentsWhileTheTargetIsTheFrontScreen) {
  EXPECT_TRUE(HostPresent.TimerArmed);  // armed by SetDrawTarget(-4)
  ClearCalls();
  FrontScreenTimerTick();
  EXPECT_EQ(Presents(), 1);
  EXPECT_TRUE(HostPresent.TimerArmed);
  HostPresent.WindowActive = 0;  // inactive: no present, the timer lives on
  FrontScreenTimerTick();
  EXPECT_EQ(Presents(), 1);
  EXPECT_TRUE(HostPresent.TimerArmed);
  HostPresent.WindowActive = 1;
  ASSERT_EQ(SetDrawTarget(kBackScreen), 0);
  FrontScreenTimerTick();  // the next tick stops it
  EXPECT_EQ(Presents(), 1);
  EXPECT_FALSE(HostPresent.TimerArmed);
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
  HostPresent.WindowMinimised = 1;
  ClearCalls();
  EXPECT_EQ(FlipScreen(), 0);
  EXPECT_EQ(Presents(), 0);
  HostPresent.WindowMinimised = 0;
  SimDevice.DeviceLost = 1;
  EXPECT_EQ(FlipScreen(), -1);
  SimDevice.DeviceLost = 0;
  HostPresent.DrawingStopped = 1;
  EXPECT_EQ(FlipScreen(), -1);
  HostPresent.DrawingStopped = 0;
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
  EXPECT_FALSE(HostPresent.TimerArmed && ScreenState.drawTarget == kFrontScreen);
  // Deleting the target sends drawing back to the front screen.
  EXPECT_EQ(DeleteGraphic(target), 0);
  EXPECT_EQ(ScreenState.drawTarget, kFrontScreen);
  EXPECT_EQ(DrawState.areaRight, 640);
}

TEST_F(PipePresent, ClearAndLockChecks) {
  GraphicsSettings.BackgroundRed = 0x10;
  GraphicsSettings.BackgroundGreen = 0x20;
  GraphicsSettings.BackgroundBlue = 0x30;
  ClearCalls();
  ASSERT_EQ(ClearDrawTarget(nullptr), 0);
  EXPECT_EQ(SimDevice.LastClearColor & 0xFFFFFF, 0x102030u);
  GraphicsSettings.BackgroundRed = GraphicsSettings.BackgroundGreen = GraphicsSettings.BackgroundBlue = 0;
  BaseImage image;
  IntRect past = {600, 0, 641, 10};
  EXPECT_EQ(LockTargetPixels(&past, &image, -1, 1), -1);
  IntRect ok = {600, 0, 640, 10};
  DeviceCaps.UseBackBufferLock = 0;
  ASSERT_EQ(LockTargetPixels(&ok, &image, -1, 1), 0);
  EXPECT_EQ(image.width, 40);
  EXPECT_EQ(image.height, 10);
  EXPECT_EQ(image.format.bytesPerPixel, 4);
  EXPECT_GE(SimFindCall(kCallGetRenderTargetData), 0);
  EXPECT_EQ(LockTargetPixels(&ok, &image, -1, 1), -1);  // already locked
  EXPECT_EQ(UnlockTargetPixels(), 0);
}

TEST_F(PipePresent, RestoreLostDeviceRebuildsOnlyWhenLost) {
  ClearCalls();
  RestoreLostDevice();
  EXPECT_EQ(SimCountCalls(kCallCreateDevice) + SimCountCalls(kCallCreateDeviceEx), 0);
  SimDevice.DeviceLost = 1;
  RestoreLostDevice();
  SimDevice.DeviceLost = 0;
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
  HostPresent = HostPresentRecord{};
  HostPresent.WindowActive = 1;
  Direct3DActive = 0;
  GraphicsStarted = 1;
  LibraryInitialised = 1;
  GraphicsSettings.ScreenWidth = GraphicsSettings.LogicalWidth = 100;
  GraphicsSettings.ScreenHeight = GraphicsSettings.LogicalHeight = 50;
  GraphicsSettings.ColorBits = 16;
  GraphicsSettings.NoVerticalSyncWait = 1;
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
  EXPECT_EQ(GraphicCheck(part)->softView.pixels, r->softView.pixels + 2 * 2 + r->textureSet->softImage.base->pitch);
  ASSERT_EQ(FlipScreen(), 0);
  EXPECT_EQ(HostPresent.SoftwarePresents, 1);
  EXPECT_EQ(HostPresent.LastSoftwareRowPixels, 104);  // 16-bit rows padded to a multiple of 8
  EXPECT_EQ(HostPresent.LastSoftwareDestWidth, 100);

  TermGraphicTable();
  EndDrawState();
  MemImgRelease(&SoftwareScreens[0]);
  SoftwareDrawTarget = nullptr;
  GraphicsStarted = 0;
  LibraryInitialised = 0;
  GraphicsSettings.NoVerticalSyncWait = 0;
  EXPECT_EQ(AllocCount(), blocks);
}

}  // namespace
