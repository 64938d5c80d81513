// Shapes and turned graphics as the library draws them under Wine, read back from the draw
// target and compared pixel by pixel with the rules written out in shape_reference.h: on the
// Direct3D device and on the software screen, on the front and back screens and on a drawable
// graphic; blending and brightness apply to them; SaveScreenPng writes what the target holds.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LmLib.h"
#include "base/lifecycle.h"
#include "graphics/device/device_state.h"
#include "graphics/draw_target.h"
#include "graphics/graphic_record.h"
#include "image/color_format.h"
#include "image/convert_pixels.h"
#include "image/image_load.h"
#include "shape_reference.h"
#include "window/window.h"

using namespace lmtest;

namespace {

constexpr int kWidth = 320, kHeight = 240;
// A cleared pixel reads back as this value; split as 0xRRGGBB it gives SetBackgroundColor red
// 0x10, green 0x20 and blue 0x30.
constexpr int kBackground = 0x102030;

// Opens a 320 x 240, 32-bit window, on the Direct3D device when software is 0 and on the software
// screen otherwise; the check on Direct3DActive fails the test rather than let a device case run
// on the software screen.
void Start(int software) {
  LmLib::WindowModeFlag = 1;
  // Drawing waits while the window is inactive; a window that Xvfb never activates would hang.
  LmLib::RunWhenInactive = 1;
  LmLib::SetSoftwareRendering(software);
  LmLib::SetScreenMode(kWidth, kHeight, 32, 0);
  ASSERT_EQ(LmLib::InitLibrary(), 0);
  ASSERT_EQ(LmLib::Direct3DActive != 0, software == 0) << "the device under Wine";
  LmLib::SetBackgroundColor(kBackground >> 16, kBackground >> 8 & 255, kBackground & 255);
}

// Undoes Start: it ends the library first, then sets the software choice and the flags that Start
// or a run may have raised back to zero, so the next test in the same process begins with them
// cleared.
void Stop() {
  LmLib::EndLibrary();
  LmLib::SetSoftwareRendering(0);
  LmLib::RunWhenInactive = 0;
  LmLib::QuitRequested = 0;
  LmLib::DrawingStopped = 0;
}

// The current draw target read back as 0xRRGGBB values.
std::vector<int> ReadTarget(int w, int h) {
  std::vector<int> out;
  LmLib::IntRect all = {0, 0, w, h};
  LmLib::BaseImage image;
  // A failed lock returns an empty vector, and every caller catches that by asserting the size is
  // w * h.
  if (LmLib::LockTargetPixels(&all, &image, -1, 1) < 0) return out;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      int r, g, b, a;
      LmLib::ReadImagePixel(&image, x, y, &r, &g, &b, &a);
      // The alpha read back is dropped, so targets with and without alpha are compared on colour
      // alone.
      out.push_back(r << 16 | g << 8 | b);
    }
  LmLib::UnlockTargetPixels();
  return out;
}

// SaveScreenPng writes exactly what the target holds: the file read back through the
// library's own PNG reader equals the target read back.
void ExpectPngHoldsTheTarget(const std::string& what, int w, int h) {
  // The target is read before saving, so the file is compared with what SaveScreenPng was given.
  std::vector<int> target = ReadTarget(w, h);
  ASSERT_EQ((int)target.size(), w * h);
  // A file left over from an earlier run is removed first, so only this save can make the load
  // below succeed.
  std::remove("shapes.png");
  ASSERT_EQ(LmLib::SaveScreenPng("shapes.png"), 0) << what;
  LmLib::LoaderSettings loader;
  LmLib::MakeLoaderSettings(&loader);
  LmLib::BaseImage image;
  ASSERT_EQ(
      LmLib::LoadBaseImage(&loader, "shapes.png", nullptr, 0, 0, 0, 0, &image, nullptr, nullptr), 0)
      << what;
  EXPECT_EQ(image.width, w);
  EXPECT_EQ(image.height, h);
  int wrong = 0;
  // The size check in the loop condition keeps the indexing into target within w * h when the
  // loaded picture has other dimensions; the two EXPECTs above already report that case.
  for (int y = 0; y < h && image.width == w && image.height == h; y++)
    for (int x = 0; x < w; x++) {
      int r, g, b, a;
      LmLib::ReadImagePixel(&image, x, y, &r, &g, &b, &a);
      wrong += (r << 16 | g << 8 | b) != target[y * w + x];
    }
  EXPECT_EQ(wrong, 0) << what;
  LmLib::ReleaseBaseImage(&image);
  std::remove("shapes.png");
}

// One case of the shape tests: draw returns the library's result, 0 on success, and rule says for
// each pixel whether the shape covers it.
struct Shape {
  const char* what;
  std::function<int()> draw;  // white on the background
  PixelTest rule;
};

std::vector<Shape> Shapes() {
  // These are static so that the capture-less lambdas below can read the corners.
  static const int tx[3] = {20, 150, 60}, ty[3] = {15, 40, 130};
  static const int sx[3] = {200, 300, 200}, sy[3] = {200, 230, 239};
  // The box outline is drawn with its corners swapped against its rule, so corner order must not
  // matter, and the steep line runs from bottom to top.
  return {
      {"filled box", [] { return LmLib::DrawBox(10, 12, 70, 50, 0xFFFFFF, 1); },
       BoxPixels(10, 12, 70, 50)},
      {"box outline", [] { return LmLib::DrawBox(70, 50, 10, 12, 0xFFFFFF, 0); },
       OutlineOf(BoxPixels(10, 12, 70, 50))},
      {"thin line with halves", [] { return LmLib::DrawLine(5, 100, 61, 128, 0xFFFFFF); },
       ThinLinePixels(5, 100, 61, 128)},
      {"steep line back", [] { return LmLib::DrawLine(150, 230, 130, 20, 0xFFFFFF); },
       ThinLinePixels(150, 230, 130, 20)},
      {"thick level line", [] { return LmLib::DrawLine(20, 200, 300, 200, 0xFFFFFF, 2); },
       ThickLinePixels(20, 200, 300, 200, 2)},
      {"thick slanted line", [] { return LmLib::DrawLine(30, 30, 290, 210, 0xFFFFFF, 5); },
       ThickLinePixels(30, 30, 290, 210, 5)},
      {"filled circle", [] { return LmLib::DrawCircle(160, 120, 37, 0xFFFFFF, 1); },
       DiscPixels(160, 120, 37)},
      {"circle outline", [] { return LmLib::DrawCircle(250, 60, 45, 0xFFFFFF, 0); },
       OutlineOf(DiscPixels(250, 60, 45))},
      {"filled triangle",
       [] { return LmLib::DrawTriangle(tx[0], ty[0], tx[1], ty[1], tx[2], ty[2], 0xFFFFFF, 1); },
       TrianglePixels(tx, ty)},
      {"triangle outline",
       [] { return LmLib::DrawTriangle(tx[0], ty[0], tx[1], ty[1], tx[2], ty[2], 0xFFFFFF, 0); },
       OutlineOf(TrianglePixels(tx, ty))},
      {"triangle off the edge",
       [] {
         // The third corner lies 500 pixels further down, at y 739, far below the 240-row screen,
         // so the fill must be cut at the screen's bottom edge.
         return LmLib::DrawTriangle(sx[0], sy[0], sx[1], sy[1], sx[2], sy[2] + 500, 0xFFFFFF, 1);
       },
       [](int x, int y) {
         // These are local copies because the lambda captures nothing; they equal sx and sy with
         // 500 added to the last y, and only rows above kHeight are kept.
         const int ex[3] = {200, 300, 200}, ey[3] = {200, 230, 739};
         return y < kHeight && TrianglePixels(ex, ey)(x, y);
       }},
      {"pixels",
       [] { return LmLib::DrawPixel(0, 0, 0xFFFFFF) | LmLib::DrawPixel(319, 239, 0xFFFFFF); },
       [](int x, int y) { return (x == 0 && y == 0) || (x == 319 && y == 239); }},
  };
}

// Describes one run of the parameterised test; software chooses the device or the software screen,
// as in Start.
struct Target {
  const char* what;
  int software;
  int target;  // a screen code, or 0 for a drawable graphic
};

// TearDown calls Stop even when an assertion ends the test body early, so the library is ended
// before the next parameter runs.
class ShapesOnTarget : public testing::TestWithParam<Target> {
 protected:
  void TearDown() override { Stop(); }
};

TEST_P(ShapesOnTarget, EachShapeCoversExactlyItsRulesPixels) {
  const Target& t = GetParam();
  Start(t.software);
  int w = kWidth, h = kHeight;
  int target = t.target;
  // A target code of zero means the test makes a 200 x 150 drawable graphic of its own and draws
  // on that instead of on a screen.
  if (!target) {
    w = 200, h = 150;  // a graphic smaller than the screen: shapes cut to it
    target = LmLib::MakeDrawableGraphic(w, h, 1);  // with alpha: saved as RGBA
    ASSERT_GE(target, 0);
  }
  ASSERT_EQ(LmLib::SetDrawTarget(target), 0);
  // Counts the shapes that cover at least one pixel of the target.
  int checked = 0;
  for (const Shape& s : Shapes()) {
    // Each shape is drawn on a freshly cleared target, so earlier shapes cannot leave pixels
    // behind.
    ASSERT_EQ(LmLib::ClearScreen(), 0);
    ASSERT_EQ(s.draw(), 0) << s.what;
    std::vector<int> got = ReadTarget(w, h);
    ASSERT_EQ((int)got.size(), w * h) << s.what;
    int wrong = 0, covered = 0;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        const int want = s.rule(x, y) ? 0xFFFFFF : kBackground;
        covered += want == 0xFFFFFF;
        // Only the first three wrong pixels are reported, so a shifted shape does not flood the
        // log, while wrong still counts them all.
        if (got[y * w + x] != want && wrong++ < 3)
          ADD_FAILURE() << t.what << ", " << s.what << ": pixel " << x << "," << y << " is "
                        << std::hex << got[y * w + x] << ", the rule says " << want;
      }
    EXPECT_EQ(wrong, 0) << t.what << ", " << s.what;
    checked += covered > 0;
  }
  // On the 200 x 150 graphic, the thick level line at y 200, the circle outline centred at x 250
  // with radius 45 and the triangle whose corners start at x 200 all lie outside, which leaves 9
  // of the 12 shapes; the screens reach more of them.
  EXPECT_GE(checked, 9) << "most shapes must reach into the target";
  // The drawing area cuts a shape, and clearing fills only the area.
  ASSERT_EQ(LmLib::SetDrawingArea(0, 0, w, h), 0);
  ASSERT_EQ(LmLib::SetBackgroundColor(0, 0, 0), 0);
  ASSERT_EQ(LmLib::ClearScreen(), 0);
  // The area runs from (40, 30) up to but not including (120, 90), which is how the inArea test
  // below takes it.
  ASSERT_EQ(LmLib::SetDrawingArea(40, 30, 120, 90), 0);
  ASSERT_EQ(LmLib::SetBackgroundColor(kBackground >> 16, kBackground >> 8 & 255, kBackground & 255),
            0);
  ASSERT_EQ(LmLib::ClearScreen(), 0);
  // The circle at (60, 50) with radius 40 spans x 20 to 100 and y 10 to 90, so the area cuts off
  // its left and top.
  ASSERT_EQ(LmLib::DrawCircle(60, 50, 40, 0xFFFFFF, 1), 0);
  std::vector<int> got = ReadTarget(w, h);
  ASSERT_EQ((int)got.size(), w * h);
  PixelTest disc = DiscPixels(60, 50, 40);
  int wrong = 0;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      bool inArea = x >= 40 && x < 120 && y >= 30 && y < 90;
      // Outside the area the pixel keeps the black of the first clear; inside it, the disc is
      // white on the background.
      int want = !inArea ? 0 : disc(x, y) ? 0xFFFFFF : kBackground;
      wrong += got[y * w + x] != want;
    }
  EXPECT_EQ(wrong, 0) << t.what << ": the drawing area";
  // The PNG check runs on this cut picture while the drawing area is still set.
  ExpectPngHoldsTheTarget(t.what, w, h);
}

// The lambda below gives the runs the names DeviceBack, DeviceFront, DeviceGraphic, SoftwareBack
// and SoftwareGraphic; there is no software front-screen case.
INSTANTIATE_TEST_SUITE_P(Targets, ShapesOnTarget,
                         testing::Values(Target{"device, back screen", 0, LmLib::kBackScreen},
                                         Target{"device, front screen", 0, LmLib::kFrontScreen},
                                         Target{"device, drawable graphic", 0, 0},
                                         Target{"software, back screen", 1, LmLib::kBackScreen},
                                         Target{"software, drawable graphic", 1, 0}),
                         [](const testing::TestParamInfo<Target>& info) {
                           std::string name = info.param.software ? "Software" : "Device";
                           return name + (info.param.target == 0                    ? "Graphic"
                                          : info.param.target == LmLib::kBackScreen ? "Back"
                                                                                    : "Front");
                         });

// A fixture for the tests that need the Direct3D device; Stop runs in TearDown, as it does for
// ShapesOnTarget.
class ShapesDevice : public testing::Test {
 protected:
  void SetUp() override { Start(0); }
  void TearDown() override { Stop(); }
};

// Checks each of the three 8-bit channels on its own, so with the default tolerance of 1, 0x808080
// is near 0x817F80 but not near 0x828080; a blend's rounding is allowed, but a wrong channel is
// not.
bool Near(int got, int want, int tolerance = 1) {
  for (int shift : {16, 8, 0})
    if (std::abs((got >> shift & 255) - (want >> shift & 255)) > tolerance) return false;
  return true;
}

// Blend modes and brightness act on shapes as on graphics: one box per case over the
// background, its inside checked against the blend's formula.
TEST_F(ShapesDevice, BlendModesAndBrightnessApplyToShapes) {
  // There is one case per blend mode and parameter, with a brightness for each channel; expect
  // gives one channel of the result from the target channel, the source channel after brightness,
  // and the parameter.
  struct Case {
    int mode, param, red, green, blue, color;
    int (*expect)(int target, int source, int param);
  } cases[] = {
      {0, 0, 255, 255, 255, 0xC08040, [](int, int s, int) { return s; }},
      {0, 0, 255, 128, 0, 0xC08040, [](int, int s, int) { return s; }},
      {1, 128, 255, 255, 255, 0xFFFFFF, [](int d, int s, int p) { return d + (s - d) * p / 255; }},
      {2, 200, 255, 255, 255, 0xC08040,
       [](int d, int s, int p) { return std::min(255, d + s * p / 255); }},
      {3, 255, 255, 255, 255, 0x0C1824,
       [](int d, int s, int p) { return std::max(0, d - s * p / 255); }},
      {4, 255, 255, 255, 255, 0x808080, [](int d, int s, int) { return d * s / 255; }},
  };
  ASSERT_EQ(LmLib::SetDrawTarget(LmLib::kBackScreen), 0);
  for (const Case& c : cases) {
    ASSERT_EQ(LmLib::ClearScreen(), 0);
    LmLib::SetBlendMode(c.mode, c.param);
    LmLib::SetBrightness(c.red, c.green, c.blue);
    ASSERT_EQ(LmLib::DrawBox(10, 10, 30, 30, c.color, 1), 0);
    ASSERT_EQ(LmLib::DrawLine(40, 20, 90, 20, c.color), 0);
    // Mode and brightness are put back straight after drawing, so only this case's box and line
    // are drawn with them.
    LmLib::SetBlendMode(0, 0);
    LmLib::SetBrightness(255, 255, 255);
    std::vector<int> got = ReadTarget(kWidth, kHeight);
    ASSERT_EQ((int)got.size(), kWidth * kHeight);
    const int bright[3] = {c.red, c.green, c.blue};
    int want = 0;
    // In the mode 1 case at 128, red is 16 + (255 - 16) * 128 / 255 = 135, green is 32 + 223 * 128
    // / 255 = 143 and blue is 48 + 207 * 128 / 255 = 151, so want is 0x878F97.
    for (int i = 0; i < 3; i++) {
      int shift = 16 - 8 * i;
      // Brightness scales the colour before the blend; in the second case green becomes 0x80 * 128
      // / 255 = 64 and blue becomes 0x40 * 0 / 255 = 0, so the box should read 0xC04000.
      int source = (c.color >> shift & 255) * bright[i] / 255;
      want |= c.expect(kBackground >> shift & 255, source, c.param) << shift;
    }
    // (20, 20) lies inside the box from (10, 10) to (30, 30), and (60, 20) lies on the line from x
    // 40 to 90.
    EXPECT_TRUE(Near(got[20 * kWidth + 20], want))
        << "mode " << c.mode << ": " << std::hex << got[20 * kWidth + 20] << " want " << want;
    EXPECT_TRUE(Near(got[20 * kWidth + 60], want)) << "mode " << c.mode << " line";
    EXPECT_EQ(got[21 * kWidth + 60], kBackground) << "mode " << c.mode << ": one pixel wide";
  }
}

// A 16 x 8 picture of distinct texels, turned about its centre (160, 120): each pixel shows the
// texel under its centre, found by turning the pixel back. Quarter turns and mirroring are
// exact; at 45 degrees a centre can fall within rounding of a texel's edge, so there either
// neighbour is right.
TEST_F(ShapesDevice, TurnedGraphicsShowTheTexelUnderEachPixel) {
  constexpr int kW = 16, kH = 8;
  // Red is always 0x40, green rises by 12 per column up to 180 and blue is 40 + 24 per row up to
  // 208, so every texel differs from every other and from the background's red 0x10; for example
  // texel(3, 2) is 0x402458.
  auto texel = [](int x, int y) { return 0x400000 | (x * 12) << 8 | (y * 24 + 40); };
  LmLib::BaseImage image;
  ASSERT_EQ(LmLib::CreateXrgb32Image(kW, kH, &image), 0);
  // Rows are image.pitch bytes apart rather than 16 * 4, and each texel is written as opaque.
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++)
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(image.pixels) + y * image.pitch)[x] =
          0xFF000000u | texel(x, y);
  const int g = LmLib::CreateGraphicFromBaseImage(&image, nullptr);
  // The image is released as soon as the graphic exists, before any drawing uses the graphic.
  LmLib::ReleaseBaseImage(&image);
  ASSERT_GE(g, 0);
  ASSERT_EQ(LmLib::SetDrawTarget(LmLib::kBackScreen), 0);
  // This is pi / 2 radians.
  const double quarter = 1.5707963267948966;
  struct Case {
    const char* what;
    double scale, angle;
    int mirrored, brightness;
  } cases[] = {
      {"unturned", 1, 0, 0, 255},
      {"quarter turn", 1, quarter, 0, 255},
      {"45 degrees, scale 2", 2, quarter / 2, 0, 255},
      {"mirrored", 1, 0, 1, 255},
      {"mirrored, three quarters", 3, 3 * quarter, 1, 255},
      {"darkened", 1, quarter, 0, 128},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(LmLib::ClearScreen(), 0);
    LmLib::SetBrightness(c.brightness, c.brightness, c.brightness);
    ASSERT_EQ(LmLib::DrawGraphicRotated(160, 120, (float)c.scale, (float)c.angle, g, 0, c.mirrored),
              0);
    LmLib::SetBrightness(255, 255, 255);
    std::vector<int> got = ReadTarget(kWidth, kHeight);
    ASSERT_EQ((int)got.size(), kWidth * kHeight);
    const double cs = std::cos(c.angle), sn = std::sin(c.angle);
    // The colour under a point of the screen, or the background outside the picture.
    auto under = [&](double px, double py) {
      double dx = px - 160, dy = py - 120;
      // Turns the offset from the centre back by the angle and divides it by the scale, which
      // gives a point in the picture measured from the picture's centre; mirroring flips that
      // point across the vertical axis before the half sizes shift it to texel coordinates.
      double lx = (dx * cs + dy * sn) / c.scale, ly = (-dx * sn + dy * cs) / c.scale;
      if (c.mirrored) lx = -lx;
      // Unturned at scale 1, the centre (152.5, 116.5) of pixel (152, 116) gives lx = -7.5 + 8 =
      // 0.5 and ly = -3.5 + 4 = 0.5, which is texel (0, 0).
      int tx = (int)std::floor(lx + kW / 2.0), ty = (int)std::floor(ly + kH / 2.0);
      if (tx < 0 || tx >= kW || ty < 0 || ty >= kH) return kBackground;
      int v = texel(tx, ty), out = 0;
      // Brightness 128 roughly halves each channel, so red 0x40 becomes 64 * 128 / 255 = 32, which
      // is 0x20.
      for (int shift : {16, 8, 0}) out |= (v >> shift & 255) * c.brightness / 255 << shift;
      return out;
    };
    int wrong = 0, exact = 0, inside = 0;
    for (int y = 0; y < kHeight; y++)
      for (int x = 0; x < kWidth; x++) {
        const int pixel = got[y * kWidth + x], want = under(x + 0.5, y + 0.5);
        // inside counts the pixels whose centre maps into the picture, over the whole screen.
        inside += want != kBackground;
        if (Near(pixel, want)) {
          exact += want != kBackground;
          continue;
        }
        // A pixel that misses at its centre still passes if it matches the colour under any of
        // nine points up to 0.02 away, which covers centres that fall within rounding of a texel's
        // edge.
        bool either = false;
        for (double ex : {-0.02, 0.0, 0.02})
          for (double ey : {-0.02, 0.0, 0.02})
            either = either || Near(pixel, under(x + 0.5 + ex, y + 0.5 + ey));
        if (!either && wrong++ < 3)
          ADD_FAILURE() << c.what << ": pixel " << x << "," << y << " is " << std::hex << pixel
                        << ", want " << want;
      }
    EXPECT_EQ(wrong, 0) << c.what;
    // The picture covers 16 * 8 * scale squared pixels, which is 128 at scale 1, 512 at scale 2
    // and 1152 at scale 3, give or take 5%.
    const double area = kW * kH * c.scale * c.scale;
    EXPECT_NEAR(inside, area, area * 0.05) << c.what;
    EXPECT_GE(exact, inside * 0.95) << c.what << ": most pixels are far from any edge";
  }
  LmLib::DeleteGraphic(g);
}

// Switching the vertical-sync wait remakes the device, and drawing and saving carry on; a file
// SaveScreenPng cannot make is refused and left absent.
TEST_F(ShapesDevice, VerticalSyncSwitchAndAFileThatCannotBeMade) {
  // Both switches must succeed and leave the device active.
  ASSERT_EQ(LmLib::SetWaitVSync(0), 0);
  ASSERT_EQ(LmLib::SetWaitVSync(1), 0);
  ASSERT_TRUE(LmLib::Direct3DActive);
  ASSERT_EQ(LmLib::SetDrawTarget(LmLib::kBackScreen), 0);
  ASSERT_EQ(LmLib::ClearScreen(), 0);
  ASSERT_EQ(LmLib::DrawCircle(100, 100, 60, 0xFF8000, 1), 0);
  ASSERT_EQ(LmLib::DrawTriangle(10, 10, 300, 40, 150, 230, 0x2080FF, 0), 0);
  ASSERT_EQ(LmLib::FlipScreen(), 0);
  std::vector<int> screen = ReadTarget(kWidth, kHeight);
  ASSERT_EQ((int)screen.size(), kWidth * kHeight);
  // (100, 100) is the circle's centre, away from the triangle's outline, and it must keep its
  // colour exactly after FlipScreen.
  EXPECT_EQ(screen[100 * kWidth + 100], 0xFF8000);
  ExpectPngHoldsTheTarget("after the switch", kWidth, kHeight);
  // The path names a folder that does not exist, so the save must return -1 and GetFileAttributesA
  // must then find no file there.
  EXPECT_EQ(LmLib::SaveScreenPng("no such folder\\shapes.png"), -1);
  EXPECT_EQ(GetFileAttributesA("no such folder\\shapes.png"), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
