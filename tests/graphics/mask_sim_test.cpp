// Mask screens without Wine: the rectangles that carry drawing through the open pixels, the
// software screen's pixels, and the working copy's life on the simulated device (made for each
// target, applied before each present, given up and made again with the device).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/mask_screen.h"
#include "graphics/software_screen.h"
#include "pipe_fixture.h"
#include "tests/support/log_capture.h"

using namespace LmLib;
using namespace lmtest;

namespace {

// ---- the open rectangles -------------------------------------------------------------------

constexpr int kScreenW = 64, kScreenH = 48;

// Tests the mask screen with no real device: the rectangles ForEachOpenRect hands out, software
// drawing held to open pixels, and the working copy's life on the simulated device. Rects and
// Collect count, for each target pixel, how many reported rectangles cover it. StampMask builds a
// temporary mask in one of three patterns, stamps it and deletes it, and ClosedAt reads the global
// MaskScreen bits as the reference. Each test records the global state it touches, such as
// ScreenSettings or AllocCount, and ends the mask table, so no blocks carry over between cases.
struct Rects {
  std::vector<int> coverage;  // per target pixel: how many rectangles cover it
  int count = 0;
  int width = 0;
};

// Counts each rectangle and adds one to every pixel with left <= x < right and top <= y < bottom.
// Coverage is indexed with no bound check, so each rectangle must lie inside the target.
void Collect(void* context, int left, int top, int right, int bottom) {
  auto* r = static_cast<Rects*>(context);
  r->count++;
  for (int y = top; y < bottom; y++)
    for (int x = left; x < right; x++) r->coverage[y * r->width + x]++;
}

struct Stamp {
  int x, y, width, height;
  int pattern;  // 0 all set, 1 a ring, 2 a 3-pixel checker
  int mode;     // a MaskMode, or -1 for FillMaskScreen(1) first
};

// A negative mode closes the whole mask screen instead of stamping. Otherwise the bits are packed
// with a pitch equal to the width. The mask is deleted whether SetMaskData or DrawMask succeeded,
// so a failed stamp leaves no handle behind; the first nonzero result is returned.
int StampMask(const Stamp& s) {
  if (s.mode < 0) return FillMaskScreen(1);
  int mask = MakeMask(s.width, s.height);
  if (mask < 0) return -1;
  std::vector<unsigned char> bits;
  for (int y = 0; y < s.height; y++)
    for (int x = 0; x < s.width; x++) {
      // dx and dy are doubled offsets from the centre, so d2 is four times the squared distance.
      // With r the smaller side, the ring keeps r*r/4 <= d2 <= r*r, which is a distance from r/4
      // to r/2. For a 30 x 30 stamp, corner (0,0) gives dx = dy = -29 and d2 = 1682 > 900, so that
      // pixel is clear.
      const int dx = 2 * x - s.width + 1, dy = 2 * y - s.height + 1, d2 = dx * dx + dy * dy;
      const int r = s.width < s.height ? s.width : s.height;
      bits.push_back(s.pattern == 0   ? 1
                     : s.pattern == 1 ? d2 >= r * r / 4 && d2 <= r * r
                                      : (x / 3 + y / 3) % 2);
    }
  int result = SetMaskData(mask, bits.data(), s.width);
  if (result == 0) result = DrawMask(s.x, s.y, mask, s.mode);
  DeleteMask(mask);
  return result;
}

// A pixel is closed only when the bits exist, it lies inside the mask screen and its bit is
// nonzero. Anything beyond the mask screen's width or height counts as open, and the larger-target
// case depends on that.
bool ClosedAt(int x, int y) {
  const MaskScreenRecord& m = MaskScreen;
  return m.bits && x < m.width && y < m.height && m.bits[y * m.width + x];
}

TEST(MaskOpenRects, CoverExactlyTheOpenPixelsOnceInAFewBands) {
  struct Case {
    const char* what;
    Stamp stamps[2];
    int targetW, targetH;
    int maxRects;  // bands keep a plain shape to a few copies; 0: no bound
  };
  const Stamp none = {-10, -10, 1, 1, 0, MaskCover};  // off the mask screen: stamps nothing
  const Case cases[] = {
      {"nothing stamped: one rectangle", {none, none}, kScreenW, kScreenH, 1},
      {"a box inside: above, left, right, below", {{10, 8, 20, 12, 0, MaskCover}, none}, 64, 48, 4},
      {"a box over the top-left corner", {{-5, -5, 20, 12, 0, MaskCover}, none}, 64, 48, 2},
      {"a ring", {{8, 4, 30, 30, 1, MaskCover}, none}, 64, 48, 0},
      {"a checker copied half off the bottom right",
       {{50, 40, 20, 20, 2, MaskCopy}, none},
       64,
       48,
       0},
      {"a ring revealed in a closed screen",
       {{0, 0, 1, 1, 0, -1}, {20, 10, 24, 24, 1, MaskReveal}},
       64,
       48,
       0},
      {"closed everywhere: nothing", {{0, 0, 1, 1, 0, -1}, none}, 64, 48, 0},
      {"a target larger than the mask screen is open beyond it",
       {{40, 30, 30, 30, 0, MaskCover}, none},
       100,
       70,
       5},
      {"a target smaller than the mask screen", {{10, 4, 30, 30, 1, MaskCover}, none}, 20, 10, 0},
  };
  // StartMaskTable runs after ScreenSettings is set to 64 x 48, and the stamp positions in the
  // cases assume that size. The saved copy is restored at the end.
  ScreenSettingsRecord saved = ScreenSettings;
  ScreenSettings.screenWidth = kScreenW;
  ScreenSettings.screenHeight = kScreenH;
  const int32_t blocks = AllocCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts a fresh table and ends it, so stamps from one case never reach the next.
    ASSERT_EQ(StartMaskTable(), 0);
    for (const Stamp& s : c.stamps) ASSERT_EQ(StampMask(s), 0);
    Rects r;
    r.width = c.targetW;
    r.coverage.assign((size_t)c.targetW * c.targetH, 0);
    ForEachOpenRect(c.targetW, c.targetH, Collect, &r);
    int wrong = 0;
    // An open pixel must be covered exactly once and a closed one never, so an overlap counts as
    // wrong just as a gap does.
    for (int y = 0; y < c.targetH; y++)
      for (int x = 0; x < c.targetW; x++)
        wrong += r.coverage[y * c.targetW + x] != (ClosedAt(x, y) ? 0 : 1);
    EXPECT_EQ(wrong, 0);
    // The count is bounded only for plain shapes. A box inside the screen needs 4: the band above,
    // the parts left and right of it, and the band below.
    if (c.maxRects) {
      EXPECT_LE(r.count, c.maxRects);
    }
    EndMaskTable();
  }
  EXPECT_EQ(AllocCount(), blocks);
  ScreenSettings = saved;
}

// ---- the software screen ---------------------------------------------------------------------

// The software path on the host: shapes drawn through a mask reach the open pixels only, on the
// screen and on a drawable graphic, and clearing reaches every pixel.
TEST(MaskSoftware, DrawingReachesOnlyTheOpenPixels) {
  // The block count is taken before anything is made, so the final check shows that screens, the
  // graphic and the tables were all given back.
  const int32_t blocks = AllocCount();
  InstallWindowAnswers();
  HostPresent = HostPresentRecord{};
  HostPresent.windowActive = 1;
  // The library is not started here; these globals are set directly instead. Direct3DActive = 0
  // sends drawing to the 64 x 48 x 32 software screen, which matches the mask screen's size.
  Direct3DActive = 0;
  GraphicsStarted = 1;
  LibraryInitialised = 1;
  ScreenSettings.screenWidth = ScreenSettings.logicalWidth = kScreenW;
  ScreenSettings.screenHeight = ScreenSettings.logicalHeight = kScreenH;
  ScreenSettings.colorBits = 32;
  ScreenSettings.noVerticalSyncWait = 1;
  DefaultGraphicSettings(&GraphicSettings);
  ASSERT_EQ(MemImgCreateScreen(&SoftwareScreens[0], kScreenW, kScreenH, 1), 0);
  ASSERT_EQ(InitGraphicTable(), 0);
  ASSERT_EQ(StartDrawState(), 0);
  ASSERT_EQ(StartMaskTable(), 0);
  ASSERT_EQ(SetDrawTarget(kBackScreen), 0);
  const int graphic = MakeDrawableGraphic(24, 16, 0);
  ASSERT_GE(graphic, 0);

  // Reads 4 bytes through the base's pitch and drops the top byte, so comparisons ignore alpha.
  auto pixel = [](const MEMIMG* image, int x, int y) {
    uint32_t v;
    memcpy(&v, image->pixels + (size_t)y * image->base->pitch + (size_t)x * 4, 4);
    return v & 0xFFFFFF;
  };
  const Stamp ring = {4, 2, 20, 20, 1, MaskCover};
  // The ring stamp at (4,2) fits the graphic's 24-pixel width but runs past its 16 rows, so
  // clipping at the bottom edge is covered as well.
  for (int target : {kBackScreen, graphic}) {
    SCOPED_TRACE(target == kBackScreen ? "the screen" : "a drawable graphic");
    ASSERT_EQ(SetDrawTarget(target), 0);
    const MEMIMG* image = SoftwareDrawTarget;
    // With blend mode 0 the boxes overwrite rather than mix, so each pixel must be exactly one of
    // the two colours.
    ASSERT_EQ(SetBlendMode(0, 0), 0);
    ASSERT_EQ(DrawBox(0, 0, 100, 100, 0x112233, 1), 0);
    // The whole mask screen is opened first, so only the ring closes pixels.
    ASSERT_EQ(FillMaskScreen(0), 0);
    ASSERT_EQ(StampMask(ring), 0);
    ASSERT_EQ(SetUseMaskScreen(1), 0);
    EXPECT_NE(SoftwareDrawTarget, image) << "drawing goes to the working copy";
    ASSERT_EQ(DrawBox(0, 0, 100, 100, 0xA0B0C0, 1), 0);
    ASSERT_EQ(SetUseMaskScreen(0), 0);
    ASSERT_EQ(SoftwareDrawTarget, image);
    int wrong = 0;
    for (int y = 0; y < image->height; y++)
      for (int x = 0; x < image->width; x++)
        wrong += pixel(image, x, y) != (ClosedAt(x, y) ? 0x112233u : 0xA0B0C0u);
    EXPECT_EQ(wrong, 0);
    // Clearing goes past the mask, and the working copy starts again from the cleared target.
    ASSERT_EQ(SetUseMaskScreen(1), 0);
    // Clearing happens with the mask on. The pixel at (0,0), outside the ring stamp and so open,
    // is then drawn through the working copy.
    ASSERT_EQ(ClearDrawTarget(nullptr), 0);
    ASSERT_EQ(DrawPixel(0, 0, 0xFFFFFF), 0);
    ASSERT_EQ(SetUseMaskScreen(0), 0);
    // (14,2) is stamp pixel (10,0): dx = 1, dy = -19, d2 = 362, which lies between 100 and 400, so
    // it is closed. It can match the open, cleared (1,1) only if clearing went past the mask.
    EXPECT_EQ(pixel(image, 14, 2), pixel(image, 1, 1)) << "a closed pixel was cleared";
    EXPECT_EQ(pixel(image, 0, 0), 0xFFFFFFu);
  }
  // Teardown releases the graphic and the tables, then the software screen, then resets the
  // globals set by hand, before the block count is checked.
  DeleteGraphic(graphic);
  EndMaskTable();
  TermGraphicTable();
  EndDrawState();
  MemImgRelease(&SoftwareScreens[0]);
  SoftwareDrawTarget = nullptr;
  GraphicsStarted = 0;
  LibraryInitialised = 0;
  ScreenSettings.noVerticalSyncWait = 0;
  EXPECT_EQ(AllocCount(), blocks);
}

// ---- the simulated device --------------------------------------------------------------------

class MaskDevice : public SimGraphicsTest {
 protected:
  // HostPresent is reset to an active window at scale 1 before the base fixture starts the
  // simulated device. The mask table starts after the device; TearDown ends it before the device
  // goes down.
  void SetUp() override {
    HostPresent = HostPresentRecord{};
    HostPresent.windowActive = 1;
    HostPresent.scaleX = HostPresent.scaleY = 1.0;
    SimGraphicsTest::SetUp();
    ASSERT_EQ(StartMaskTable(), 0);
  }
  void TearDown() override {
    EndMaskTable();
    SimGraphicsTest::TearDown();
  }
};

TEST_F(MaskDevice, TheWorkingCopyIsAppliedBeforeEachPresentThroughTheOpenRectangles) {
  ASSERT_EQ(SetDrawTarget(kBackScreen), 0);
  ASSERT_EQ(StampMask({100, 80, 40, 30, 0, MaskCover}), 0);  // four open rectangles
  ClearCalls();
  ASSERT_EQ(SetUseMaskScreen(1), 0);
  // Turning the mask on makes one render target for the working copy and fills it with one
  // StretchRect from the target.
  EXPECT_EQ(SimCountCalls(kCallCreateRenderTarget), 1);
  EXPECT_EQ(SimCountCalls(kCallStretchRect), 1) << "the copy starts as the target";
  ASSERT_NE(MaskScreen.work, nullptr);
  EXPECT_EQ(MaskScreen.target, DeviceState.backBuffer);
  DevSurfaceDesc desc;
  ASSERT_EQ(DevSurfaceGetDesc(MaskScreen.work, &desc), kDevOk);
  // The working copy takes the back buffer's 640 x 480 size.
  EXPECT_EQ(desc.Width, 640u);
  EXPECT_EQ(desc.Height, 480u);

  ASSERT_EQ(DrawBox(0, 0, 640, 480, 0xFFFFFF, 1), 0);
  ClearCalls();
  ASSERT_EQ(FlipScreen(), 0);
  const int present = SimFindCall(kCallSwapChainPresent);
  ASSERT_GE(present, 0);
  int copies = 0;
  // Walks StretchRect calls from the start of the call log and stops at the first one at or after
  // the present, so copies made later are not counted.
  for (int i = SimFindCall(kCallStretchRect); i >= 0 && i < present;
       i = SimFindCall(kCallStretchRect, i + 1))
    copies++;
  EXPECT_EQ(copies, 4 + 1) << "the open rectangles, then the copy refreshed";
  EXPECT_LT(SimFindCall(kCallDrawPrimitiveUP), SimFindCall(kCallStretchRect))
      << "the drawing is flushed before it is carried over";

  // A target of another size gets a working copy of its own size; the screen's comes back.
  const int graphic = MakeDrawableGraphic(32, 16, 0);
  ASSERT_GE(graphic, 0);
  ClearCalls();
  // With the mask still on, changing the target makes a new working copy sized to the 32 x 16
  // graphic.
  ASSERT_EQ(SetDrawTarget(graphic), 0);
  ASSERT_EQ(DevSurfaceGetDesc(MaskScreen.work, &desc), kDevOk);
  EXPECT_EQ(desc.Width, 32u);
  EXPECT_EQ(SimCountCalls(kCallCreateRenderTarget), 1);
  ASSERT_EQ(SetDrawTarget(kBackScreen), 0);
  // Switching back to the screen before turning the mask off checks that redirection then ends.
  ASSERT_EQ(SetUseMaskScreen(0), 0);
  EXPECT_EQ(MaskScreen.redirected, 0);
  DeleteGraphic(graphic);
}

TEST_F(MaskDevice, ALostDeviceTakesTheWorkingCopyAndTheRebuildMakesItAgain) {
  ASSERT_EQ(SetDrawTarget(kBackScreen), 0);
  ASSERT_EQ(SetUseMaskScreen(1), 0);
  // deviceLost is raised only around RestoreLostDevice so the rebuild itself succeeds. Afterwards
  // the mask must still be in use and redirected to a copy of the new back buffer.
  SimDevice.deviceLost = 1;
  RestoreLostDevice();
  SimDevice.deviceLost = 0;
  ASSERT_TRUE(Direct3DActive);
  EXPECT_EQ(MaskScreen.inUse, 1);
  EXPECT_EQ(MaskScreen.redirected, 1);
  ASSERT_NE(MaskScreen.work, nullptr);
  EXPECT_EQ(MaskScreen.target, DeviceState.backBuffer);
  // A released full-screen device likewise.
  ReleaseScreen();
  EXPECT_EQ(MaskScreen.work, nullptr);
  EXPECT_EQ(SimDevice.liveObjects, 0);
  RestoreScreen();
  EXPECT_NE(MaskScreen.work, nullptr);
  ASSERT_EQ(SetUseMaskScreen(0), 0);
}

TEST_F(MaskDevice, AWorkingCopyThatCannotBeMadeLeavesDrawingUnmaskedAndSaysSo) {
  StartCapturedLog();
  // With render-target creation set to fail, SetUseMaskScreen returns -1, logs the failure and
  // leaves the mask neither in use nor redirected.
  SimFailCall(kCallCreateRenderTarget, 1);
  EXPECT_EQ(SetUseMaskScreen(1), -1);
  EXPECT_NE(ReadCapturedLog().find("マスク用描画可能サーフェスの作成に失敗しました"),
            std::string::npos);
  StopCapturedLog();
  EXPECT_EQ(MaskScreen.inUse, 0);
  EXPECT_EQ(MaskScreen.redirected, 0);
  // The next attempt succeeds, so the failure does not stick to the mask screen.
  EXPECT_EQ(SetUseMaskScreen(1), 0);
  EXPECT_EQ(SetUseMaskScreen(0), 0);
}

}  // namespace
