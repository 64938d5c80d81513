// Filters and blends on the device: one quad per pass from the source texture into the
// destination surface with the filter's pixel shader; a work graphic when the source cannot be
// read while it is written.
#include "graphics/shaders/filters.h"
#include "core/log_lines.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "graphics/device/device_ops.h"
#include "graphics/device_formats.h"
#include "graphics/draw_target.h"
#include "graphics/graphic_record.h"
#include "graphics/render_state.h"
#include "graphics/render_state_internal.h"
#include "graphics/shaders/filter_internal.h"
#include "graphics/shaders/shader_constants.h"
#include "graphics/shaders/shader_draw.h"
#include "graphics/shaders/shader_objects.h"
#include "graphics/vertex_batch.h"

namespace LmLib {

// Nonzero lets RunJob draw a pointwise pass straight into the texture it reads, when it reads the
// same spot it writes. Zero sends every such pass through a work graphic and a copy back.
int InPlaceFilterOk;

// Succeeds only for a device-path graphic made of one piece on one tile. The area's x and y are
// texels, taken from the piece's first corner and rounded to the nearest whole texel, so a UV of
// 0.25 on a 512-wide texture gives x = 128 even when the stored float is slightly off.
bool AreaOf(int handle, GraphicArea* out) {
  GraphicRecord* g = GraphicCheck(handle);
  if (!g || !g->textureSet || !g->textureSet->params.v[kTpDevicePath] || g->pieceCount != 1 ||
      g->textureSet->tileCount != 1)
    return false;
  TextureTile* t = g->pieces[0].tile;
  if (!t || !t->texture || t->textureWidth <= 0 || t->textureHeight <= 0) return false;
  out->graphic = g;
  out->tile = t;
  out->x = (int)std::lround(g->pieces[0].corners[0].u * t->textureWidth);
  out->y = (int)std::lround(g->pieces[0].corners[0].v * t->textureHeight);
  out->width = g->width;
  out->height = g->height;
  return true;
}

namespace {

constexpr uint32_t kFvfXyzwTex = 0x4142;   // XYZW, diffuse, one texture: the batch's layout
constexpr uint32_t kFvfXyzRhwTex = 0x144;  // the same read as pre-transformed, for no shaders
constexpr uint32_t kPrimTriangleStrip = 5;
constexpr int kFilterRegister = 16;  // first pixel float register of the filters (set 1)
// Sizes DeviceJob::constants as 4 × 64 floats. A down-scale by 8 needs 8 × 8 offsets and fills all
// 64 registers.
constexpr int kMaxFilterRegisters = 64;
constexpr char kSm3VertexShader[] = "FilterPass_VS30.vso";

// Both ends are inclusive.
bool InRange(int v, int low, int high) { return v >= low && v <= high; }

// Results go only into graphics made to be drawn to, on either path.
bool Drawable(const GraphicRecord* g) {
  return g->textureSet && g->textureSet->params.v[kTpDrawTarget];
}

// Everything one RunPass needs. The pointers are borrowed from the DeviceJob or the caller's
// locals and must outlive the pass.
struct FilterPass {
  const GraphicArea* source;
  int sourceW, sourceH;       // texels of the source the quad covers
  const GraphicArea* second;  // sampler 1, or null
  DevSurface* target;
  int targetX, targetY, width, height;  // destination rectangle in the target's pixels
  DevVertexShader* vertexShader;        // null: the base vertex shader
  DevPixelShader* shader;
  const float* constants;  // pixel float registers from c16 on (set 1)
  int constantCount;
};

// The position has z 0 and w 1, the diffuse colour is opaque white, and there is one texture
// coordinate pair.
void FilterVertex(Vertex2DTex* v, float x, float y, float u, float vv) {
  *v = {x, y, 0.0f, 1.0f, 0xFFFFFFFFu, u, vv};
}

// Filters sample texel centres: nearest, clamped.
void PointSampling(uint32_t stage) {
  // The cached setters skip device calls when the value is already set.
  SetSamplerStateCached(stage, kSampMagFilter, kFilterPoint);
  SetSamplerStateCached(stage, kSampMinFilter, kFilterPoint);
  SetSamplerStateCached(stage, kSampMipFilter, kFilterNone);
  SetSamplerStateCached(stage, kSampAddressU, kAddressClamp);
  SetSamplerStateCached(stage, kSampAddressV, kAddressClamp);
}

void DrawPassQuad(const FilterPass& p) {
  const GraphicArea& s = *p.source;
  float tw = (float)s.tile->textureWidth, th = (float)s.tile->textureHeight;
  float u0 = s.x / tw, v0 = s.y / th, u1 = (s.x + p.sourceW) / tw, v1 = (s.y + p.sourceH) / th;
  float x0 = p.targetX - 0.5f, y0 = p.targetY - 0.5f;
  float x1 = x0 + p.width, y1 = y0 + p.height;
  Vertex2DTex quad[4];
  FilterVertex(&quad[0], x0, y0, u0, v0);
  FilterVertex(&quad[1], x1, y0, u1, v0);
  FilterVertex(&quad[2], x0, y1, u0, v1);
  FilterVertex(&quad[3], x1, y1, u1, v1);
  // The scene is opened only for this draw and closed again, so nothing later finds it left open.
  BeginSceneOnce();
  DevDrawPrimitiveUP(kPrimTriangleStrip, 2, quad, sizeof(Vertex2DTex));
  EndSceneIfOpen();
}

// Draws from now on go to the whole of the target with nothing but the pass's own stages: no
// blending, tests, fog, lighting or culling, and point sampling so texels map one to one.
void BeginOffscreenPass(DevSurface* target, const DevSurfaceDesc& desc) {
  // Pending 2D vertices must reach the old target with the old states before anything here
  // changes.
  FlushVertexBatch(0);
  EndSceneIfOpen();
  DevSetRenderTarget(0, target);
  // The pass does no depth test, so no depth surface stays bound. RestoreDrawTarget puts it back.
  DevSetDepthStencilSurface(nullptr);
  SetViewportCached(0, 0, (int)desc.Width, (int)desc.Height);
  for (uint32_t s :
       {kRsAlphaBlendEnable, kRsAlphaTestEnable, kRsZEnableState, kRsFogEnable, kRsLighting})
    SetRenderStateCached(s, 0);
  SetRenderStateCached(kRsCullMode, kCullNone);
  SetRenderStateCached(kRsFillMode, kFillSolid);
  PointSampling(0);
  // -1 marks the cached filter mode as unknown, so the next 2D draw sets its own sampling again
  // instead of keeping point sampling.
  StateCache.appliedFilterMode = -1;
}

// Returns -1 only when the target is missing or its description fails. The device calls after that
// are not checked, and the pass returns 0. Each pass leaves the constant sets at 1 and the filter
// registers reset, so passes can run back to back.
int RunPass(const FilterPass& p) {
  DevSurfaceDesc desc;
  if (!p.target || !DevSucceeded(DevSurfaceGetDesc(p.target, &desc))) return -1;
  BeginOffscreenPass(p.target, desc);
  if (p.second) PointSampling(1);

  // The filter registers live outside the default selection. The selection goes back to 1 at the
  // end of the pass.
  SelectShaderConstantSets(3);
  float w = (float)desc.Width, h = (float)desc.Height;
  // Scale and offset from the target's pixels. For a 256 × 128 target the register holds
  // (0.0078125, -0.015625, -1, 1).
  const float viewport[4] = {2.0f / w, -2.0f / h, -1.0f, 1.0f};
  SetShaderConstants(kConstVertexFloat, kConstSetFilter, 1, viewport, 1, 0);
  if (p.constantCount > 0)
    SetShaderConstants(kConstPixelFloat, kConstSetFilter, kFilterRegister, p.constants,
                       p.constantCount, 0);
  DevSetVertexShader(p.vertexShader ? p.vertexShader : BaseVertexShader);
  DevSetPixelShader(p.shader);
  StateCache.shadersBound = 1;  // the next 2D draw binds its own shaders again
  ForgetBaseShaderBinding();
  SetFvfCached(kFvfXyzwTex);
  DevSetTexture(0, p.source->tile->texture);
  // The texture was set directly, past the cache, so the cache must not assume it still knows the
  // bound texture or its stage states.
  StateCache.deviceTextureKnown = 0;
  StateCache.textureStateDirty = 1;
  if (p.second) DevSetTexture(1, p.second->tile->texture);

  DrawPassQuad(p);

  if (p.second) {
    // The two-texture drawing finds stage 1 empty and binds its blend texture again.
    DevSetTexture(1, nullptr);
    StateCache.deviceBlendTexture = nullptr;
    StateCache.blendStateDirty = 1;
  }
  // Filters write their registers without marking them used and give them back afterwards.
  ResetShaderConstants(kConstVertexFloat, kConstSetFilter, 1, 1);
  if (p.constantCount > 0)
    ResetShaderConstants(kConstPixelFloat, kConstSetFilter, kFilterRegister, p.constantCount);
  SelectShaderConstantSets(1);
  return 0;
}

// Null for anything that is not a draw target with at least one tile. Every caller treats null as
// failure.
DevSurface* TargetSurface(GraphicRecord* g) {
  return g && g->textureSet && g->textureSet->params.v[kTpDrawTarget] && g->textureSet->tileCount
             ? g->textureSet->tiles[0].surface
             : nullptr;
}

// Restores what the 2D drawing expects after the passes: its target, depth surface, viewport.
void RestoreDrawTarget() {
  FlushVertexBatch(0);
  SetDrawTargetAgain();
}

// 8 gives 7, 16 gives 15, and any other value gives 31. Radius + 1 weights then fill 2, 4 or 8
// registers, and 32 weights fit GaussWeightsN's local array.
int GaussRadius(int reach) { return reach == 8 ? 7 : reach == 16 ? 15 : 31; }

// True when each of the four output channels takes one source channel as it is. p[4] is not looked
// at.
bool MixIsSwizzle(const int p[5]) {
  for (int i = 0; i < 4; i++)
    if (p[i] > kGraphicMixAlpha) return false;
  return true;
}

// The named pixel shader of a filter, or null for a channel mix that the RGBA-mix pack serves.
const char* FilterShaderName(int kind, const int p[5]) {
  switch (kind) {
    case kGraphicFilterMono: return "Mono.pso";
    case kGraphicFilterInvert: return "Invert.pso";
    case kGraphicFilterDownScale:
      // Any value other than 2 or 4 selects the ×8 shader. FilterOutputSize lets only 2, 4 and 8
      // through.
      return p[0] == 2 ? "DownScaleX2.pso" : p[0] == 4 ? "DownScaleX4.pso" : "DownScaleX8.pso";
    case kGraphicFilterGauss:
      return p[0] == 8    ? "Gauss_08Pixel_PS.pso"
             : p[0] == 16 ? "Gauss_16Pixel_PS.pso"
                          : "Gauss_32Pixel_PS.pso";
    case kGraphicFilterLevel: return "Level.pso";
    case kGraphicFilterTwoColor: return "TwoColor.pso";
    case kGraphicFilterGradientMap: return "GradientMap.pso";
    case kGraphicFilterGradientMapRev: return "GradientMapRev.pso";
    case kGraphicFilterHsb:
      return p[0] == 0   ? "Hsb_HSB_TO_RGB.pso"
             : p[0] == 1 ? "Hsb_HSB_HLOCK.pso"
                         : "Hsb_RGB_TO_HSB.pso";
    case kGraphicFilterBrightClip:
      // p[2] selects the fill variant, and p[0] == 0 selects the "greater" side.
      if (p[2]) return p[0] == 0 ? "BrightClipFillGreater.pso" : "BrightClipFillLess.pso";
      return p[0] == 0 ? "BrightClipGreater.pso" : "BrightClipLess.pso";
    case kGraphicFilterPremultipliedAlpha: return "PremultipliedAlpha.pso";
    default: return MixIsSwizzle(p) ? nullptr : "Mix_Base.pso";
  }
}

// Down-scale by 8 and Gauss at reach 16 or 32 need the shader-model-3 vertex shader too. When
// those shaders cannot be made, GraphicFilterBlt falls back to the software filter.
bool NeedsShaderModel3(int kind, const int p[5]) {
  return (kind == kGraphicFilterDownScale && p[0] == 8) ||
         (kind == kGraphicFilterGauss && p[0] > 8);
}

// Splits 0xRRGGBB into floats with alpha 1. For example, 0x336699 gives (0.2, 0.4, 0.6, 1).
void PutColor(float* c, int rgb) {
  c[0] = ((rgb >> 16) & 255) / 255.0f;
  c[1] = ((rgb >> 8) & 255) / 255.0f;
  c[2] = (rgb & 255) / 255.0f;
  c[3] = 1.0f;
}

// Luminance weights (77, 150, 29) / 256 and the border of the two-colour and clip filters,
// half a step off the whole-number border so that float rounding cannot move a pixel across.
int LuminanceBorder(float* c, int border, float halfStep) {
  const float weights[4] = {77 / 256.0f, 150 / 256.0f, 29 / 256.0f, 0.0f};
  memcpy(c, weights, sizeof(weights));
  c[4] = (256.0f * border + halfStep) / 65280.0f;
  c[5] = c[6] = c[7] = 0.0f;
  return 2;
}

// vertical picks the step axis: x for the first Gauss pass, y for the second. Reach 8 writes its 8
// weights (2 registers), 7 offset registers (one per tap distance) and 2 clamp registers, 11 in
// all. Wider reaches write the weights, one step register and one clamp register. Reach 16 gives 4
// + 2 = 6 registers, with the step at c[16] and the clamp at c[20..23].
int GaussConstants(int reach, int strength, const GraphicArea& s, int vertical, float* c) {
  float dx = 1.0f / s.tile->textureWidth, dy = 1.0f / s.tile->textureHeight;
  float sx = vertical ? 0.0f : dx, sy = vertical ? dy : 0.0f;
  int radius = GaussRadius(reach);
  float* clamp;
  int count;
  if (reach == 8) {
    GaussWeights(strength, c);
    for (int k = 1; k <= 7; k++) {
      float* o = c + 8 + (k - 1) * 4;
      o[0] = k * sx, o[1] = k * sy, o[2] = o[3] = 0.0f;
    }
    // Upper corner in c25, lower corner in c26.
    c[36] = (s.x + s.width - 0.5f) * dx, c[37] = (s.y + s.height - 0.5f) * dy;
    c[38] = c[39] = 0.0f;
    c[40] = (s.x + 0.5f) * dx, c[41] = (s.y + 0.5f) * dy, c[42] = c[43] = 0.0f;
    return 11;
  } else {
    int weightRegisters = (radius + 1) / 4;
    GaussWeightsN(strength, radius, c);
    float* step = c + 4 * weightRegisters;
    step[0] = sx, step[1] = sy, step[2] = step[3] = 0.0f;
    clamp = step + 4;
    count = weightRegisters + 2;
  }
  // The clamp holds the texel centres of the area's last and first texels, so taps never sample
  // outside the area.
  clamp[0] = (s.x + s.width - 0.5f) * dx;
  clamp[1] = (s.y + s.height - 0.5f) * dy;
  clamp[2] = (s.x + 0.5f) * dx;
  clamp[3] = (s.y + 0.5f) * dy;
  return count;
}

// One register per sample, each offset (t - n/2 + 0.5) texels. n = 2 gives -0.5 and +0.5. n = 4
// gives -1.5, -0.5, 0.5 and 1.5 along each axis. Returns n² registers.
int DownScaleConstants(int n, const GraphicArea& s, float* c) {
  float dx = 1.0f / s.tile->textureWidth, dy = 1.0f / s.tile->textureHeight;
  for (int ty = 0; ty < n; ty++)
    for (int tx = 0; tx < n; tx++) {
      float* o = c + 4 * (ty * n + tx);
      o[0] = (tx - n / 2 + 0.5f) * dx, o[1] = (ty - n / 2 + 0.5f) * dy, o[2] = o[3] = 0.0f;
    }
  return n * n;
}

// g is the gradient graphic, not the source. c[4] and c[6] are the texture coordinates of its
// first texel centre, c[5] is one texel step along u, and c[7] is the last index. A 256-wide
// gradient gives c[7] = 255.
int GradientConstants(const GraphicArea& g, float* c) {
  float w = (float)g.width, scale = 255.0f * w / 65536.0f;
  c[0] = 77 * scale, c[1] = 150 * scale, c[2] = 29 * scale, c[3] = 0.25f * w / 65536.0f;
  c[4] = (g.x + 0.5f) / g.tile->textureWidth;
  c[5] = 1.0f / g.tile->textureWidth;
  c[6] = (g.y + 0.5f) / g.tile->textureHeight;
  c[7] = w - 1.0f;
  return 2;
}

// Zeroes five registers. Each of c16 to c19 gets a 1 at the source channel its output takes, and
// c20 gets a 1 in each component whose output is kGraphicMixFull. Any other choice leaves its row
// and its c20 entry zero.
int MixConstants(const int p[5], float* c) {
  memset(c, 0, 20 * sizeof(float));
  for (int out = 0; out < 4; out++) {
    if (p[out] <= kGraphicMixAlpha)
      c[4 * out + p[out]] = 1.0f;
    else if (p[out] == kGraphicMixFull)
      c[16 + out] = 1.0f;
  }
  return 5;
}

// The pass constants of a filter (pixel float registers from c16 on); their count.
int PassConstants(int kind, const int p[5], const GraphicArea& s, const GraphicArea* second,
                  int vertical, float* c) {
  switch (kind) {
    case kGraphicFilterMono: {
      const float weights[4] = {0.299f, 0.587f, 0.114f, 0.0f};
      memcpy(c, weights, sizeof(weights));
      return 1;
    }
    case kGraphicFilterDownScale: return DownScaleConstants(p[0], s, c);
    case kGraphicFilterGauss: return GaussConstants(p[0], p[1], s, vertical, c);
    case kGraphicFilterLevel: {
      // FilterOutputSize guarantees p[1] > p[0] and p[2] ≥ 1, so neither division is by zero. p =
      // (0, 255, 100, …) gives c16 = (0, 1, 1, 0).
      const float level[8] = {p[0] / 255.0f, 255.0f / (p[1] - p[0]), 100.0f / p[2], 0.0f,
                              p[3] / 255.0f, (p[4] - p[3]) / 255.0f, 1e-6f,         0.0f};
      memcpy(c, level, sizeof(level));
      return 2;
    }
    case kGraphicFilterTwoColor:
      LuminanceBorder(c, p[0], -0.5f);
      PutColor(c + 8, p[1]);
      PutColor(c + 12, p[2]);
      return 4;
    case kGraphicFilterGradientMap:
    case kGraphicFilterGradientMapRev: return GradientConstants(*second, c);
    case kGraphicFilterHsb: {
      // p[1] is not range-checked, so the hue wraps into [0, 1). -90 degrees gives fmod(-0.25, 1)
      // = -0.25, then 0.75.
      double hue = std::fmod(p[1] / 360.0, 1.0);
      if (hue < 0) hue += 1.0;
      const float hsb[4] = {(float)hue, p[2] / 255.0f, p[3] / 255.0f, 0.0f};
      memcpy(c, hsb, sizeof(hsb));
      return 1;
    }
    case kGraphicFilterBrightClip:
      // The border is shifted half a step up for "greater" and down for "less". The fill colour is
      // black unless p[2] is set.
      LuminanceBorder(c, p[1], p[0] == 0 ? 0.5f : -0.5f);
      PutColor(c + 8, p[2] ? p[3] : 0);
      return 3;
    // A swizzle mix has its own shader and needs no constants.
    case kGraphicFilterRgbaMix: return MixIsSwizzle(p) ? 0 : MixConstants(p, c);
    default: return 0;
  }
}

struct ShaderPair {
  DevVertexShader* vertex;  // null: the base vertex shader
  DevPixelShader* pixel;
  bool sm3;
};

// The shaders of a filter; false when they cannot be made.
bool FilterShaders(int kind, const int p[5], ShaderPair* out) {
  out->vertex = nullptr;
  out->sm3 = NeedsShaderModel3(kind, p);
  const char* name = FilterShaderName(kind, p);
  if (!name) {
    out->pixel = RgbaMixPixelShader(p[0] + 4 * p[1] + 16 * p[2] + 64 * p[3]);
    return out->pixel != nullptr;
  }
  if (out->sm3 && !(out->vertex = FilterVertexShader(kSm3VertexShader))) return false;
  out->pixel = FilterPixelShader(name);
  return out->pixel != nullptr;
}

bool ShadersReady() { return Direct3DActive && DeviceState.device && DeviceCaps.shadersInUse; }

// One filter or blend on the device, the passes, the work graphic and the copy back included.
struct DeviceJob {
  GraphicArea from, to, second;
  bool hasSecond;
  bool pointwise;  // each output pixel reads only the pixel under it
  bool twoPass;    // Gauss: along x into the work graphic, then along y
  int outW, outH, sourceW, sourceH;
  ShaderPair shaders;
  int kind;
  const int* p;
  // Sized for the largest pass, down-scale by 8 at 64 registers.
  float constants[4 * kMaxFilterRegisters];
  int constantCount;
};

// Every pass draws outW × outH, and the second sampler is the same in each pass.
FilterPass PassOf(DeviceJob& j, const GraphicArea* source, GraphicArea* dest, int sourceW,
                  int sourceH) {
  return {source,
          sourceW,
          sourceH,
          j.hasSecond ? &j.second : nullptr,
          TargetSurface(dest->graphic),
          dest->x,
          dest->y,
          j.outW,
          j.outH,
          j.shaders.vertex,
          j.shaders.pixel,
          j.constants,
          j.constantCount};
}

// Three paths. Without a shared texture (or when the in-place conditions hold), one pass goes
// straight to the destination. Gauss always goes along x into a work graphic, then along y into
// the destination. Any other shared-texture case draws into the work graphic and copies that back
// unfiltered. For example, InvertGraphic with InPlaceFilterOk set takes the single direct pass.
int RunJob(DeviceJob& j) {
  // Reading and writing one texture in a pass is only trusted when the self-test said so and
  // the pass reads exactly the pixels it writes.
  bool sharesSource = j.from.tile->texture == j.to.tile->texture;
  bool sharesSecond = j.hasSecond && j.second.tile->texture == j.to.tile->texture;
  bool sameSpot = (!sharesSource || (j.from.x == j.to.x && j.from.y == j.to.y)) &&
                  (!sharesSecond || (j.second.x == j.to.x && j.second.y == j.to.y));
  bool inPlace = InPlaceFilterOk && j.pointwise && sameSpot;
  bool work = j.twoPass || ((sharesSource || sharesSecond) && !inPlace);
  if (!work) {
    int result = RunPass(PassOf(j, &j.from, &j.to, j.sourceW, j.sourceH));
    RestoreDrawTarget();
    return result;
  }
  int workHandle = MakeDrawableGraphic(j.outW, j.outH, 1);
  GraphicArea mid;
  // Every failure after the work graphic is made deletes it and restores the draw target.
  if (workHandle < 0 || !AreaOf(workHandle, &mid)) {
    if (workHandle >= 0) DeleteGraphic(workHandle);
    RestoreDrawTarget();
    return -1;
  }
  int result = RunPass(PassOf(j, &j.from, &mid, j.sourceW, j.sourceH));
  if (result == 0 && j.twoPass) {
    // The y pass reads the work graphic, so its offsets and clamp come from the work texture's
    // size and area. It reads outW × outH because the work graphic holds output-sized pixels.
    j.constantCount = PassConstants(j.kind, j.p, mid, nullptr, 1, j.constants);
    result = RunPass(PassOf(j, &mid, &j.to, j.outW, j.outH));
  } else if (result == 0) {
    // Both rectangles are outW × outH, so the copy is one to one.
    DevRect a = {mid.x, mid.y, mid.x + j.outW, mid.y + j.outH};
    DevRect b = {j.to.x, j.to.y, j.to.x + j.outW, j.to.y + j.outH};
    result = DevSucceeded(DevStretchRect(TargetSurface(mid.graphic), &a,
                                         TargetSurface(j.to.graphic), &b, kTexFilterNone))
                 ? 0
                 : -1;
  }
  RestoreDrawTarget();
  DeleteGraphic(workHandle);
  return result;
}

// Source and destination on the device; false when either is not a single-texture graphic or
// the destination cannot be drawn to.
bool DeviceAreas(int source, int dest, DeviceJob* j) {
  // The destination must also be a draw target with a surface.
  return AreaOf(source, &j->from) && AreaOf(dest, &j->to) && TargetSurface(j->to.graphic);
}

}  // namespace

// Copies a graphic into a new drawable graphic of the same size and returns the new handle, which
// is not deleted here, or -1. It needs a device but not shaders.
int CopyToDrawable(int handle) {
  GraphicArea from, to;
  if (!DeviceState.device || !AreaOf(handle, &from)) return -1;
  int work = MakeDrawableGraphic(from.width, from.height, 1);
  DevSurface* target = work >= 0 && AreaOf(work, &to) ? TargetSurface(to.graphic) : nullptr;
  DevSurfaceDesc desc;
  if (!target || !DevSucceeded(DevSurfaceGetDesc(target, &desc))) {
    if (work >= 0) DeleteGraphic(work);
    return -1;
  }
  BeginOffscreenPass(target, desc);
  // The fixed-function stages copy colour and alpha as they are.
  DevSetVertexShader(nullptr);
  DevSetPixelShader(nullptr);
  StateCache.shadersBound = 1;
  ForgetBaseShaderBinding();
  SetTextureStageStateCached(0, kTssColorOp, kTopSelectArg1);
  SetTextureStageStateCached(0, kTssColorArg1, kTaTexture);
  SetTextureStageStateCached(0, kTssAlphaOp, kTopSelectArg1);
  SetTextureStageStateCached(0, kTssAlphaArg1, kTaTexture);
  SetTextureStageStateCached(0, kTssTexCoordIndex, 0);
  SetTextureStageStateCached(1, kTssColorOp, kTopDisable);
  SetTextureStageStateCached(1, kTssAlphaOp, kTopDisable);
  StateCache.blendStateDirty = 1;
  // No vertex shader is bound, so the vertices are read as pre-transformed and x, y are used
  // directly as pixels.
  SetFvfCached(kFvfXyzRhwTex);
  DevSetTexture(0, from.tile->texture);
  StateCache.deviceTextureKnown = 0;
  StateCache.textureStateDirty = 1;
  FilterPass p = {&from,      from.width,  from.height, nullptr, target,  to.x, to.y,
                  from.width, from.height, nullptr,     nullptr, nullptr, 0};
  DrawPassQuad(p);
  RestoreDrawTarget();
  return work;
}

// Weights for tap distances 0 to radius of exp(-k²/2σ²) with σ = strength/100, normalised
// two-sided so w0 + 2·Σ w_k = 1. Zero or negative strength gives w0 = 1 and the rest 0. Strength
// 100 at radius 7 gives about 0.399, 0.242, 0.054.
void GaussWeightsN(int strength, int radius, float* weights) {
  double sigma = strength / 100.0, sum = 0, w[32];
  for (int k = 0; k <= radius; k++) {
    w[k] = sigma > 0 ? std::exp(-(double)k * k / (2 * sigma * sigma)) : (k == 0 ? 1.0 : 0.0);
    sum += k == 0 ? w[k] : 2 * w[k];
  }
  for (int k = 0; k <= radius; k++) weights[k] = (float)(w[k] / sum);
}

void GaussWeights(int strength, float weights[8]) { GaussWeightsN(strength, 7, weights); }

// Checks the parameters of each kind and gives the output size. Unknown kinds and empty outputs
// fail. A down-scale truncates: 30 × 30 by 4 gives 7 × 7, and 3 × 3 by 4 gives 0 and fails.
bool FilterOutputSize(int kind, const int p[5], int width, int height, int* outW, int* outH) {
  *outW = width, *outH = height;
  switch (kind) {
    case kGraphicFilterMono:
    case kGraphicFilterInvert:
    case kGraphicFilterPremultipliedAlpha: break;
    case kGraphicFilterDownScale:
      if (p[0] != 2 && p[0] != 4 && p[0] != 8) return false;
      *outW = width / p[0], *outH = height / p[0];
      break;
    case kGraphicFilterGauss:
      if ((p[0] != 8 && p[0] != 16 && p[0] != 32) || p[1] < 0) return false;
      break;
    case kGraphicFilterLevel:
      if (!InRange(p[0], 0, 254) || !InRange(p[1], p[0] + 1, 255) || !InRange(p[2], 1, 100000) ||
          !InRange(p[3], 0, 255) || !InRange(p[4], 0, 255))
        return false;
      break;
    case kGraphicFilterTwoColor:
      if (!InRange(p[0], 0, 255) || !InRange(p[1], 0, 0xFFFFFF) || !InRange(p[2], 0, 0xFFFFFF))
        return false;
      break;
    case kGraphicFilterGradientMap:
    case kGraphicFilterGradientMapRev:
      // p[0] is the gradient graphic's handle.
      if (!GraphicCheck(p[0])) return false;
      break;
    case kGraphicFilterHsb:
      if (!InRange(p[0], 0, 2) || !InRange(p[2], -255, 255) || !InRange(p[3], -255, 255))
        return false;
      break;
    case kGraphicFilterBrightClip:
      if (!InRange(p[0], 0, 1) || !InRange(p[1], 0, 255) || !InRange(p[2], 0, 1) ||
          (p[2] && !InRange(p[3], 0, 0xFFFFFF)))
        return false;
      break;
    case kGraphicFilterRgbaMix:
      // Only the first four parameters are checked.
      for (int i = 0; i < 4; i++)
        if (!InRange(p[i], kGraphicMixRed, kGraphicMixFull)) return false;
      break;
    default: return false;
  }
  return *outW > 0 && *outH > 0;
}

// Validates first, then takes the software path when shaders are not in use. Device-area failures
// return -1. Shader failures fall back to software only for the shader-model-3 cases.
int GraphicFilterBlt(int source, int dest, int kind, int param1, int param2, int param3, int param4,
                     int param5) {
  ClearLastError();
  const int p[5] = {param1, param2, param3, param4, param5};
  GraphicRecord* src = GraphicCheck(source);
  GraphicRecord* dst = GraphicCheck(dest);
  int outW, outH;
  if (!src || !dst || !Drawable(dst) ||
      !FilterOutputSize(kind, p, src->width, src->height, &outW, &outH) || dst->width < outW ||
      dst->height < outH)
    return -1;
  if (!ShadersReady()) return FilterSoftware(source, dest, kind, p);
  DeviceJob j;
  j.hasSecond = kind == kGraphicFilterGradientMap || kind == kGraphicFilterGradientMapRev;
  if (!DeviceAreas(source, dest, &j) || (j.hasSecond && !AreaOf(p[0], &j.second))) return -1;
  if (!FilterShaders(kind, p, &j.shaders))
    return j.shaders.sm3 ? FilterSoftware(source, dest, kind, p) : -1;
  j.kind = kind;
  j.p = p;
  j.outW = outW, j.outH = outH;
  // Down-scale reads scale × the output. By 4 on 102 × 60 the output is 25 × 15, the source read
  // is 100 × 60, and the last two columns are not read.
  int scale = kind == kGraphicFilterDownScale ? p[0] : 1;
  j.sourceW = outW * scale, j.sourceH = outH * scale;
  j.twoPass = kind == kGraphicFilterGauss;
  j.pointwise = kind != kGraphicFilterDownScale && kind != kGraphicFilterGauss;
  // A gradient graphic on the destination's texture would be read where other pixels are being
  // written, so the job goes through the work graphic.
  if (j.hasSecond && j.second.tile->texture == j.to.tile->texture) j.pointwise = false;
  j.constantCount =
      PassConstants(kind, p, j.from, j.hasSecond ? &j.second : nullptr, 0, j.constants);
  return RunJob(j);
}

// mode indexes the 16 blend shaders. The blend graphic and the destination must each cover the
// source's size, which is also the output size.
int GraphicBlendBlt(int source, int blend, int dest, int blendRatio, int mode) {
  ClearLastError();
  static const char* const kBlendShaders[] = {
      "BasBF_Normal.pso",      "BasBF_Normal_AlphaCh.pso", "BasBF_Add.pso",
      "BasBF_Add_AlphaCh.pso", "BasBF_Multiple.pso",       "BasBF_Multiple_AOnly.pso",
      "BasBF_Difference.pso",  "BasBF_Darken.pso",         "BasBF_Lighten.pso",
      "BasBF_Screen.pso",      "BasBF_Overlay.pso",        "BasBF_Dodge.pso",
      "BasBF_Burn.pso",        "BasBF_SoftLight.pso",      "BasBF_HardLight.pso",
      "BasBF_Exclusion.pso"};
  GraphicRecord* src = GraphicCheck(source);
  GraphicRecord* lay = GraphicCheck(blend);
  GraphicRecord* dst = GraphicCheck(dest);
  if (!src || !lay || !dst || !Drawable(dst) || !InRange(mode, 0, 15) ||
      !InRange(blendRatio, 0, 255) || lay->width < src->width || lay->height < src->height ||
      dst->width < src->width || dst->height < src->height)
    return -1;
  if (!ShadersReady()) return BlendSoftware(source, blend, dest, blendRatio, mode);
  DeviceJob j;
  j.hasSecond = true;
  if (!DeviceAreas(source, dest, &j) || !AreaOf(blend, &j.second)) return -1;
  j.shaders = {nullptr, FilterPixelShader(kBlendShaders[mode]), false};
  if (!j.shaders.pixel) return -1;
  // Blends never run two passes, so PassConstants, which would need kind and p, is not called
  // again.
  j.kind = -1;
  j.p = nullptr;
  j.outW = j.sourceW = src->width;
  j.outH = j.sourceH = src->height;
  j.twoPass = false;
  j.pointwise = true;
  // c16 = ratio; c17, c18 map the source's texture coordinates onto the blend graphic's.
  const GraphicArea &s = j.from, &b = j.second;
  float btw = (float)b.tile->textureWidth, bth = (float)b.tile->textureHeight;
  // Source coordinate u times c17 plus c18 lands on the same texel of the blend area. (s.x +
  // t)/stw × stw/btw + (b.x - s.x)/btw = (b.x + t)/btw.
  const float c[12] = {blendRatio / 255.0f,
                       0,
                       0,
                       0,
                       s.tile->textureWidth / btw,
                       s.tile->textureHeight / bth,
                       0,
                       0,
                       (b.x - s.x) / btw,
                       (b.y - s.y) / bth,
                       0,
                       0};
  memcpy(j.constants, c, sizeof(c));
  j.constantCount = 3;
  return RunJob(j);
}

int InvertGraphic(int graphic) {
  // The source and destination are the same graphic, so RunJob either inverts in place or goes
  // through the work graphic and the copy back.
  return GraphicFilterBlt(graphic, graphic, kGraphicFilterInvert, 0, 0);
}

}  // namespace LmLib
