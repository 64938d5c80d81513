// Shapes, turned graphics, clearing and the vertical-sync switch on the simulated device (the
// vertices and device calls), and shapes blended into the software screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "graphics/render_state_internal.h"
#include "graphics/shape_raster.h"
#include "graphics/software_screen.h"
#include "pipe_fixture.h"
#include "shape_reference.h"
#include "tests/support/window_answers.h"

using namespace LmLib;
using namespace lmtest;

namespace {

class PipeShapes : public SimGraphicsTest {
 protected:
  const Vertex2D* Plain() { return reinterpret_cast<const Vertex2D*>(VertexBatch.buffers[0]); }
  const Vertex2DTex* Textured() {
    return reinterpret_cast<const Vertex2DTex*>(VertexBatch.buffers[1]);
  }
  int DrawCalls() { return SimCountCalls(kCallDrawPrimitiveUP); }
  // The rectangle of the quad at vertex index i of the untextured batch.
  IntRect QuadPixels(int i) {
    const Vertex2D* v = Plain() + i;
    EXPECT_EQ(v[1].y, v[0].y);
    EXPECT_EQ(v[2].x, v[0].x);
    EXPECT_EQ(v[3].x, v[1].x);
    EXPECT_EQ(v[3].y, v[2].y);
    return {(int)std::lround(v[0].x + 0.5f), (int)std::lround(v[0].y + 0.5f),
            (int)std::lround(v[3].x + 0.5f), (int)std::lround(v[3].y + 0.5f)};
  }
  int MakeGraphic(int w, int h) {
    BaseImage image;
    EXPECT_EQ(CreateXrgb32Image(w, h, &image), 0);
    memset(image.pixels, 0x80, (size_t)image.pitch * h);
    int handle = CreateGraphicFromBaseImage(&image, nullptr);
    ReleaseBaseImage(&image);
    return handle;
  }
};

// Each shape is untextured rectangles with their edges half a pixel before the pixel centres, in
// the colour times the brightness, with the blend parameter as alpha; they share one batch.
TEST_F(PipeShapes, ShapesAreRectanglesOfTheirRunsInOneBatch) {
  FlushVertexBatch(0);
  ClearCalls();
  SetBrightness(128, 255, 64);
  SetBlendMode(1, 100);
  ASSERT_EQ(DrawBox(30, 40, 10, 20, 0x336699, 1), 0);
  ASSERT_EQ(VertexBatch.type, kVertexNoTexture);
  ASSERT_EQ(VertexBatch.count, 6);
  EXPECT_EQ(Plain()[0].x, 9.5f);
  EXPECT_EQ(Plain()[0].y, 19.5f);
  IntRect r = QuadPixels(0);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right, 30);
  EXPECT_EQ(r.bottom, 40);
  const uint32_t diffuse = 100u << 24 | (0x33u * 128 / 255) << 16 | 0x66u << 8 | 0x99u * 64 / 255;
  EXPECT_EQ(Plain()[0].diffuse, diffuse);
  EXPECT_EQ(Plain()[3].diffuse, diffuse);         // flat shading: each triangle's first vertex
  ASSERT_EQ(DrawLine(5, 7, 25, 7, 0x336699), 0);  // one run
  ASSERT_EQ(VertexBatch.count, 12);
  r = QuadPixels(6);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.right, 25);
  EXPECT_EQ(r.bottom - r.top, 1);
  ASSERT_EQ(DrawPixel(3, 4, 0xFFFFFF), 0);
  r = QuadPixels(12);
  EXPECT_EQ(r.left, 3);
  EXPECT_EQ(r.top, 4);
  ASSERT_EQ(DrawCircle(100, 100, 10, 0xFF0000, 1), 0);
  EXPECT_EQ(VertexBatch.count, 18 + 21 * 6);  // one run per row
  EXPECT_EQ(DrawCalls(), 0);
  ASSERT_EQ(FlipScreen(), 0);
  ASSERT_EQ(DrawCalls(), 1);
  int draw = SimFindCall(kCallDrawPrimitiveUP);
  EXPECT_EQ(SimDevice.calls[draw].arg[1], (uint32_t)(18 + 21 * 6) / 3);
  EXPECT_EQ(SimDevice.calls[draw].arg[2], 20u);  // untextured vertices
}

// Shapes are cut to the drawing area; an empty area draws nothing; bad input is refused.
TEST_F(PipeShapes, DrawingAreaAndBadInput) {
  FlushVertexBatch(0);
  ASSERT_EQ(SetDrawingArea(0, 0, 20, 20), 0);
  ASSERT_EQ(DrawBox(10, 10, 50, 50, 0xFFFFFF, 1), 0);
  IntRect r = QuadPixels(0);
  EXPECT_EQ(r.right, 20);
  EXPECT_EQ(r.bottom, 20);
  ASSERT_EQ(DrawLine(-5000, 30, 5000, 30, 0xFFFFFF), 0);  // wholly below the area
  EXPECT_EQ(VertexBatch.count, 6);
  FlushVertexBatch(0);
  ASSERT_EQ(SetDrawingArea(5, 5, 5, 40), 0);
  EXPECT_EQ(DrawTriangle(0, 0, 30, 0, 0, 30, 0xFFFFFF, 1), 0);
  EXPECT_EQ(DrawCircle(10, 10, 5, 0xFFFFFF, 0), 0);
  EXPECT_EQ(VertexBatch.count, 0);
  ASSERT_EQ(SetDrawingArea(0, 0, 640, 480), 0);
  const int big = kShapeCoordinateLimit + 1;
  const int g = MakeGraphic(4, 4);
  struct Bad {
    const char* what;
    int result;
  } bad[] = {
      {"thickness 0", DrawLine(0, 0, 10, 10, 0, 0)},
      {"huge thickness", DrawLine(0, 0, 10, 10, 0, kShapeThicknessLimit + 1)},
      {"line beyond the limit", DrawLine(-big, 0, 10, 10, 0)},
      {"negative radius", DrawCircle(10, 10, -1, 0, 1)},
      {"radius beyond the limit", DrawCircle(10, 10, big, 0, 1)},
      {"triangle beyond the limit", DrawTriangle(0, 0, 10, big, 5, 5, 0, 1)},
      {"turned graphic, no handle", DrawGraphicRotated(10, 10, 1, 0, -1, 0)},
      {"turned graphic, NaN angle", DrawGraphicRotated(10, 10, 1, std::nanf(""), g, 0)},
  };
  for (const Bad& b : bad) EXPECT_EQ(b.result, -1) << b.what;
  EXPECT_EQ(VertexBatch.count, 0);
  DeleteGraphic(g);
  LibraryInitialised = 0;
  EXPECT_EQ(DrawBox(0, 0, 5, 5, 0, 1), -1);
  EXPECT_EQ(DrawPixel(0, 0, 0), -1);
  EXPECT_EQ(ClearScreen(), -1);
  EXPECT_EQ(SaveScreenPng("x.png"), -1);
  LibraryInitialised = 1;
  EXPECT_EQ(SaveScreenPng(nullptr), -1);
  EXPECT_EQ(SaveScreenPng(""), -1);
}

// Subtraction without the device's blend operations: invert the destination under the shape,
// add, invert again, as graphics do; with them, one reverse-subtract batch.
TEST_F(PipeShapes, SubtractionWithAndWithoutBlendOperations) {
  const int saved = DeviceCaps.subtractiveBlend;
  DeviceCaps.subtractiveBlend = 0;
  SetBlendMode(3, 200);
  FlushVertexBatch(0);
  uint32_t s = StateCache.renderState[kRsSrcBlend], d = StateCache.renderState[kRsDestBlend];
  ClearCalls();
  ASSERT_EQ(DrawLine(10, 10, 40, 10, 0x808080), 0);
  FlushVertexBatch(0);
  DeviceCaps.subtractiveBlend = saved;
  ASSERT_EQ(DrawCalls(), 3);
  // The blend factors in force at each batch: invert, add, invert.
  uint32_t src[3] = {}, dest[3] = {};
  for (int i = 0, batch = 0; i < SimDevice.callCount && batch < 3; i++) {
    const SimCallRecord& c = SimDevice.calls[i];
    if (c.id == kCallSetRenderState && c.arg[0] == kRsSrcBlend) s = c.arg[1];
    if (c.id == kCallSetRenderState && c.arg[0] == kRsDestBlend) d = c.arg[1];
    if (c.id == kCallDrawPrimitiveUP) src[batch] = s, dest[batch++] = d;
  }
  EXPECT_EQ(src[0], kBlendInvDestColor);
  EXPECT_EQ(dest[0], kBlendZero);
  EXPECT_EQ(src[1], kBlendSrcAlpha);
  EXPECT_EQ(dest[1], kBlendOne);
  EXPECT_EQ(src[2], kBlendInvDestColor);
  EXPECT_EQ(DrawState.blendMode, 3);
  EXPECT_EQ(DrawState.blendParam, 200);
  // With blend operations: one batch that subtracts.
  SetBlendMode(0, 0);
  DrawPixel(0, 0, 0);
  SetBlendMode(3, 200);
  FlushVertexBatch(0);
  ClearCalls();
  ASSERT_EQ(DrawLine(10, 10, 40, 10, 0x808080), 0);
  FlushVertexBatch(0);
  EXPECT_EQ(DrawCalls(), 1);
  EXPECT_EQ(StateCache.renderState[kRsBlendOp], kBlendOpRevSubtract);
  SetBlendMode(0, 0);
}

// A turned graphic is one quad per piece through the graphic's corners turned clockwise about
// its centre: quarter turns land exactly on the pixel grid.
TEST_F(PipeShapes, TurnedGraphicCorners) {
  const int g = MakeGraphic(32, 16);
  const float half = 1.5707964f;
  struct Case {
    const char* what;
    float scale, angle;
    int mirrored;
    float ax, ay, bx, by;  // where the picture's top-left and top-right corners land
  } cases[] = {
      {"unturned", 1, 0, 0, 84, 42, 116, 42},
      {"quarter turn", 1, half, 0, 108, 34, 108, 66},
      {"mirrored", 1, 0, 1, 116, 42, 84, 42},
      {"half turn, scale 2", 2, 2 * half, 0, 132, 66, 68, 66},
  };
  for (const Case& c : cases) {
    FlushVertexBatch(0);
    ASSERT_EQ(DrawGraphicRotated(100, 50, c.scale, c.angle, g, 0, c.mirrored), 0) << c.what;
    ASSERT_EQ(VertexBatch.count, 6) << c.what;
    const Vertex2DTex* v = Textured();
    EXPECT_EQ(v[0].u, 0.0f);
    EXPECT_EQ(v[0].v, 0.0f);
    EXPECT_NEAR(v[0].x, c.ax - 0.5f, 1e-4) << c.what;
    EXPECT_NEAR(v[0].y, c.ay - 0.5f, 1e-4) << c.what;
    EXPECT_NEAR(v[1].x, c.bx - 0.5f, 1e-4) << c.what;
    EXPECT_NEAR(v[1].y, c.by - 0.5f, 1e-4) << c.what;
  }
  // 45 degrees at scale 2: the corners lie 2 x half the diagonal from the centre.
  FlushVertexBatch(0);
  ASSERT_EQ(DrawGraphicRotated(200, 200, 2, half / 2, g, 0), 0);
  const Vertex2DTex* v = Textured();
  EXPECT_NEAR(std::hypot(v[0].x + 0.5f - 200, v[0].y + 0.5f - 200), std::hypot(32.0, 16.0), 1e-3);
  EXPECT_NEAR(v[0].x + 0.5f, 200 + (-32 + 16) / std::sqrt(2.0f), 1e-3);  // x cos - y sin
  DeleteGraphic(g);
}

TEST_F(PipeShapes, ClearScreenFillsTheDrawingArea) {
  SetBackgroundColor(300, 20, -5);
  EXPECT_EQ(ScreenSettings.backgroundRed, 255);
  EXPECT_EQ(ScreenSettings.backgroundBlue, 0);
  ClearCalls();
  ASSERT_EQ(ClearScreen(), 0);
  int clear = SimFindCall(kCallClear);
  ASSERT_GE(clear, 0);
  EXPECT_EQ(SimDevice.calls[clear].arg[1], 0xFFFF1400u);
  EXPECT_EQ(SimDevice.calls[clear].arg[2], 0u);  // the whole target
  SetDrawingArea(10, 10, 50, 50);
  ClearCalls();
  ASSERT_EQ(ClearScreen(), 0);
  clear = SimFindCall(kCallClear);
  ASSERT_GE(clear, 0);
  EXPECT_EQ(SimDevice.calls[clear].arg[2], 1u);  // one rectangle: the drawing area
  SetBackgroundColor(0, 0, 0);
}

// The swap chain takes its presentation interval when it is made: switching the wait makes the
// device again, and setting what is already set does nothing.
TEST_F(PipeShapes, VerticalSyncSwitchRemakesTheDevice) {
  HostPresent = HostPresentRecord{};
  HostPresent.windowActive = 1;
  ClearCalls();
  ASSERT_EQ(SetWaitVSync(1), 0);
  EXPECT_EQ(SimCountCalls(kCallCreateDevice) + SimCountCalls(kCallCreateDeviceEx), 0);
  ASSERT_EQ(SetWaitVSync(0), 0);
  EXPECT_EQ(SimCountCalls(kCallCreateDevice) + SimCountCalls(kCallCreateDeviceEx), 1);
  EXPECT_EQ(SimDevice.lastPresentParams.PresentationInterval, kPresentIntervalImmediate);
  EXPECT_TRUE(Direct3DActive);
  ASSERT_EQ(SetWaitVSync(1), 0);
  EXPECT_EQ(SimDevice.lastPresentParams.PresentationInterval, kPresentIntervalOne);
  EXPECT_EQ(ScreenSettings.noVerticalSyncWait, 0);
}

// Without the device the shapes are blended into the software screen pixel by pixel, with the
// same rules, blend factors and brightness.
TEST(PipeShapesSoftware, ShapesBlendIntoTheSoftwareScreen) {
  int32_t blocks = AllocCount();
  InstallWindowAnswers();
  HostPresent = HostPresentRecord{};
  HostPresent.windowActive = 1;
  Direct3DActive = 0;
  GraphicsStarted = 1;
  LibraryInitialised = 1;
  ScreenSettings.screenWidth = ScreenSettings.logicalWidth = 64;
  ScreenSettings.screenHeight = ScreenSettings.logicalHeight = 48;
  for (int type : {1, 0}) {  // 32-bit, then 16-bit
    SCOPED_TRACE(type);
    ASSERT_EQ(MemImgCreateScreen(&SoftwareScreens[0], 64, 48, type), 0);
    ASSERT_EQ(StartDrawState(), 0);
    SoftwareDrawTarget = &SoftwareScreens[0];
    MEMIMG& screen = SoftwareScreens[0];
    const ColorFormat* f = screen.base->format;
    auto pixel = [&](int x, int y) {
      const uint8_t* p =
          screen.pixels + (size_t)y * screen.base->pitch + (size_t)x * (type ? 4 : 2);
      uint32_t v =
          type ? *reinterpret_cast<const uint32_t*>(p) : *reinterpret_cast<const uint16_t*>(p);
      int r, g, b, a;
      UnpackColor(f, v, &r, &g, &b, &a);
      return r << 16 | g << 8 | b;
    };
    MemImgFill(&screen, nullptr, PackColor(f, 0, 0, 0, 255));
    ASSERT_EQ(DrawCircle(30, 22, 12, 0xFFFFFF, 0), 0);
    ASSERT_EQ(DrawTriangle(2, 2, 20, 4, 6, 30, 0xFFFFFF, 1), 0);
    PixelTest circle = OutlineOf(DiscPixels(30, 22, 12));
    const int tx[3] = {2, 20, 6}, ty[3] = {2, 4, 30};
    PixelTest triangle = TrianglePixels(tx, ty);
    int wrong = 0;
    for (int y = 0; y < 48; y++)
      for (int x = 0; x < 64; x++)
        wrong += (pixel(x, y) == 0xFFFFFF) != (circle(x, y) || triangle(x, y));
    EXPECT_EQ(wrong, 0);
    // Alpha blending at half strength, brightness, subtraction in one step, the drawing area.
    MemImgFill(&screen, nullptr, PackColor(f, 0x40, 0x40, 0x40, 255));
    SetBlendMode(1, 128);
    DrawBox(0, 0, 8, 8, 0xFFFFFF, 1);
    SetBlendMode(3, 255);
    DrawBox(8, 0, 16, 8, 0x202020, 1);
    SetBlendMode(0, 0);
    SetBrightness(255, 0, 128);
    DrawPixel(20, 0, 0xFFFFFF);
    SetBrightness(255, 255, 255);
    ASSERT_EQ(DrawFilledBox(16, 0, 12, 8, 0x00FF00), 0);  // corners in any order
    SetDrawingArea(0, 10, 64, 48);
    DrawLine(0, 5, 60, 15, 0xFFFFFF, 3);
    const int tolerance = type ? 1 : 8;  // 16-bit channels lose their low bits
    auto near = [&](int got, int want) {
      for (int shift : {16, 8, 0})
        if (std::abs((got >> shift & 255) - (want >> shift & 255)) > tolerance) return false;
      return true;
    };
    EXPECT_TRUE(near(pixel(3, 3), 0x9F9F9F))
        << std::hex << pixel(3, 3);  // 0x40 + (0xFF - 0x40) / 2
    EXPECT_TRUE(near(pixel(9, 3), 0x202020)) << std::hex << pixel(9, 3);
    EXPECT_TRUE(near(pixel(20, 0), 0xFF0080)) << std::hex << pixel(20, 0);
    for (int x : {11, 12, 15, 16}) EXPECT_EQ(pixel(x, 4) == 0x00FF00, x >= 12 && x < 16) << x;
    PixelTest line = ThickLinePixels(0, 5, 60, 15, 3);
    wrong = 0;
    for (int y = 0; y < 48; y++)
      for (int x = 24; x < 64; x++) wrong += (pixel(x, y) == 0xFFFFFF) != (y >= 10 && line(x, y));
    EXPECT_EQ(wrong, 0);
    EndDrawState();
    MemImgRelease(&SoftwareScreens[0]);
  }
  SoftwareDrawTarget = nullptr;
  GraphicsStarted = 0;
  LibraryInitialised = 0;
  EXPECT_EQ(AllocCount(), blocks);
}

}  // namespace
