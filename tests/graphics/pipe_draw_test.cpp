// The vertex batch, the state cache and the vertices of 2D drawing, on the simulated device.
#include <gtest/gtest.h>

#include "graphics/draw_graphic.h"
#include "graphics/render_state_internal.h"
#include "pipe_fixture.h"
#include "tests/support/window_answers.h"

using namespace LmLib;
using namespace lmtest;

namespace {

constexpr int TRUE = 1, FALSE = 0;

class PipeDraw : public SimGraphicsTest {
 protected:
  int MakeGraphic(int w, int h, bool alpha = false) {
    BaseImage image;
    if (alpha)
      EXPECT_EQ(CreateArgb32Image(w, h, &image), 0);
    else
      EXPECT_EQ(CreateXrgb32Image(w, h, &image), 0);
    memset(image.pixels, 0x80, (size_t)image.pitch * h);
    int handle = CreateGraphicFromBaseImage(&image, nullptr);
    ReleaseBaseImage(&image);
    return handle;
  }
  const Vertex2DTex* Batch() { return reinterpret_cast<const Vertex2DTex*>(VertexBatch.buffers[1]); }
  int DrawCalls() { return SimCountCalls(kCallDrawPrimitiveUP); }
  int StateCalls() {
    return SimCountCalls(kCallSetRenderState) + SimCountCalls(kCallSetSamplerState) +
           SimCountCalls(kCallSetTextureStageState) + SimCountCalls(kCallSetTexture);
  }
  // The last value given to a render state, or -1.
  int64_t LastRenderState(uint32_t state) {
    for (int i = SimDevice.CallCount - 1; i >= 0; i--)
      if (SimDevice.Calls[i].id == kCallSetRenderState && SimDevice.Calls[i].arg[0] == state)
        return SimDevice.Calls[i].arg[1];
    return -1;
  }
};

TEST_F(PipeDraw, UnchangedStateMakesOneDrawCallFlushedAtPresent) {
  int g = MakeGraphic(32, 32);
  FlushVertexBatch(0);
  ClearCalls();
  for (int i = 0; i < 10; i++) ASSERT_EQ(DrawGraphic(i * 40, 10, g, TRUE), 0);
  EXPECT_EQ(DrawCalls(), 0);  // nothing reaches the device before something forces it
  EXPECT_EQ(VertexBatch.count, 60);
  ASSERT_EQ(FlipScreen(), 0);
  ASSERT_EQ(DrawCalls(), 1);
  int draw = SimFindCall(kCallDrawPrimitiveUP);
  EXPECT_EQ(SimDevice.Calls[draw].arg[0], 4u);   // triangle list
  EXPECT_EQ(SimDevice.Calls[draw].arg[1], 20u);  // two triangles per sprite
  EXPECT_EQ(SimDevice.Calls[draw].arg[2], 28u);
  EXPECT_LT(draw, SimFindCall(kCallEndScene));
  EXPECT_LT(SimFindCall(kCallEndScene), SimFindCall(kCallSwapChainPresent));
  EXPECT_EQ(VertexBatch.count, 0);
}

TEST_F(PipeDraw, FullBufferSplitsOnlyWhenFull) {
  // 10,000 sprites of one texture take at most two draw calls.
  EXPECT_GE(BatchCapacity(0, kVertexOneTexture), 5000 * 6 + 1);
  int g = MakeGraphic(8, 8);
  FlushVertexBatch(0);
  ClearCalls();
  // The room test keeps the count below the capacity: a full batch holds this many quads.
  const int full = (BatchCapacity(0, kVertexOneTexture) - 1) / 6;
  for (int i = 0; i < full + 11; i++) DrawGraphic(i % 600, 0, g, FALSE);
  FlushVertexBatch(0);
  ASSERT_EQ(DrawCalls(), 2);
  int first = SimFindCall(kCallDrawPrimitiveUP);
  EXPECT_EQ(SimDevice.Calls[first].arg[1], (uint32_t)full * 2);
  EXPECT_EQ(SimDevice.Calls[SimFindCall(kCallDrawPrimitiveUP, first + 1)].arg[1], 11u * 2);
}

TEST_F(PipeDraw, StateAndTextureChangesFlushTheBatchFirst) {
  int a = MakeGraphic(16, 16), b = MakeGraphic(16, 16);
  DrawGraphic(0, 0, a, TRUE);
  FlushVertexBatch(0);
  ClearCalls();
  DrawGraphic(0, 0, a, TRUE);
  DrawGraphic(20, 0, a, TRUE);
  EXPECT_EQ(DrawCalls(), 0);
  SetBlendMode(1, 128);
  EXPECT_EQ(DrawCalls(), 0);  // stored only; the device learns it at the next draw
  DrawGraphic(40, 0, a, TRUE);
  ASSERT_EQ(DrawCalls(), 1);
  int draw = SimFindCall(kCallDrawPrimitiveUP);
  EXPECT_EQ(SimDevice.Calls[draw].arg[1], 4u);
  // The blend enable reached the device only after the earlier sprites were drawn.
  int blend = -1;
  for (int i = 0; i < SimDevice.CallCount; i++)
    if (SimDevice.Calls[i].id == kCallSetRenderState && SimDevice.Calls[i].arg[0] == kRsAlphaBlendEnable)
      blend = i;
  EXPECT_GT(blend, draw);
  // Alternating textures: one batch per run.
  SetBlendMode(0, 0);
  FlushVertexBatch(0);
  ClearCalls();
  DrawGraphic(0, 0, a, FALSE);
  DrawGraphic(0, 0, b, FALSE);
  DrawGraphic(0, 0, a, FALSE);
  FlushVertexBatch(0);
  EXPECT_EQ(DrawCalls(), 3);
}

TEST_F(PipeDraw, CacheDropsRedundantStates) {
  int g = MakeGraphic(16, 16, true);
  DrawGraphic(0, 0, g, TRUE);
  ClearCalls();
  DrawGraphic(50, 0, g, TRUE);
  EXPECT_EQ(StateCalls(), 0);
  int waits = HostPresent.InactiveWaits;
  EXPECT_EQ(SetBlendMode(0, 0), 0);  // already set: no flush, no wait
  EXPECT_EQ(HostPresent.InactiveWaits, waits);
  EXPECT_EQ(SetRenderStateCached(kRsFogEnable, 0), 0);
  EXPECT_EQ(SetTextureStageStateCached(1, kTssColorOp, kTopDisable), 0);
  EXPECT_EQ(SetSamplerStateCached(0, kSampAddressU, kAddressClamp), 0);
  EXPECT_EQ(StateCalls(), 0);
  EXPECT_EQ(DrawCalls(), 0);
  SetFilterMode(1);
  DrawGraphic(60, 0, g, TRUE);
  EXPECT_EQ(DrawCalls(), 1);  // the filter change flushed the earlier sprites
  EXPECT_EQ(SetFilterMode(3), -1);
}

TEST_F(PipeDraw, BlendModesAndAlphaKindsBecomeDeviceStates) {
  int test = MakeGraphic(16, 16, false), alpha = MakeGraphic(16, 16, true);
  struct Case {
    int handle, transparent, mode;
    int64_t alphaTest, blend, src, dest, op;
  } cases[] = {
      {test, TRUE, 0, 1, 0, -2, -2, -2},   // alpha test, cut at 16
      {alpha, TRUE, 0, 0, 1, kBlendSrcAlpha, kBlendInvSrcAlpha, kBlendOpAdd},
      {alpha, FALSE, 0, 0, 0, -2, -2, -2},  // drawn opaque
      {test, TRUE, 1, 0, 1, kBlendSrcAlpha, kBlendInvSrcAlpha, kBlendOpAdd},
      {alpha, TRUE, 3, 0, 1, kBlendSrcAlpha, kBlendOne, kBlendOpRevSubtract},
      {test, FALSE, 2, 0, 1, kBlendSrcAlpha, kBlendOne, kBlendOpAdd},
  };
  for (auto& c : cases) {
    SetBlendMode(c.mode, 200);
    DrawGraphic(0, 0, c.handle, c.transparent);
    EXPECT_EQ(LastRenderState(kRsAlphaTestEnable), c.alphaTest) << c.mode;
    EXPECT_EQ(LastRenderState(kRsAlphaBlendEnable), c.blend) << c.mode;
    if (c.alphaTest) {
      EXPECT_EQ(LastRenderState(kRsAlphaRef), 16);
      EXPECT_EQ(LastRenderState(kRsAlphaFunc), kCmpGreater);
    }
    if (c.blend) {
      EXPECT_EQ(LastRenderState(kRsSrcBlend), c.src) << c.mode;
      EXPECT_EQ(LastRenderState(kRsDestBlend), c.dest) << c.mode;
      EXPECT_EQ(LastRenderState(kRsBlendOp), c.op) << c.mode;
    }
  }
  // Brightness other than white multiplies the texture colour.
  SetBlendMode(0, 0);
  SetBrightness(255, 255, 255);
  DrawGraphic(0, 0, alpha, TRUE);
  EXPECT_EQ(StateCache.stageState[0][kTssColorOp], kTopSelectArg1);
  SetBrightness(128, 255, 255);
  DrawGraphic(0, 0, alpha, TRUE);
  EXPECT_EQ(StateCache.stageState[0][kTssColorOp], kTopModulate);
  EXPECT_EQ(Batch()[VertexBatch.count - 6].diffuse, 0xFF80FFFFu);
}

TEST_F(PipeDraw, VerticesOfPlainStretchedMirroredAndCutOutDraws) {
  int g = MakeGraphic(100, 50);  // texture 128 x 64
  FlushVertexBatch(0);
  const float u1 = 100.0f / 128, v1 = 50.0f / 64;
  struct Vtx {
    float x, y, u, v;
  };
  auto expectQuad = [&](const Vtx (&want)[4]) {
    ASSERT_EQ(VertexBatch.count, 6);
    static const int order[6] = {0, 1, 2, 3, 2, 1};
    for (int i = 0; i < 6; i++) {
      const Vertex2DTex& v = Batch()[i];
      EXPECT_FLOAT_EQ(v.x, want[order[i]].x) << i;
      EXPECT_FLOAT_EQ(v.y, want[order[i]].y) << i;
      EXPECT_FLOAT_EQ(v.u, want[order[i]].u) << i;
      EXPECT_FLOAT_EQ(v.v, want[order[i]].v) << i;
      EXPECT_FLOAT_EQ(v.z, 0.2f);
      EXPECT_FLOAT_EQ(v.rhw, 1.0f);
    }
    EXPECT_EQ(Batch()[0].diffuse, DrawState.diffuse);
    EXPECT_EQ(Batch()[3].diffuse, DrawState.diffuse);
    FlushVertexBatch(0);
  };
  ASSERT_EQ(DrawGraphic(0, 0, g, TRUE), 0);
  expectQuad({{-0.5f, -0.5f, 0, 0}, {99.5f, -0.5f, u1, 0}, {-0.5f, 49.5f, 0, v1}, {99.5f, 49.5f, u1, v1}});
  ASSERT_EQ(DrawGraphicExtend(10, 20, 210, 45, g, TRUE), 0);
  expectQuad({{9.5f, 19.5f, 0, 0}, {209.5f, 19.5f, u1, 0}, {9.5f, 44.5f, 0, v1}, {209.5f, 44.5f, u1, v1}});
  ASSERT_EQ(DrawGraphicMirrored(10, 20, g, TRUE), 0);
  expectQuad({{109.5f, 19.5f, 0, 0}, {9.5f, 19.5f, u1, 0}, {109.5f, 69.5f, 0, v1}, {9.5f, 69.5f, u1, v1}});
  EXPECT_EQ(DrawGraphicExtend(10, 20, 10, 70, g, TRUE), -1);
  // The 16 x 16 cell at (16, 16), shown at (0, 0); the drawing area is left as it was.
  ASSERT_EQ(DrawGraphicRect(0, 0, 16, 16, 16, 16, g, TRUE, FALSE), 0);
  expectQuad({{-0.5f, -0.5f, 16.0f / 128, 16.0f / 64},
              {15.5f, -0.5f, 32.0f / 128, 16.0f / 64},
              {-0.5f, 15.5f, 16.0f / 128, 32.0f / 64},
              {15.5f, 15.5f, 32.0f / 128, 32.0f / 64}});
  EXPECT_EQ(DrawState.areaRight, 640);
  EXPECT_EQ(DrawState.areaBottom, 480);
  // A parallelogram through the quadrilateral form is one quad.
  ASSERT_EQ(DrawGraphicQuadF(10, 10, 110, 20, 110, 70, 10, 60, g, TRUE), 0);
  expectQuad({{9.5f, 9.5f, 0, 0}, {109.5f, 19.5f, u1, 0}, {9.5f, 59.5f, 0, v1}, {109.5f, 69.5f, u1, v1}});
}

TEST_F(PipeDraw, DrawingAreaIsOrderedClampedAndClips) {
  ASSERT_EQ(SetDrawingArea(100, 80, 20, 10), 0);
  EXPECT_EQ(DrawState.areaLeft, 20);
  EXPECT_EQ(DrawState.areaTop, 10);
  EXPECT_EQ(DrawState.areaRight, 100);
  EXPECT_EQ(DrawState.areaBottom, 80);
  EXPECT_EQ(StateCache.viewport.X, 20u);
  EXPECT_EQ(StateCache.viewport.Width, 80u);
  EXPECT_EQ(StateCache.scissor.bottom, 80);
  ASSERT_EQ(SetDrawingArea(-5, 0, 700, 500), 0);
  EXPECT_EQ(DrawState.areaRight, 640);
  EXPECT_EQ(DrawState.areaBottom, 480);

  int g = MakeGraphic(100, 50);
  FlushVertexBatch(0);
  SetDrawingArea(0, 0, 60, 480);
  ASSERT_EQ(DrawGraphic(10, 0, g, TRUE), 0);  // straddles the right edge at 60
  ASSERT_EQ(VertexBatch.count, 6);
  EXPECT_FLOAT_EQ(Batch()[1].x, 59.5f);
  EXPECT_FLOAT_EQ(Batch()[1].u, 50.0f / 128);
  EXPECT_FLOAT_EQ(Batch()[0].x, 9.5f);
  EXPECT_FLOAT_EQ(Batch()[0].u, 0.0f);
  FlushVertexBatch(0);
  ASSERT_EQ(DrawGraphic(300, 0, g, TRUE), 0);  // wholly outside: zero-area triangles
  EXPECT_FLOAT_EQ(Batch()[0].x, Batch()[1].x);
  FlushVertexBatch(0);
  SetDrawingArea(30, 30, 30, 100);
  EXPECT_TRUE(DrawState.areaEmpty);
  EXPECT_EQ(DrawGraphic(0, 0, g, TRUE), 0);
  EXPECT_EQ(VertexBatch.count, 0);
}

TEST_F(PipeDraw, FlushCountsPrimitivesOfTheType) {
  ClearCalls();
  ReserveBatchRoom(7);
  VertexBatch.count = 7;
  FlushVertexBatch(0);
  ASSERT_EQ(DrawCalls(), 1);
  EXPECT_EQ(SimDevice.Calls[SimFindCall(kCallDrawPrimitiveUP)].arg[1], 2u);
}

TEST_F(PipeDraw, BadHandlesAndTheFilledBox) {
  int g = MakeGraphic(8, 8);
  EXPECT_EQ(DrawGraphic(0, 0, -1, TRUE), -1);
  EXPECT_EQ(DrawGraphic(0, 0, g + 1, TRUE), -1);
  EXPECT_EQ(DrawGraphic(0, 0, g ^ 0x00010000, TRUE), -1);  // other check number
  GraphicCheck(g)->header.asyncLoadCount = 1;                 // still loading
  EXPECT_EQ(DrawGraphic(0, 0, g, TRUE), -1);
  GraphicCheck(g);
  reinterpret_cast<GraphicRecord*>(GraphicTable.slots[g & 0xFFFF])->header.asyncLoadCount = 0;
  FlushVertexBatch(0);
  ClearCalls();
  ASSERT_EQ(DrawFilledBox(50, 40, 10, 20, 0x102030), 0);
  ASSERT_EQ(VertexBatch.count, 6);
  EXPECT_EQ(VertexBatch.type, kVertexNoTexture);
  const Vertex2D* v = reinterpret_cast<const Vertex2D*>(VertexBatch.buffers[0]);
  EXPECT_FLOAT_EQ(v[0].x, 9.5f);
  EXPECT_FLOAT_EQ(v[3].y, 39.5f);
  EXPECT_EQ(v[0].diffuse, 0xFF102030u);
  DrawGraphic(0, 0, g, TRUE);  // back to textured: the untextured run goes first
  EXPECT_EQ(DrawCalls(), 1);
  EXPECT_EQ(SimDevice.Calls[SimFindCall(kCallDrawPrimitiveUP)].arg[2], 20u);
}

}  // namespace
