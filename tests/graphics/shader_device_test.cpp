// The shaders on the real Direct3D 9 device under Wine: the start-up uses them and passes the
// filter self-test, 2D drawing through the base shaders gives the fixed-function pixels, every
// filter and blend mode matches its software path and hand-computed pixels within 1 per channel.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "LmLib.h"
#include "file/stream.h"
#include "graphics/device/device_ops.h"
#include "graphics/device/device_sim.h"
#include "graphics/device_formats.h"
#include "graphics/device_start.h"
#include "graphics/draw_target.h"
#include "graphics/graphic_record.h"
#include "graphics/graphics_settings.h"
#include "graphics/screen_mode.h"
#include "graphics/shaders/filters.h"
#include "graphics/shaders/shader_draw.h"
#include "graphics/shaders/shader_hooks.h"
#include "graphics/shaders/shader_objects.h"
#include "base/lifecycle.h"
#include "image/base_image.h"
#include "tests/support/log_capture.h"
#include "window/window.h"

using namespace LmLib;

namespace {

// RGBA pixels, row by row.
struct Picture {
  // Width and height are in pixels. argb holds exactly width * height entries with no row padding,
  // so at() finds (x, y) at index y * width + x.
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
  // There is no bounds check, so x must lie in 0..width-1 and y in 0..height-1.
  uint32_t at(int x, int y) const { return argb[(size_t)y * width + x]; }
};

// The channel is picked by shifting 8 bits per step and masking one byte. For example,
// Channel(0x80FF4020, 2) shifts by 16 and gives 0xFF = 255, and channel 3 of the same value gives
// 0x80 = 128.
int Channel(uint32_t p, int c) { return (int)((p >> (8 * c)) & 255); }  // 0 blue ... 3 alpha

// Each test gets its own window and its own InitializeGraphics, which TearDown ends with
// TerminateGraphics. Tests that switch DeviceCaps.shadersInUse or InPlaceFilterOk set them back to
// 1 before they finish.
class ShaderDevice : public ::testing::Test {
 protected:
  // The log capture starts once for the whole suite. Each test then looks only at the text written
  // after its own mark_.
  static void SetUpTestSuite() { lmtest::StartCapturedLog(); }
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "LmShaderDeviceTest";
    // In every test after the first, the class already exists and RegisterClassA fails. The result
    // is not checked, so CreateWindowA keeps using the class that was registered first.
    RegisterClassA(&wc);
    window_ = CreateWindowA("LmShaderDeviceTest", "shaders", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                            660, 520, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window_, nullptr);
    // These library globals are set before InitializeGraphics, so start-up runs with this window
    // as the active main window in window mode.
    WindowState.mainWindow = window_;
    InstallWindowHooks();
    WindowState.windowActive = 1;
    WindowModeFlag = 1;
    UseArchives = 0;
    SetStreamFunctions(nullptr);
    // This is called before the screen mode and the hooks are set. After start-up the tests
    // require Direct3DActive.
    UseRealDevice();
    SetScreenMode(640, 480, 32, 60);
    InstallDrawingHooks();
    InstallShaderHooks();
    // mark_ is taken after the hooks are installed and just before InitializeGraphics, so StartLog
    // returns what start-up wrote.
    mark_ = lmtest::ReadCapturedLog().size();
    // InitializeGraphics returns 0 on success. An ASSERT that fails here stops the test before its
    // body runs.
    ASSERT_EQ(InitializeGraphics(), 0);
    ASSERT_TRUE(Direct3DActive);
    // This is set only after start-up succeeded. TearDown clears it again before
    // TerminateGraphics.
    LibraryInitialised = 1;
    ASSERT_EQ(SetDrawTarget(kBackScreen), 0);
  }
  void TearDown() override {
    LibraryInitialised = 0;
    TerminateGraphics();
    DestroyWindow(window_);
  }
  // Returns everything logged since just before InitializeGraphics, including anything the test
  // body has added by the time it is called.
  std::string StartLog() { return lmtest::ReadCapturedLog().substr(mark_); }

  // A graphic from a picture (through a base image). Without alpha the graphic is colour-keyed:
  // its transparent colour (black) is cut by the alpha test.
  int MakeGraphic(const Picture& p, bool withAlpha = true) {
    BaseImage image;
    // An ARGB image keeps per-pixel alpha; an XRGB image makes the colour-keyed graphic. If the
    // image cannot be made, the method returns -1, which the tests reject with ASSERT_GE(g, 0).
    if ((withAlpha ? CreateArgb32Image(p.width, p.height, &image)
                   : CreateXrgb32Image(p.width, p.height, &image)) != 0)
      return -1;
    // Each row starts at y * pitch bytes, because the pitch can be wider than width * 4. The row
    // is then indexed as 32-bit pixels.
    for (int y = 0; y < p.height; y++)
      for (int x = 0; x < p.width; x++)
        reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(image.pixels) +
                                    (size_t)y * image.pitch)[x] = p.at(x, y);
    int g = CreateGraphicFromBaseImage(&image, nullptr);
    // The base image is released whether or not the graphic was created. g is returned unchanged,
    // so a negative result reaches the caller's check.
    ReleaseBaseImage(&image);
    return g;
  }
  // The pixels of a drawable graphic (or the back screen), as ARGB with alpha forced to 255
  // unless keepAlpha.
  Picture Read(int target, int width, int height, bool keepAlpha = false) {
    Picture p;
    IntRect rect = {0, 0, width, height};
    BaseImage locked;
    // The lock covers the rectangle from (0, 0). The rows are read through locked.pitch, just as
    // MakeGraphic writes them.
    EXPECT_EQ(LockTargetPixels(&rect, &locked, target, 1), 0);
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++)
        p.argb.push_back((keepAlpha ? 0u : 0xFF000000u) |
                         reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(locked.pixels) +
                                                     (size_t)y * locked.pitch)[x]);
    // The pixels are copied into p before the unlock, so the returned Picture does not depend on
    // the lock.
    UnlockTargetPixels();
    return p;
  }

  HWND window_ = nullptr;
  size_t mark_ = 0;
};

// A picture with gradients, edges and noise, opaque.
Picture TestPicture(int w, int h) {
  Picture p;
  p.width = w;
  p.height = h;
  // A fixed seed makes the noise channel identical on every run and in every test that calls
  // TestPicture.
  uint32_t seed = 12345;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // This linear congruential step advances the seed once per pixel. Blue takes bits 16..23 of
      // the new seed.
      seed = seed * 1103515245u + 12345u;
      // Red ramps 0..255 across the picture and green ramps down it. w and h must be at least 2,
      // or the division is by zero. With w = 64, x = 32 gives 32 * 255 / 63 = 129.
      int r = (x * 255) / (w - 1), g = (y * 255) / (h - 1), b = (seed >> 16) & 255;
      // Red is reversed in alternating 8 x 8 squares, which gives hard edges. For example, (8, 0)
      // has square sum 1, so r becomes 255 - r.
      if ((x / 8 + y / 8) % 2) r = 255 - r;
      p.argb.push_back(0xFF000000u | (r << 16) | (g << 8) | b);
    }
  return p;
}

// c[0] goes to blue, c[1] to green and c[2] to red. Each value is rounded half up, clamped to
// 0..255, and alpha is opaque. For example, {49.5, -3, 300} gives 50, 0 and 255, which is
// 0xFFFF0032.
uint32_t Pack(const double c[3]) {
  uint32_t out = 0xFF000000u;
  for (int i = 0; i < 3; i++) {
    int v = (int)std::floor(c[i] + 0.5);
    out |= (uint32_t)(v < 0 ? 0 : v > 255 ? 255 : v) << (8 * i);
  }
  return out;
}

Picture Invert(const Picture& s) {
  Picture o = s;
  // The XOR flips the three colour bytes and keeps alpha. For example, 0x80C86432 becomes
  // 0x80379BCD.
  for (auto& p : o.argb) p ^= 0x00FFFFFFu;
  return o;
}

Picture Mono(const Picture& s) {
  Picture o = s;
  for (auto& p : o.argb) {
    // These are the BT.601 luma weights. The source pixel (200, 100, 50) gives 59.8 + 58.7 + 5.7 =
    // 124.2, which rounds to 124 and is the hand value of the mono case.
    double y = 0.299 * Channel(p, 2) + 0.587 * Channel(p, 1) + 0.114 * Channel(p, 0);
    double c[3] = {y, y, y};
    p = Pack(c);
  }
  return o;
}

Picture DownScale(const Picture& s) {
  Picture o;
  // Integer halving drops an odd last column or row, so a 5 x 3 picture gives 2 x 1.
  o.width = s.width / 2;
  o.height = s.height / 2;
  for (int y = 0; y < o.height; y++)
    for (int x = 0; x < o.width; x++) {
      double c[3];
      // Each output channel is the plain mean of one 2 x 2 block. For example, 10, 20, 30 and 41
      // average to 25.25, which packs as 25. Alpha comes out 255.
      for (int k = 0; k < 3; k++)
        c[k] = (Channel(s.at(2 * x, 2 * y), k) + Channel(s.at(2 * x + 1, 2 * y), k) +
                Channel(s.at(2 * x, 2 * y + 1), k) + Channel(s.at(2 * x + 1, 2 * y + 1), k)) /
               4.0;
      o.argb.push_back(Pack(c));
    }
  return o;
}

// One pass of the Gaussian over 2 radius + 1 taps along x or y with edge pixels repeated,
// rounded to 8 bits; alpha is blurred too.
Picture GaussPass(const Picture& s, const float* w, bool vertical, int radius = 7) {
  Picture o = s;
  for (int y = 0; y < s.height; y++)
    for (int x = 0; x < s.width; x++) {
      double c[4] = {0, 0, 0, 0};
      // w is indexed by |k|, so it must hold radius + 1 weights. The kernel is symmetric about the
      // centre tap.
      for (int k = -radius; k <= radius; k++) {
        // Clamping repeats the edge pixel. At x = 0 with radius 7, the taps k = -7..0 all read
        // column 0.
        int sx = vertical ? x : std::clamp(x + k, 0, s.width - 1);
        int sy = vertical ? std::clamp(y + k, 0, s.height - 1) : y;
        for (int ch = 0; ch < 4; ch++) c[ch] += w[std::abs(k)] * Channel(s.at(sx, sy), ch);
      }
      // Alpha is rounded separately because Pack always writes 255 into the top byte, which the
      // next line masks off.
      int alpha = (int)std::floor(c[3] + 0.5);
      o.argb[(size_t)y * s.width + x] =
          (Pack(c) & 0x00FFFFFFu) | (uint32_t)std::clamp(alpha, 0, 255) << 24;
    }
  return o;
}

// Largest difference of any channel (alpha too when withAlpha).
int Difference(const Picture& a, const Picture& b, bool withAlpha = false) {
  // Both pictures must be at least as large as a, because only a's size is walked.
  int worst = 0;
  for (int y = 0; y < a.height; y++)
    for (int x = 0; x < a.width; x++)
      for (int c = 0; c < (withAlpha ? 4 : 3); c++)
        worst = std::max(worst, std::abs(Channel(a.at(x, y), c) - Channel(b.at(x, y), c)));
  return worst;
}

TEST_F(ShaderDevice, StartUpUsesShadersAndPassesTheSelfTest) {
  std::string log = StartLog();
  // The first Japanese line must appear in the start-up log and the second must not. The
  // simulated-device test expects the second line after a damaged shader image.
  EXPECT_NE(log.find("プログラマブルシェーダーを使用します"), std::string::npos);
  EXPECT_EQ(log.find("プログラマブルシェーダーを使用しません"), std::string::npos);
  EXPECT_EQ(DeviceCaps.shadersInUse, 1);
  // RunFilterSelfTest's result, as the simulated-device tests use it, is what start-up must have
  // left at 1.
  EXPECT_EQ(InPlaceFilterOk, 1);
  // CreateMaxBrightnessTable fills this texture in the simulated-device tests. It must exist after
  // start-up on the real device.
  EXPECT_NE(DeviceState.colorVolumeTexture, nullptr);
}

TEST_F(ShaderDevice, FiltersMatchTheirSoftwareReferences) {
  ASSERT_EQ(DeviceCaps.shadersInUse, 1);
  const Picture source = TestPicture(64, 48);  // a texture larger than the picture
  int g = MakeGraphic(source);
  ASSERT_GE(g, 0);
  // The destination has the source's size. Every case overwrites it, and only the expected size is
  // read back.
  int out = MakeDrawableGraphic(64, 48, 0);
  ASSERT_GE(out, 0);
  float weights[8];
  // GaussWeights(150, ...) fills the 8 weights that GaussPass needs for its default radius of 7,
  // that is, 15 taps.
  GaussWeights(150, weights);
  struct Case {
    const char* name;
    // p1 is the down-scale factor or the Gauss tap count; p2 is the Gauss strength.
    int filter, p1, p2;
    Picture expected;
  } cases[] = {
      {"invert", kGraphicFilterInvert, 0, 0, Invert(source)},
      {"mono", kGraphicFilterMono, 0, 0, Mono(source)},
      {"down-scale", kGraphicFilterDownScale, 2, 0, DownScale(source)},
      {"gauss", kGraphicFilterGauss, 8, 150,
       GaussPass(GaussPass(source, weights, false), weights, true)},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(GraphicFilterBlt(g, out, c.filter, c.p1, c.p2), 0) << c.name;
    // Only the expected size is compared. The factor-2 down-scale reads 32 x 24 of the 64 x 48
    // destination.
    Picture got = Read(out, c.expected.width, c.expected.height);
    // The limit of 1 allows for rounding on either side. Alpha is not compared, because Read
    // without keepAlpha forces it to 255.
    EXPECT_LE(Difference(got, c.expected), 1) << c.name;
  }
  DeleteGraphic(out);
  DeleteGraphic(g);
}

// The arguments are in red, green, blue order, with alpha last and opaque by default. For example,
// Argb(200, 100, 50) is 0xFFC86432.
uint32_t Argb(int r, int g, int b, int a = 255) {
  return (uint32_t)a << 24 | (uint32_t)r << 16 | (uint32_t)g << 8 | (uint32_t)b;
}

// 16 x 16: a first row of known colours, below it x * 16, y * 16, (x + y) * 8, opaque.
Picture KnownPicture() {
  // Index 2 is blue with alpha 128 and index 7 has alpha 64. Many hand values below use these two
  // pixels and the (200, 100, 50) at index 6.
  static const uint32_t kRow[8] = {Argb(255, 0, 0),     Argb(0, 255, 0),     Argb(0, 0, 255, 128),
                                   Argb(128, 128, 128), Argb(0, 0, 0),       Argb(255, 255, 255),
                                   Argb(200, 100, 50),  Argb(30, 60, 90, 64)};
  Picture p;
  p.width = p.height = 16;
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++)
      p.argb.push_back(y == 0 && x < 8 ? kRow[x] : Argb(x * 16, y * 16, (x + y) * 8));
  return p;
}

// The layer of the blends: (64, 128, 192) everywhere but (100, 200, 50) at (6, 0), half-opaque
// red at (7, 0) and a transparent white at (2, 0).
Picture LayerPicture() {
  Picture p;
  p.width = p.height = 16;
  // An index is y * 16 + x, so argb[6], argb[7] and argb[2] are the pixels (6, 0), (7, 0) and (2,
  // 0).
  p.argb.assign(256, Argb(64, 128, 192));
  p.argb[6] = Argb(100, 200, 50);
  p.argb[7] = Argb(255, 0, 0, 128);
  p.argb[2] = Argb(255, 255, 255, 0);
  return p;
}

struct Expected {
  int x, y;
  uint32_t argb;
};

// Every channel within 1 of the expectation.
bool Near(uint32_t got, uint32_t want) {
  // All four channels are checked here, including alpha, unlike Difference without withAlpha.
  for (int c = 0; c < 4; c++)
    if (std::abs(Channel(got, c) - Channel(want, c)) > 1) return false;
  return true;
}

std::string Hex(uint32_t v) {
  char text[16];
  // Prints eight upper-case hex digits, for example FFC86432, in the failure messages.
  snprintf(text, sizeof(text), "%08X", v);
  return text;
}

// Each filter and blend mode runs through its shader and, with shaders switched off, through
// its software path: both agree within 1 everywhere and meet the hand-computed pixels.
TEST_F(ShaderDevice, EveryFilterAndBlendMatchesItsSoftwarePathAndHandValues) {
  // With shaders off from the start, both runs below would take the software path and the
  // cross-check would prove nothing.
  ASSERT_EQ(DeviceCaps.shadersInUse, 1);
  // The source pixel (6, 0) is (200, 100, 50) with mono value 124. Invert gives (55, 155, 205).
  // Two colours at threshold 128 gives black, clip darker cuts it, and the grey (3, 0) at 128
  // stays.
  const Picture source = KnownPicture();
  int g = MakeGraphic(source);
  // The layer pixel (6, 0) is (100, 200, 50). Normal at ratio 128 gives 200 + (100 - 200) * 128 /
  // 255 = 149.8, which is 150. Add gives 255, 255 and 100. Multiple gives 200 * 100 / 255 = 78.4,
  // so 78, and 50 * 50 / 255 = 9.8, so 10.
  int layer = MakeGraphic(LayerPicture());
  Picture ramp;
  ramp.width = 4, ramp.height = 1;
  ramp.argb = {Argb(255, 0, 0), Argb(0, 255, 0), Argb(0, 0, 255), Argb(255, 255, 0)};
  // The gradient-map cases take this four-pixel ramp's handle as p[0]. Black maps to red, the mono
  // value 124 to green and white to yellow. The reversed map reads the ramp from the other end.
  int gradient = MakeGraphic(ramp);
  ASSERT_GE(g, 0);
  ASSERT_GE(layer, 0);
  ASSERT_GE(gradient, 0);
  float weights[32];
  GaussWeightsN(150, 15, weights);
  // GaussWeightsN(150, 15, ...) gives 16 weights for 31 taps. This is the software reference for
  // the 16-tap case, sampled at three pixels.
  const Picture gauss16 = GaussPass(GaussPass(source, weights, false, 15), weights, true, 15);
  // The level values fit a gamma of p[2] / 100. In {50, 200, 200, 0, 255}, 100 maps to (100 - 50)
  // / 150 = 0.333, then 0.333^(1/2) = 0.577 and 0.577 * 255 = 147. Output range 255..55 with gamma
  // 1 maps 200 to 255 - 200 * 200 / 255 = 98.
  struct Case {
    const char* name;
    // For a blend, p[0] is the ratio, 0..255, and the refusal test rejects 256.
    int blendMode;  // -1: a filter
    // To HSB at (6, 0) gives a hue of 60 * (100 - 50) / 150 = 20 degrees, and 20 / 360 * 255 = 14.
    // Saturation is 150 / 200 * 255 = 191 and brightness is 200. Green at (1, 0) has a hue of 120
    // degrees, which is 85.
    int filter, p[5];
    // The mix values fit indices 0..3 picking red, green, blue and alpha, with 4 giving 0 and 5
    // giving 255. So {0, 3, 4, 5} turns (30, 60, 90, 64) into (30, 64, 0, 255).
    std::vector<Expected> pixels;
    // Zero means 16, and only the down-scales set a size. Premultiplied alpha scales (30, 60, 90)
    // at alpha 64 by 64 / 255, giving (8, 15, 23). Normal alpha over (255, 0, 0, 128) gives alpha
    // 128 + 64 * 127 / 255 = 160 and red (255 * 128 + 30 * 31.9) / 160 = 210.
    int width, height;
  } cases[] = {
      {"invert",
       -1,
       kGraphicFilterInvert,
       {},
       {{6, 0, Argb(55, 155, 205)}, {2, 0, Argb(255, 255, 0, 128)}}},
      {"mono", -1, kGraphicFilterMono, {}, {{6, 0, Argb(124, 124, 124)}}},
      {"down-scale 2", -1, kGraphicFilterDownScale, {2}, {{1, 1, Argb(40, 40, 40)}}, 8, 8},
      {"down-scale 4", -1, kGraphicFilterDownScale, {4}, {{1, 1, Argb(88, 88, 88)}}, 4, 4},
      {"down-scale 8", -1, kGraphicFilterDownScale, {8}, {{1, 1, Argb(184, 184, 184)}}, 2, 2},
      {"gauss 8, no strength", -1, kGraphicFilterGauss, {8, 0}, {{6, 0, Argb(200, 100, 50)}}},
      {"gauss 16",
       -1,
       kGraphicFilterGauss,
       {16, 150},
       {{6, 0, gauss16.at(6, 0)}, {9, 9, gauss16.at(9, 9)}, {15, 3, gauss16.at(15, 3)}}},
      {"gauss 32, no strength", -1, kGraphicFilterGauss, {32, 0}, {{7, 0, Argb(30, 60, 90, 64)}}},
      {"level",
       -1,
       kGraphicFilterLevel,
       {50, 200, 200, 0, 255},
       {{6, 0, Argb(255, 147, 0)}, {2, 0, Argb(0, 0, 255, 128)}}},
      {"level, output range",
       -1,
       kGraphicFilterLevel,
       {0, 255, 100, 255, 55},
       {{6, 0, Argb(98, 177, 216)}}},
      {"two colours",
       -1,
       kGraphicFilterTwoColor,
       {128, 0x000000, 0xFFFFFF},
       {{3, 0, Argb(255, 255, 255)}, {6, 0, Argb(0, 0, 0)}, {2, 0, Argb(0, 0, 0, 128)}}},
      {"gradient map",
       -1,
       kGraphicFilterGradientMap,
       {gradient},
       {{6, 0, Argb(0, 255, 0)}, {5, 0, Argb(255, 255, 0)}, {4, 0, Argb(255, 0, 0)}}},
      {"gradient map reversed",
       -1,
       kGraphicFilterGradientMapRev,
       {gradient},
       {{6, 0, Argb(0, 0, 255)}, {5, 0, Argb(255, 0, 0)}, {4, 0, Argb(255, 255, 0)}}},
      {"hue turned",
       -1,
       kGraphicFilterHsb,
       {0, 120, 0, 0},
       {{0, 0, Argb(0, 255, 0)}, {6, 0, Argb(50, 200, 100)}}},
      {"hue locked", -1, kGraphicFilterHsb, {1, 240, 0, 0}, {{6, 0, Argb(50, 50, 200)}}},
      {"saturation off", -1, kGraphicFilterHsb, {0, 0, -255, 0}, {{6, 0, Argb(200, 200, 200)}}},
      {"brightness down", -1, kGraphicFilterHsb, {0, 0, 0, -100}, {{6, 0, Argb(100, 50, 25)}}},
      {"to HSB",
       -1,
       kGraphicFilterHsb,
       {2},
       {{6, 0, Argb(14, 191, 200)}, {1, 0, Argb(85, 255, 255)}}},
      {"clip brighter",
       -1,
       kGraphicFilterBrightClip,
       {0, 128, 0},
       {{5, 0, Argb(255, 255, 255, 0)}, {3, 0, Argb(128, 128, 128)}}},
      {"clip darker",
       -1,
       kGraphicFilterBrightClip,
       {1, 128, 0},
       {{6, 0, Argb(200, 100, 50, 0)}, {3, 0, Argb(128, 128, 128)}}},
      {"fill brighter",
       -1,
       kGraphicFilterBrightClip,
       {0, 128, 1, 0x0000FF},
       {{5, 0, Argb(0, 0, 255)}, {6, 0, Argb(200, 100, 50)}}},
      {"fill darker",
       -1,
       kGraphicFilterBrightClip,
       {1, 128, 1, 0x0000FF},
       {{6, 0, Argb(0, 0, 255)}, {3, 0, Argb(128, 128, 128)}}},
      {"premultiplied alpha",
       -1,
       kGraphicFilterPremultipliedAlpha,
       {},
       {{2, 0, Argb(0, 0, 128, 128)}, {7, 0, Argb(8, 15, 23, 64)}}},
      {"mix: red and blue swapped",
       -1,
       kGraphicFilterRgbaMix,
       {2, 1, 0, 3},
       {{6, 0, Argb(50, 100, 200)}, {7, 0, Argb(90, 60, 30, 64)}}},
      {"mix: alpha into green, opaque",
       -1,
       kGraphicFilterRgbaMix,
       {0, 3, 4, 5},
       {{7, 0, Argb(30, 64, 0)}, {2, 0, Argb(0, 128, 0)}}},
      {"blend normal",
       kGraphicBlendNormal,
       0,
       {255},
       {{6, 0, Argb(100, 200, 50)}, {2, 0, Argb(0, 0, 255, 128)}}},
      {"blend normal, ratio 128", kGraphicBlendNormal, 0, {128}, {{6, 0, Argb(150, 150, 50)}}},
      {"blend normal alpha",
       kGraphicBlendNormalAlphaCh,
       0,
       {255},
       {{7, 0, Argb(210, 12, 18, 160)}, {6, 0, Argb(100, 200, 50)}}},
      {"blend add", kGraphicBlendAdd, 0, {255}, {{6, 0, Argb(255, 255, 100)}}},
      {"blend add alpha", kGraphicBlendAddAlphaCh, 0, {255}, {{7, 0, Argb(158, 60, 90, 192)}}},
      {"blend multiple", kGraphicBlendMultiple, 0, {255}, {{6, 0, Argb(78, 78, 10)}}},
      {"blend alpha only", kGraphicBlendMultipleAOnly, 0, {255}, {{7, 0, Argb(30, 60, 90, 32)}}},
      {"blend difference", kGraphicBlendDifference, 0, {255}, {{6, 0, Argb(100, 100, 0)}}},
      {"blend darken", kGraphicBlendDarken, 0, {255}, {{6, 0, Argb(100, 100, 50)}}},
      {"blend lighten", kGraphicBlendLighten, 0, {255}, {{6, 0, Argb(200, 200, 50)}}},
      {"blend screen", kGraphicBlendScreen, 0, {255}, {{6, 0, Argb(222, 222, 90)}}},
      {"blend overlay", kGraphicBlendOverlay, 0, {255}, {{6, 0, Argb(188, 157, 20)}}},
      {"blend dodge",
       kGraphicBlendDodge,
       0,
       {255},
       {{6, 0, Argb(255, 255, 62)}, {4, 0, Argb(0, 0, 0)}}},
      {"blend burn",
       kGraphicBlendBurn,
       0,
       {255},
       {{6, 0, Argb(115, 57, 0)}, {5, 0, Argb(255, 255, 255)}}},
      {"blend soft light", kGraphicBlendSoftLight, 0, {255}, {{6, 0, Argb(191, 134, 26)}}},
      {"blend hard light", kGraphicBlendHardLight, 0, {255}, {{6, 0, Argb(157, 188, 20)}}},
      {"blend exclusion", kGraphicBlendExclusion, 0, {255}, {{6, 0, Argb(143, 143, 80)}}},
  };
  for (Case& c : cases) {
    // The down-scales are read at 8, 4 and 2 pixels square. Factor 2 at (1, 1) averages
    // (32,32,32), (48,32,40), (32,48,40) and (48,48,48) into (40, 40, 40).
    int w = c.width ? c.width : 16, h = c.height ? c.height : 16;
    Picture got[2];
    // The shader run comes first, then the software run, each into a fresh destination, so neither
    // run sees the other's output.
    for (int shaders : {1, 0}) {
      DeviceCaps.shadersInUse = shaders;
      int out = MakeDrawableGraphic(16, 16, 1);
      ASSERT_GE(out, 0);
      // A filter gets all five parameters, with unused ones left at 0. A blend puts layer over g
      // with ratio p[0].
      int r = c.blendMode < 0
                  ? GraphicFilterBlt(g, out, c.filter, c.p[0], c.p[1], c.p[2], c.p[3], c.p[4])
                  : GraphicBlendBlt(g, layer, out, c.p[0], c.blendMode);
      // shadersInUse is restored before the ASSERT can return, so it is 1 whenever the test stops.
      DeviceCaps.shadersInUse = 1;
      ASSERT_EQ(r, 0) << c.name << (shaders ? " (shader)" : " (software)");
      // got[1] holds the shader result and got[0] the software result. Alpha is kept because
      // several cases change it.
      got[shaders] = Read(out, w, h, true);
      DeleteGraphic(out);
    }
    // The two paths must agree within 1 in all four channels over the whole read area.
    EXPECT_LE(Difference(got[1], got[0], true), 1) << c.name << ": shader against software";
    // Each hand value is checked on both paths. For example, overlay at (6, 0) with base 200 above
    // 128 gives 255 - 2 * 55 * 155 / 255 = 188, and green 100 gives 2 * 100 * 200 / 255 = 157.
    for (const Expected& e : c.pixels)
      for (int shaders : {1, 0})
        EXPECT_TRUE(Near(got[shaders].at(e.x, e.y), e.argb))
            << c.name << (shaders ? " (shader)" : " (software)") << " at " << e.x << "," << e.y
            << ": " << Hex(got[shaders].at(e.x, e.y)) << ", expected " << Hex(e.argb);
  }
  DeleteGraphic(gradient);
  DeleteGraphic(layer);
  DeleteGraphic(g);
}

// Bad parameters are refused, not run with a guess.
TEST_F(ShaderDevice, FiltersAndBlendsRefuseBadParameters) {
  int g = MakeGraphic(KnownPicture());
  // An 8 x 8 destination is smaller than the 16 x 16 source and layer.
  int small = MakeDrawableGraphic(8, 8, 1);
  int out = MakeDrawableGraphic(16, 16, 1);
  // Every refusal must hold on the shader path and on the software path alike.
  for (int shaders : {1, 0}) {
    DeviceCaps.shadersInUse = shaders;
    // The down-scale factors that run elsewhere are 2, 4 and 8; 3 is refused.
    EXPECT_EQ(GraphicFilterBlt(g, out, kGraphicFilterDownScale, 3), -1);
    // Gauss runs with 8, 16 or 32 taps; 12 is refused.
    EXPECT_EQ(GraphicFilterBlt(g, out, kGraphicFilterGauss, 12, 100), -1);
    // A lower input bound of 200 above an upper bound of 100 is refused.
    EXPECT_EQ(GraphicFilterBlt(g, out, kGraphicFilterLevel, 200, 100, 100, 0, 255), -1);
    EXPECT_EQ(GraphicFilterBlt(g, out, kGraphicFilterLevel, 0, 255, 0, 0, 255), -1) << "gamma 0";
    // A gradient map needs a graphic handle, and -1 is none.
    EXPECT_EQ(GraphicFilterBlt(g, out, kGraphicFilterGradientMap, -1), -1);
    // HSB modes 0..2 run; 3 is refused.
    EXPECT_EQ(GraphicFilterBlt(g, out, kGraphicFilterHsb, 3), -1);
    // Channel sources 0..5 run; 6 is refused.
    EXPECT_EQ(GraphicFilterBlt(g, out, kGraphicFilterRgbaMix, 0, 1, 2, 6), -1);
    EXPECT_EQ(GraphicFilterBlt(g, out, 99), -1);
    EXPECT_EQ(GraphicFilterBlt(g, small, kGraphicFilterInvert), -1) << "destination too small";
    EXPECT_EQ(GraphicFilterBlt(g, g, kGraphicFilterInvert), -1) << "a loaded picture is no target";
    EXPECT_EQ(GraphicBlendBlt(out, g, g, 255, kGraphicBlendAdd), -1) << "nor for a blend";
    EXPECT_EQ(GraphicBlendBlt(g, g, out, 256, kGraphicBlendNormal), -1);
    EXPECT_EQ(GraphicBlendBlt(g, g, out, 255, 16), -1);
    EXPECT_EQ(GraphicBlendBlt(g, small, out, 255, kGraphicBlendAdd), -1) << "layer too small";
  }
  // Restored for the rest of the test; TearDown does not reset it.
  DeviceCaps.shadersInUse = 1;
  DeleteGraphic(out);
  DeleteGraphic(small);
  DeleteGraphic(g);
}

// A picture of odd size loses its last column and row: every output pixel is the mean of a
// whole 2 x 2 block, on both paths.
TEST_F(ShaderDevice, DownScaleOfAnOddSizeAveragesWholeBlocks) {
  Picture odd;
  odd.width = 5, odd.height = 3;
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) odd.argb.push_back(Argb(x * 40, y * 80, 100));
  int g = MakeGraphic(odd);
  ASSERT_GE(g, 0);
  for (int shaders : {1, 0}) {
    DeviceCaps.shadersInUse = shaders;
    int out = MakeDrawableGraphic(4, 4, 1);
    ASSERT_EQ(GraphicFilterBlt(g, out, kGraphicFilterDownScale, 2), 0);
    // Only the 2 x 1 result is read from the 4 x 4 destination.
    Picture got = Read(out, 2, 1, true);
    // Pixel (0, 0) averages columns 0..1 and rows 0..1, giving red (0 + 40) / 2 = 20 and green (0
    // + 80) / 2 = 40.
    EXPECT_TRUE(Near(got.at(0, 0), Argb(20, 40, 100))) << shaders << ": " << Hex(got.at(0, 0));
    // Pixel (1, 0) averages columns 2..3 into red (80 + 120) / 2 = 100. Neither expected value
    // contains column 4 or row 2.
    EXPECT_TRUE(Near(got.at(1, 0), Argb(100, 40, 100))) << shaders << ": " << Hex(got.at(1, 0));
    DeleteGraphic(out);
  }
  DeviceCaps.shadersInUse = 1;
  DeleteGraphic(g);
}

// Filters and blends whose destination is their own source give the same pixels in place and
// through the work graphic.
TEST_F(ShaderDevice, InPlaceAndWorkGraphicAgree) {
  const Picture source = KnownPicture();
  int g = MakeGraphic(source);
  int layer = MakeGraphic(LayerPicture());
  Picture results[2];
  for (int inPlace : {1, 0}) {
    // A fresh drawable target is filled by drawing g in blend mode 0, so the filters can use it as
    // their own source.
    int target = MakeDrawableGraphic(16, 16, 1);
    ASSERT_EQ(SetDrawTarget(target), 0);
    SetBlendMode(0, 0);
    ASSERT_EQ(DrawGraphic(0, 0, g, 0), 0);
    ASSERT_EQ(SetDrawTarget(kBackScreen), 0);
    // 1 lets a filter whose source is its destination run in place; 0 sends it through the work
    // graphic. The same chain runs under both.
    InPlaceFilterOk = inPlace;
    // Level, then a blend at ratio 200, then a 16-tap Gauss are chained, so any difference between
    // the paths would build up.
    ASSERT_EQ(GraphicFilterBlt(target, target, kGraphicFilterLevel, 20, 230, 150, 10, 240), 0);
    ASSERT_EQ(GraphicBlendBlt(target, layer, target, 200, kGraphicBlendOverlay), 0);
    ASSERT_EQ(GraphicFilterBlt(target, target, kGraphicFilterGauss, 16, 120), 0);
    results[inPlace] = Read(target, 16, 16);
    DeleteGraphic(target);
  }
  InPlaceFilterOk = 1;
  // The two paths must match exactly, not just within 1.
  EXPECT_EQ(Difference(results[0], results[1]), 0);
  DeleteGraphic(layer);
  DeleteGraphic(g);
}

TEST_F(ShaderDevice, InvertInPlaceAndThroughAWorkTexture) {
  const Picture source = TestPicture(32, 32);
  for (int inPlace : {1, 0}) {
    int g = MakeGraphic(source);
    int target = MakeDrawableGraphic(32, 32, 0);
    ASSERT_EQ(SetDrawTarget(target), 0);
    ASSERT_EQ(DrawGraphic(0, 0, g, 0), 0);
    ASSERT_EQ(SetDrawTarget(kBackScreen), 0);
    // Drawing must copy the source exactly before the invert is judged.
    ASSERT_EQ(Difference(Read(target, 32, 32), source), 0) << "drawn through the base shaders";
    InPlaceFilterOk = inPlace;
    ASSERT_EQ(GraphicFilterBlt(target, target, kGraphicFilterInvert), 0);
    // An exact match with the software Invert is required in both modes.
    EXPECT_EQ(Difference(Read(target, 32, 32), Invert(source)), 0) << "in place " << inPlace;
    DeleteGraphic(target);
    DeleteGraphic(g);
  }
  InPlaceFilterOk = 1;
}

// The same drawing with and without the base shaders gives the same pixels.
TEST_F(ShaderDevice, BaseShadersDrawTheFixedFunctionPixels) {
  Picture source = TestPicture(40, 30);
  // Every third pixel keeps colour but its alpha drops from 0xFF to 0x7F, so blending shows up in
  // the result.
  for (size_t i = 0; i < source.argb.size(); i += 3) source.argb[i] &= 0x7FFFFFFFu;  // some alpha
  int g = MakeGraphic(source);
  ASSERT_GE(g, 0);
  Picture pictures[2];
  for (int shaders : {1, 0}) {
    DeviceCaps.shadersInUse = shaders;
    int target = MakeDrawableGraphic(128, 96, 0);
    ASSERT_EQ(SetDrawTarget(target), 0);
    SetBlendMode(0, 0);
    SetBrightness(255, 255, 255);
    DrawFilledBox(0, 0, 128, 96, 0x204060);
    // The draws overlap and mix transparency flags 0 and 1, a tint, blend mode 1 at 128, and
    // filled boxes, so many states reach the base shaders.
    DrawGraphic(0, 0, g, 0);
    DrawGraphic(41, 0, g, 1);
    SetBrightness(200, 120, 40);
    DrawGraphic(82, 0, g, 1);
    SetBlendMode(1, 128);
    DrawGraphic(10, 40, g, 1);
    SetBrightness(255, 255, 255);
    DrawGraphic(60, 50, g, 0);
    SetBlendMode(0, 0);
    DrawFilledBox(100, 60, 120, 90, 0xFF8000);
    // BaseShadersBound must equal the loop's shadersInUse, 1 or 0, after the drawing.
    EXPECT_EQ(BaseShadersBound, shaders) << "the drawing ran through the base shaders";
    ASSERT_EQ(SetDrawTarget(kBackScreen), 0);
    pictures[shaders] = Read(target, 128, 96);
    DeleteGraphic(target);
  }
  DeviceCaps.shadersInUse = 1;
  // The shader and fixed-function pictures must be identical.
  EXPECT_EQ(Difference(pictures[0], pictures[1]), 0);
  DeleteGraphic(g);
}

// Every 2D stage setup with one texture or none runs through its own pixel shader, and gives the
// pixels of the fixed pipeline and of the base pixel shader with its channel selection.
TEST_F(ShaderDevice, EachStageSetupDrawsThroughItsPixelShaderWithTheSamePixels) {
  ASSERT_TRUE(DeviceCaps.shadersInUse);
  // Every variant must exist before the test can check that each setup binds its own variant.
  for (int v = 0; v < kBase2DVariantCount; v++) ASSERT_NE(Base2DPixelShaders[v], nullptr) << v;
  Picture alpha = TestPicture(24, 20), keyed = TestPicture(24, 20);
  for (size_t i = 0; i < alpha.argb.size(); i++)
    alpha.argb[i] = (alpha.argb[i] & 0x00FFFFFFu) | (uint32_t)(i * 37 % 256) << 24;
  // Every fifth pixel, starting at index 0, becomes opaque black, which is the keyed graphic's
  // transparent colour.
  for (size_t i = 0; i < keyed.argb.size(); i += 5) keyed.argb[i] = 0xFF000000u;  // cut out
  // graphics[1] is made without alpha, so Setup.keyed indexes this array directly.
  const int graphics[2] = {MakeGraphic(alpha), MakeGraphic(keyed, false)};
  ASSERT_GE(graphics[0], 0);
  ASSERT_GE(graphics[1], 0);
  struct Setup {
    // keyed picks the graphic, transparent and tinted pick the DrawGraphic flag and brightness,
    // and variant is the pixel shader that must be bound.
    int keyed, transparent, tinted, blendMode, variant;  // variant -1: an untextured box
  };
  const Setup setups[] = {
      {0, 1, 0, 0, kBase2DTexTex},
      {0, 1, 0, 1, kBase2DTexTexDif},
      {0, 0, 0, 0, kBase2DTexDif},
      {0, 1, 1, 0, kBase2DTexDifTex},
      {0, 1, 1, 1, kBase2DTexDifTexDif},
      {0, 0, 1, 0, kBase2DTexDifDif},
      {0, 0, 1, 1, kBase2DTexDifDif},
      {1, 1, 0, 0, kBase2DTexTex},
      {1, 1, 1, 0, kBase2DTexDifTex},
      {1, 1, 1, 1, kBase2DTexDifTexDif},
      {1, 0, 0, 0, kBase2DTexDif},
      {0, 0, 0, 1, kBase2DTexDif},
      {0, 0, 1, 1, -1},
  };
  // There are five columns and three rows of 26 x 22 cells, each holding a 24 x 20 drawing with a
  // 1-pixel margin, giving a 130 x 66 target.
  constexpr int kColumns = 5, kRows = 3, kWidth = kColumns * 26, kHeight = kRows * 22;
  static_assert(std::size(setups) <= kColumns * kRows, "every setup has its cell");
  // For example, setup 7 lands at x = 2 * 26 + 1 = 53 and y = 1 * 22 + 1 = 23.
  auto cellX = [](size_t i) { return (int)(i % kColumns) * 26 + 1; };
  auto cellY = [](size_t i) { return (int)(i / kColumns) * 22 + 1; };
  // The path string selects the binding check. "fixed pipeline" matches neither branch and checks
  // nothing during drawing.
  auto draw = [&](const char* path) {
    int target = MakeDrawableGraphic(kWidth, kHeight, 0);
    EXPECT_EQ(SetDrawTarget(target), 0);
    SetBlendMode(0, 0);
    SetBrightness(255, 255, 255);
    DrawFilledBox(0, 0, kWidth, kHeight, 0x306090);
    for (size_t i = 0; i < std::size(setups); i++) {
      const Setup& s = setups[i];
      int x = cellX(i), y = cellY(i);
      // Ratio 150 applies to the setups with blend mode 1.
      SetBlendMode(s.blendMode, 150);
      s.tinted ? SetBrightness(220, 130, 60) : SetBrightness(255, 255, 255);
      if (s.variant < 0)
        DrawFilledBox(x, y, x + 24, y + 20, 0xC08040);
      else
        DrawGraphic(x, y, graphics[s.keyed], s.transparent);
      if (std::string(path) == "variants") {
        DevPixelShader* wanted =
            s.variant < 0 ? Base2DPixelShaders[kBase2DDifDif] : Base2DPixelShaders[s.variant];
        EXPECT_EQ(BoundBase2DPixelShader(), wanted) << "setup " << i;
      } else if (std::string(path) == "base shader") {
        EXPECT_EQ(BoundBase2DPixelShader(), BasePixelShader) << "setup " << i;
      }
    }
    // Blend mode and brightness are reset so the next draw call starts from the same state.
    SetBlendMode(0, 0);
    SetBrightness(255, 255, 255);
    EXPECT_EQ(SetDrawTarget(kBackScreen), 0);
    Picture p = Read(target, kWidth, kHeight);
    DeleteGraphic(target);
    return p;
  };
  Picture variants = draw("variants");
  // Without its variants every setup falls back to the base pixel shader.
  DevPixelShader* saved[kBase2DVariantCount];
  std::copy(std::begin(Base2DPixelShaders), std::end(Base2DPixelShaders), saved);
  // With every variant cleared, each draw has to fall back to BasePixelShader.
  std::fill(std::begin(Base2DPixelShaders), std::end(Base2DPixelShaders), nullptr);
  // This is called after the table is cleared and before the next drawing.
  ForgetBaseShaderBinding();
  Picture base = draw("base shader");
  // The variants are put back before the fixed-pipeline run, so the table ends as it began.
  std::copy(std::begin(saved), std::end(saved), Base2DPixelShaders);
  DeviceCaps.shadersInUse = 0;
  Picture fixed = draw("fixed pipeline");
  DeviceCaps.shadersInUse = 1;
  // After drawing with shaders off, no base 2D pixel shader may be bound.
  EXPECT_EQ(BoundBase2DPixelShader(), nullptr) << "the fixed pipeline draws without shaders";
  EXPECT_EQ(Difference(variants, fixed), 0);
  EXPECT_EQ(Difference(base, fixed), 0);
  // The keyed graphic's cut-out pixels show the background; the others are drawn.
  const size_t firstKeyed = 7;
  // The cell's first pixel comes from picture index 0, a multiple of 5 and so cut out, which
  // leaves the 0x306090 background.
  EXPECT_EQ(fixed.at(cellX(firstKeyed), cellY(firstKeyed)), 0xFF306090u) << "alpha test";
  // Index 1 is not cut out, so the next pixel must differ from the background.
  EXPECT_NE(fixed.at(cellX(firstKeyed) + 1, cellY(firstKeyed)), 0xFF306090u);
  for (int g : graphics) DeleteGraphic(g);
}

}  // namespace
