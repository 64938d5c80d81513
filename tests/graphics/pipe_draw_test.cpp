// The vertex batch, the state cache and the vertices of 2D drawing, on the simulated device.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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
  const Vertex2DTex* Batch() {
    return reinterpret_cast<const Vertex2DTex*>(VertexBatch.buffers[1]);
  }
  int DrawCalls() { return SimCountCalls(kCallDrawPrimitiveUP); }
  int StateCalls() {
    return SimCountCalls(kCallSetRenderState) + SimCountCalls(kCallSetSamplerState) +
           SimCountCalls(kCallSetTextureStageState) + SimCountCalls(kCallSetTexture);
  }
  // The last value given to a render state, or -1.
  int64_t LastRenderState(uint32_t state) {
    for (int i = SimDevice.callCount - 1; i >= 0; i--)
      if (SimDevice.calls[i].id == kCallSetRenderState && SimDevice.calls[i].arg[0] == state)
        return SimDevice.calls[i].arg[1];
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
  EXPECT_EQ(SimDevice.calls[draw].arg[0], 4u);   // triangle list
  EXPECT_EQ(SimDevice.calls[draw].arg[1], 20u);  // two triangles per sprite
  EXPECT_EQ(SimDevice.calls[draw].arg[2], 28u);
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
  EXPECT_EQ(SimDevice.calls[first].arg[1], (uint32_t)full * 2);
  EXPECT_EQ(SimDevice.calls[SimFindCall(kCallDrawPrimitiveUP, first + 1)].arg[1], 11u * 2);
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
  EXPECT_EQ(SimDevice.calls[draw].arg[1], 4u);
  // The blend enable reached the device only after the earlier sprites were drawn.
  int blend = -1;
  for (int i = 0; i < SimDevice.callCount; i++)
    if (SimDevice.calls[i].id == kCallSetRenderState &&
        SimDevice.calls[i].arg[0] == kRsAlphaBlendEnable)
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
  int waits = HostPresent.inactiveWaits;
  EXPECT_EQ(SetBlendMode(0, 0), 0);  // already set: no flush, no wait
  EXPECT_EQ(HostPresent.inactiveWaits, waits);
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

// A run of sprites sends its states once; a state that other drawing changed between two sprites
// of the run is put back by the next one.
TEST_F(PipeDraw, RunsSendTheirStatesOnceAndPutBackWhatOthersChanged) {
  int g = MakeGraphic(16, 16, true);
  DrawGraphic(0, 0, g, TRUE);
  ClearCalls();
  for (int i = 0; i < 5; i++) DrawGraphic(10 * i, 0, g, TRUE);
  EXPECT_EQ(StateCalls(), 0);
  struct Case {
    const char* name;
    void (*change)();
    DevCallId call;
    uint32_t arg0, arg1;  // the call that puts the state back (arg1 ~0: any)
  } cases[] = {
      {"cull mode", [] { SetRenderStateCached(kRsCullMode, 3); }, kCallSetRenderState, kRsCullMode,
       kCullNone},
      {"Z test", [] { SetRenderStateCached(kRsZEnableState, 1); }, kCallSetRenderState,
       kRsZEnableState, 0},
      {"lighting", [] { SetRenderStateCached(kRsLighting, 1); }, kCallSetRenderState, kRsLighting,
       0},
      {"address mode", [] { SetSamplerStateCached(2, kSampAddressV, 1); }, kCallSetSamplerState, 2,
       kSampAddressV},
      {"texture", [] { ForgetBoundTexture(); }, kCallSetTexture, 0, ~0u},
  };
  for (const Case& c : cases) {
    c.change();
    FlushVertexBatch(0);
    ClearCalls();
    ASSERT_EQ(DrawGraphic(20, 20, g, TRUE), 0);
    int found = -1;
    for (int i = 0; i < SimDevice.callCount && found < 0; i++) {
      const SimCallRecord& r = SimDevice.calls[i];
      if (r.id == c.call && (c.arg0 == ~0u || r.arg[0] == c.arg0) &&
          (c.arg1 == ~0u || r.arg[1] == c.arg1))
        found = i;
    }
    EXPECT_GE(found, 0) << c.name << " put back";
    ClearCalls();
    DrawGraphic(30, 20, g, TRUE);
    EXPECT_EQ(StateCalls(), 0) << c.name << ": the run goes on with nothing to send";
  }
  FlushVertexBatch(0);
  DeleteGraphic(g);
}

TEST_F(PipeDraw, BlendModesAndAlphaKindsBecomeDeviceStates) {
  int test = MakeGraphic(16, 16, false), alpha = MakeGraphic(16, 16, true);
  struct Case {
    int handle, transparent, mode;
    int64_t alphaTest, blend, src, dest, op;
  } cases[] = {
      {test, TRUE, 0, 1, 0, -2, -2, -2},  // alpha test, cut at 16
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

// Modes 4-16 of the blend table, drawn opaque (no texture alpha to force blending on).
TEST_F(PipeDraw, BlendModesFourToSixteen) {
  int g = MakeGraphic(16, 16, false);
  struct Case {
    int mode;
    int64_t blend, src, dest, op;
  } cases[] = {
      {4, 1, kBlendZero, kBlendSrcColor, kBlendOpAdd},
      {5, 1, kBlendSrcAlpha, kBlendOne, kBlendOpAdd},
      {6, 0, 0, 0, 0},
      {7, 0, 0, 0, 0},
      {8, 1, kBlendZero, kBlendOne, kBlendOpAdd},
      {9, 1, kBlendInvDestColor, kBlendZero, kBlendOpAdd},
      {10, 1, kBlendSrcAlpha, kBlendInvSrcAlpha, kBlendOpAdd},
      {11, 1, kBlendZero, kBlendSrcColor, kBlendOpAdd},
      {12, 1, kBlendSrcAlpha, kBlendInvSrcAlpha, kBlendOpAdd},
      {13, 1, kBlendSrcAlpha, kBlendOne, kBlendOpAdd},
      {14, 1, kBlendOne, kBlendZero, kBlendOpAdd},
      {15, 1, kBlendOne, kBlendInvSrcAlpha, kBlendOpAdd},
      {16, 1, kBlendSrcAlpha, kBlendOne, kBlendOpRevSubtract},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(SetBlendMode(c.mode, 100), 0);
    ASSERT_EQ(DrawGraphic(0, 0, g, FALSE), 0);
    EXPECT_EQ(StateCache.renderState[kRsAlphaBlendEnable], (uint32_t)c.blend);
    if (c.blend) {
      EXPECT_EQ(StateCache.renderState[kRsSrcBlend], (uint32_t)c.src);
      EXPECT_EQ(StateCache.renderState[kRsDestBlend], (uint32_t)c.dest);
      EXPECT_EQ(StateCache.renderState[kRsBlendOp], (uint32_t)c.op);
    }
    // The diffuse alpha carries the blend parameter in every mode but 0.
    EXPECT_EQ(Batch()[VertexBatch.count - 6].diffuse >> 24, 100u);
  }
}

// What each batch reached the device with, recorded as it is drawn.
struct SentBatch {
  uint32_t stride, diffuse, src, dest, op, blendOn;
};
std::vector<SentBatch> sentBatches;
void RecordBatch(uint32_t, uint32_t, const void* data, uint32_t stride) {
  const StateCacheRecord& c = StateCache;
  uint32_t diffuse;
  memcpy(&diffuse, static_cast<const unsigned char*>(data) + 16, 4);
  sentBatches.push_back({stride, diffuse, c.renderState[kRsSrcBlend], c.renderState[kRsDestBlend],
                         c.renderState[kRsBlendOp], c.renderState[kRsAlphaBlendEnable]});
}

// Without blend operations, mode 3 inverts the rectangle with a white box, adds the graphic in
// mode 5, and inverts again; the caller's mode, parameter and brightness come back afterwards.
TEST_F(PipeDraw, SubtractionIsEmulatedWithoutBlendOperations) {
  DeviceCaps.subtractiveBlend = 0;
  int g = MakeGraphic(20, 10, true);
  SetBrightness(200, 100, 50);
  SetBlendMode(3, 150);
  FlushVertexBatch(0);
  sentBatches.clear();
  SimDevice.drawHook = RecordBatch;
  ASSERT_EQ(DrawGraphic(5, 6, g, TRUE), 0);
  FlushVertexBatch(0);
  SimDevice.drawHook = nullptr;
  ASSERT_EQ(sentBatches.size(), 3u);
  for (int box : {0, 2}) {
    SCOPED_TRACE(box);
    EXPECT_EQ(sentBatches[box].stride, 20u);  // untextured
    EXPECT_EQ(sentBatches[box].diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(sentBatches[box].blendOn, 1u);
    EXPECT_EQ(sentBatches[box].src, kBlendInvDestColor);
    EXPECT_EQ(sentBatches[box].dest, kBlendZero);
  }
  EXPECT_EQ(sentBatches[1].stride, 28u);
  EXPECT_EQ(sentBatches[1].diffuse, 0x96C86432u);  // parameter 150, brightness kept
  EXPECT_EQ(sentBatches[1].src, kBlendSrcAlpha);
  EXPECT_EQ(sentBatches[1].dest, kBlendOne);
  EXPECT_EQ(sentBatches[1].op, kBlendOpAdd);
  EXPECT_EQ(DrawState.blendMode, 3);
  EXPECT_EQ(DrawState.blendParam, 150);
  EXPECT_EQ(DrawState.brightRed, 200);
  EXPECT_EQ(DrawState.brightBlue, 50);
  // With blend operations the device subtracts in one batch.
  DeviceCaps.subtractiveBlend = 1;
  sentBatches.clear();
  SimDevice.drawHook = RecordBatch;
  ASSERT_EQ(DrawGraphic(5, 6, g, TRUE), 0);
  FlushVertexBatch(0);
  SimDevice.drawHook = nullptr;
  ASSERT_EQ(sentBatches.size(), 1u);
  EXPECT_EQ(sentBatches[0].op, kBlendOpRevSubtract);
}

// A blend graphic adds a second texture: its coordinates come first in each vertex, offset by
// the blend offset; the graphic's own come second. Its value masks the graphic's alpha.
TEST_F(PipeDraw, BlendGraphicDrawsWithTwoTextures) {
  int g = MakeGraphic(100, 50);      // texture 128 x 64
  int blend = MakeGraphic(128, 64);  // texture 128 x 64
  int small = MakeGraphic(50, 50);
  EXPECT_EQ(SetBlendGraphic(blend + 1, 0, 10, 0), -1);
  EXPECT_EQ(SetBlendGraphic(blend, 2, 10, 0), -1);
  ASSERT_EQ(SetBlendGraphic(small, 0, 128, 0), 0);
  EXPECT_EQ(DrawGraphic(0, 0, g, TRUE), -1);  // the blend graphic must cover the graphic
  ASSERT_EQ(SetBlendGraphic(blend, 0, 300, 0), 0);
  DrawState.blendOffsetX = 4;
  DrawState.blendOffsetY = 2;
  FlushVertexBatch(0);
  ClearCalls();
  ASSERT_EQ(DrawGraphic(10, 20, g, TRUE), 0);
  ASSERT_EQ(VertexBatch.type, kVertexTwoTextures);
  ASSERT_EQ(VertexBatch.count, 6);
  const auto* v = reinterpret_cast<const Vertex2DTex2*>(VertexBatch.buffers[2]);
  struct Want {
    float x, y, u1, v1, u2, v2;
  } want[4] = {{9.5f, 19.5f, 4.0f / 128, 2.0f / 64, 0, 0},
               {109.5f, 19.5f, 104.0f / 128, 2.0f / 64, 100.0f / 128, 0},
               {9.5f, 69.5f, 4.0f / 128, 52.0f / 64, 0, 50.0f / 64},
               {109.5f, 69.5f, 104.0f / 128, 52.0f / 64, 100.0f / 128, 50.0f / 64}};
  static const int order[6] = {0, 1, 2, 3, 2, 1};
  for (int i = 0; i < 6; i++) {
    SCOPED_TRACE(i);
    const Want& w = want[order[i]];
    EXPECT_FLOAT_EQ(v[i].x, w.x);
    EXPECT_FLOAT_EQ(v[i].y, w.y);
    EXPECT_FLOAT_EQ(v[i].u1, w.u1);
    EXPECT_FLOAT_EQ(v[i].v1, w.v1);
    EXPECT_FLOAT_EQ(v[i].u2, w.u2);
    EXPECT_FLOAT_EQ(v[i].v2, w.v2);
    EXPECT_EQ(v[i].specular, 0xFFFFFFFFu);
  }
  EXPECT_EQ(v[0].diffuse, DrawState.diffuse);
  FlushVertexBatch(0);
  int draw = SimFindCall(kCallDrawPrimitiveUP);
  ASSERT_GE(draw, 0);
  EXPECT_EQ(SimDevice.calls[draw].arg[2], 40u);
  EXPECT_EQ(StateCache.fvf, kFvf2DTex2);
  // Stage 0 draws the graphic from the second pair, stage 1 holds the blend texture and makes
  // the mask (value x ratio, the ratio clamped to 255), stage 2 applies it; blending is on.
  DevTexture* blendTexture = GraphicCheck(blend)->textureSet->tiles[0].texture;
  EXPECT_EQ(StateCache.deviceBlendTexture, blendTexture);
  EXPECT_EQ(StateCache.stageState[0][kTssTexCoordIndex], 1u);
  EXPECT_EQ(StateCache.stageState[1][kTssTexCoordIndex], 0u);
  EXPECT_EQ(StateCache.stageState[1][kTssAlphaOp], kTopModulate);
  EXPECT_EQ(StateCache.stageState[1][kTssResultArg], kTaTemp);
  EXPECT_EQ(StateCache.stageState[2][kTssAlphaArg2], kTaTemp);
  EXPECT_EQ(StateCache.renderState[kRsTextureFactor], 0xFFFFFFFFu);
  EXPECT_EQ(StateCache.renderState[kRsAlphaBlendEnable], 1u);
  // The wipe: border (100) minus the value; the border is the factor's alpha.
  ASSERT_EQ(SetBlendGraphic(blend, 1, 100, 70), 0);
  ASSERT_EQ(DrawGraphic(600, 0, g, TRUE), 0);  // cut at the right edge of the screen
  EXPECT_EQ(StateCache.stageState[1][kTssAlphaOp], kTopSubtract);
  EXPECT_EQ(StateCache.stageState[1][kTssAlphaArg1], kTaTFactor);
  EXPECT_EQ(StateCache.renderState[kRsTextureFactor], 0x64FFFFFFu);
  EXPECT_FLOAT_EQ(v[1].x, 639.5f);
  EXPECT_FLOAT_EQ(v[1].u2, 40.0f / 128);
  EXPECT_FLOAT_EQ(v[1].u1, 44.0f / 128);
  // -1 takes the second texture away again.
  ASSERT_EQ(SetBlendGraphic(-1, 0, 0, 0), 0);
  EXPECT_EQ(VertexBatch.count, 0);  // flushed
  ASSERT_EQ(DrawGraphic(0, 0, g, TRUE), 0);
  EXPECT_EQ(VertexBatch.type, kVertexOneTexture);
  EXPECT_EQ(StateCache.stageState[1][kTssColorOp], kTopDisable);
  EXPECT_EQ(StateCache.deviceBlendTexture, nullptr);
  DrawState.blendOffsetX = DrawState.blendOffsetY = 0;
}

TEST_F(PipeDraw, VerticesOfPlainStretchedMirroredAndCutOutDraws) {
  int g = MakeGraphic(100, 50);  // texture 128 x 64
  FlushVertexBatch(0);
  const float u1 = 100.0f / 128, v1 = 50.0f / 64;
  struct Vtx {
    float x, y, u, v;
  };
  auto expectQuad = [&](const Vtx(&want)[4]) {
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
  expectQuad(
      {{-0.5f, -0.5f, 0, 0}, {99.5f, -0.5f, u1, 0}, {-0.5f, 49.5f, 0, v1}, {99.5f, 49.5f, u1, v1}});
  ASSERT_EQ(DrawGraphicExtend(10, 20, 210, 45, g, TRUE), 0);
  expectQuad(
      {{9.5f, 19.5f, 0, 0}, {209.5f, 19.5f, u1, 0}, {9.5f, 44.5f, 0, v1}, {209.5f, 44.5f, u1, v1}});
  ASSERT_EQ(DrawGraphicMirrored(10, 20, g, TRUE), 0);
  expectQuad(
      {{109.5f, 19.5f, 0, 0}, {9.5f, 19.5f, u1, 0}, {109.5f, 69.5f, 0, v1}, {9.5f, 69.5f, u1, v1}});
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
  expectQuad(
      {{9.5f, 9.5f, 0, 0}, {109.5f, 19.5f, u1, 0}, {9.5f, 59.5f, 0, v1}, {109.5f, 69.5f, u1, v1}});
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
  EXPECT_EQ(SimDevice.calls[SimFindCall(kCallDrawPrimitiveUP)].arg[1], 2u);
}

TEST_F(PipeDraw, BadHandlesAndTheFilledBox) {
  int g = MakeGraphic(8, 8);
  EXPECT_EQ(DrawGraphic(0, 0, -1, TRUE), -1);
  EXPECT_EQ(DrawGraphic(0, 0, g + 1, TRUE), -1);
  EXPECT_EQ(DrawGraphic(0, 0, g ^ 0x00010000, TRUE), -1);  // other check number
  GraphicCheck(g)->header.asyncLoadCount = 1;              // still loading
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
  EXPECT_EQ(SimDevice.calls[SimFindCall(kCallDrawPrimitiveUP)].arg[2], 20u);
}

}  // namespace
