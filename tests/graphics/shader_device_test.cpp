// The shaders on the real Direct3D 9 device under Wine: the start-up uses them and passes the
// filter self-test, 2D drawing through the base shaders gives the fixed-function pixels, and
// every public filter matches a software reference within 1 per channel.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
  uint32_t at(int x, int y) const { return argb[(size_t)y * width + x]; }
};

int Channel(uint32_t p, int c) { return (int)((p >> (8 * c)) & 255); }  // 0 blue ... 3 alpha

class ShaderDevice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { lmtest::StartCapturedLog(); }
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "LmShaderDeviceTest";
    RegisterClassA(&wc);
    window_ = CreateWindowA("LmShaderDeviceTest", "shaders", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                            660, 520, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window_, nullptr);
    WindowState.mainWindow = window_;
    InstallWindowHooks();
    WindowState.windowActive = 1;
    WindowModeFlag = 1;
    UseArchives = 0;
    SetStreamFunctions(nullptr);
    UseRealDevice();
    SetScreenMode(640, 480, 32, 60);
    InstallDrawingHooks();
    InstallShaderHooks();
    mark_ = lmtest::ReadCapturedLog().size();
    ASSERT_EQ(InitializeGraphics(), 0);
    ASSERT_TRUE(Direct3DActive);
    LibraryInitialised = 1;
    ASSERT_EQ(SetDrawTarget(kBackScreen), 0);
  }
  void TearDown() override {
    LibraryInitialised = 0;
    TerminateGraphics();
    DestroyWindow(window_);
  }
  std::string StartLog() { return lmtest::ReadCapturedLog().substr(mark_); }

  // A graphic from a picture (through a base image).
  int MakeGraphic(const Picture& p) {
    BaseImage image;
    if (CreateArgb32Image(p.width, p.height, &image) != 0) return -1;
    for (int y = 0; y < p.height; y++)
      for (int x = 0; x < p.width; x++)
        reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(image.pixels) +
                                    (size_t)y * image.pitch)[x] = p.at(x, y);
    int g = CreateGraphicFromBaseImage(&image, nullptr);
    ReleaseBaseImage(&image);
    return g;
  }
  // The pixels of a drawable graphic (or the back screen), as ARGB with alpha forced to 255.
  Picture Read(int target, int width, int height) {
    Picture p;
    IntRect rect = {0, 0, width, height};
    BaseImage locked;
    EXPECT_EQ(LockTargetPixels(&rect, &locked, target, 1), 0);
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++)
        p.argb.push_back(0xFF000000u |
                         reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(locked.pixels) +
                                                     (size_t)y * locked.pitch)[x]);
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
  uint32_t seed = 12345;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      seed = seed * 1103515245u + 12345u;
      int r = (x * 255) / (w - 1), g = (y * 255) / (h - 1), b = (seed >> 16) & 255;
      if ((x / 8 + y / 8) % 2) r = 255 - r;
      p.argb.push_back(0xFF000000u | (r << 16) | (g << 8) | b);
    }
  return p;
}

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
  for (auto& p : o.argb) p ^= 0x00FFFFFFu;
  return o;
}

Picture Mono(const Picture& s) {
  Picture o = s;
  for (auto& p : o.argb) {
    double y = 0.299 * Channel(p, 2) + 0.587 * Channel(p, 1) + 0.114 * Channel(p, 0);
    double c[3] = {y, y, y};
    p = Pack(c);
  }
  return o;
}

Picture DownScale(const Picture& s) {
  Picture o;
  o.width = s.width / 2;
  o.height = s.height / 2;
  for (int y = 0; y < o.height; y++)
    for (int x = 0; x < o.width; x++) {
      double c[3];
      for (int k = 0; k < 3; k++)
        c[k] = (Channel(s.at(2 * x, 2 * y), k) + Channel(s.at(2 * x + 1, 2 * y), k) +
                Channel(s.at(2 * x, 2 * y + 1), k) + Channel(s.at(2 * x + 1, 2 * y + 1), k)) /
               4.0;
      o.argb.push_back(Pack(c));
    }
  return o;
}

// One pass of the 15-tap Gaussian along x or y with edge pixels repeated, rounded to 8 bits.
Picture GaussPass(const Picture& s, const float w[8], bool vertical) {
  Picture o = s;
  for (int y = 0; y < s.height; y++)
    for (int x = 0; x < s.width; x++) {
      double c[3] = {0, 0, 0};
      for (int k = -7; k <= 7; k++) {
        int sx = vertical ? x : std::clamp(x + k, 0, s.width - 1);
        int sy = vertical ? std::clamp(y + k, 0, s.height - 1) : y;
        for (int ch = 0; ch < 3; ch++) c[ch] += w[std::abs(k)] * Channel(s.at(sx, sy), ch);
      }
      o.argb[(size_t)y * s.width + x] = Pack(c);
    }
  return o;
}

// Largest difference of any channel.
int Difference(const Picture& a, const Picture& b) {
  int worst = 0;
  for (int y = 0; y < a.height; y++)
    for (int x = 0; x < a.width; x++)
      for (int c = 0; c < 3; c++)
        worst = std::max(worst, std::abs(Channel(a.at(x, y), c) - Channel(b.at(x, y), c)));
  return worst;
}

TEST_F(ShaderDevice, StartUpUsesShadersAndPassesTheSelfTest) {
  std::string log = StartLog();
  EXPECT_NE(log.find("プログラマブルシェーダーを使用します"), std::string::npos);
  EXPECT_EQ(log.find("プログラマブルシェーダーを使用しません"), std::string::npos);
  EXPECT_EQ(DeviceCaps.shadersInUse, 1);
  EXPECT_EQ(InPlaceFilterOk, 1);
  EXPECT_NE(DeviceState.colorVolumeTexture, nullptr);
}

TEST_F(ShaderDevice, FiltersMatchTheirSoftwareReferences) {
  ASSERT_EQ(DeviceCaps.shadersInUse, 1);
  const Picture source = TestPicture(64, 48);  // a texture larger than the picture
  int g = MakeGraphic(source);
  ASSERT_GE(g, 0);
  int out = MakeDrawableGraphic(64, 48, 0);
  ASSERT_GE(out, 0);
  float weights[8];
  GaussWeights(150, weights);
  struct Case {
    const char* name;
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
    Picture got = Read(out, c.expected.width, c.expected.height);
    EXPECT_LE(Difference(got, c.expected), 1) << c.name;
  }
  DeleteGraphic(out);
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
    ASSERT_EQ(Difference(Read(target, 32, 32), source), 0) << "drawn through the base shaders";
    InPlaceFilterOk = inPlace;
    ASSERT_EQ(GraphicFilterBlt(target, target, kGraphicFilterInvert), 0);
    EXPECT_EQ(Difference(Read(target, 32, 32), Invert(source)), 0) << "in place " << inPlace;
    DeleteGraphic(target);
    DeleteGraphic(g);
  }
  InPlaceFilterOk = 1;
}

// The same drawing with and without the base shaders gives the same pixels.
TEST_F(ShaderDevice, BaseShadersDrawTheFixedFunctionPixels) {
  Picture source = TestPicture(40, 30);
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
    EXPECT_EQ(BaseShadersBound, shaders) << "the drawing ran through the base shaders";
    ASSERT_EQ(SetDrawTarget(kBackScreen), 0);
    pictures[shaders] = Read(target, 128, 96);
    DeleteGraphic(target);
  }
  DeviceCaps.shadersInUse = 1;
  EXPECT_EQ(Difference(pictures[0], pictures[1]), 0);
  DeleteGraphic(g);
}

}  // namespace
