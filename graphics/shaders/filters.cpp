// Filters on the device: one quad per pass from the source texture into the destination
// surface with the filter's pixel shader; a work graphic when the source cannot be read while
// it is written.
#include "graphics/shaders/filters.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "graphics/device/device_ops.h"
#include "graphics/device_formats.h"
#include "graphics/draw_target.h"
#include "graphics/graphic_record.h"
#include "graphics/render_state.h"
#include "graphics/render_state_internal.h"
#include "graphics/shaders/shader_constants.h"
#include "graphics/shaders/shader_draw.h"
#include "graphics/shaders/shader_objects.h"
#include "graphics/vertex_batch.h"

namespace LmLib {

int InPlaceFilterOk;

namespace {

constexpr uint32_t kFvfXyzwTex = 0x4142;  // XYZW, diffuse, one texture: the batch's layout
constexpr uint32_t kPrimTriangleStrip = 5;
constexpr int kFilterRegister = 16;  // first pixel float register of the filters (set 1)

// Where a single-texture graphic's pixels are: its texture and the texel rectangle it covers.
struct GraphicArea {
  GraphicRecord* graphic;
  TextureTile* tile;
  int x, y, width, height;  // texels
};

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

struct FilterPass {
  const GraphicArea* source;
  DevSurface* target;
  int targetX, targetY, width, height;  // destination rectangle in the target's pixels
  DevPixelShader* shader;
  const float* constants;  // pixel float registers from c16 on (set 1)
  int constantCount;
};

void FilterVertex(Vertex2DTex* v, float x, float y, float u, float vv) {
  *v = {x, y, 0.0f, 1.0f, 0xFFFFFFFFu, u, vv};
}

int RunPass(const FilterPass& p) {
  DevSurfaceDesc desc;
  if (!p.target || !DevSucceeded(DevSurfaceGetDesc(p.target, &desc))) return -1;
  FlushVertexBatch(0);
  EndSceneIfOpen();
  DevSetRenderTarget(0, p.target);
  DevSetDepthStencilSurface(nullptr);
  SetViewportCached(0, 0, (int)desc.Width, (int)desc.Height);
  for (uint32_t s :
       {kRsAlphaBlendEnable, kRsAlphaTestEnable, kRsZEnableState, kRsFogEnable, kRsLighting})
    SetRenderStateCached(s, 0);
  SetRenderStateCached(kRsCullMode, kCullNone);
  SetRenderStateCached(kRsFillMode, kFillSolid);
  // Filters sample texel centres: nearest, clamped.
  SetSamplerStateCached(0, kSampMagFilter, kFilterPoint);
  SetSamplerStateCached(0, kSampMinFilter, kFilterPoint);
  SetSamplerStateCached(0, kSampMipFilter, kFilterNone);
  SetSamplerStateCached(0, kSampAddressU, kAddressClamp);
  SetSamplerStateCached(0, kSampAddressV, kAddressClamp);
  StateCache.appliedFilterMode = -1;

  SelectShaderConstantSets(3);
  float w = (float)desc.Width, h = (float)desc.Height;
  const float viewport[4] = {2.0f / w, -2.0f / h, -1.0f, 1.0f};
  SetShaderConstants(kConstVertexFloat, kConstSetFilter, 1, viewport, 1, 0);
  if (p.constantCount > 0)
    SetShaderConstants(kConstPixelFloat, kConstSetFilter, kFilterRegister, p.constants,
                       p.constantCount, 0);
  DevSetVertexShader(BaseVertexShader);
  DevSetPixelShader(p.shader);
  StateCache.shadersBound = 1;  // the next 2D draw binds its own shaders again
  ForgetBaseShaderBinding();
  SetFvfCached(kFvfXyzwTex);
  DevSetTexture(0, p.source->tile->texture);
  StateCache.deviceTextureKnown = 0;
  StateCache.textureStateDirty = 1;

  const GraphicArea& s = *p.source;
  float tw = (float)s.tile->textureWidth, th = (float)s.tile->textureHeight;
  float u0 = s.x / tw, v0 = s.y / th, u1 = (s.x + s.width) / tw, v1 = (s.y + s.height) / th;
  float x0 = p.targetX - 0.5f, y0 = p.targetY - 0.5f;
  float x1 = x0 + p.width, y1 = y0 + p.height;
  Vertex2DTex quad[4];
  FilterVertex(&quad[0], x0, y0, u0, v0);
  FilterVertex(&quad[1], x1, y0, u1, v0);
  FilterVertex(&quad[2], x0, y1, u0, v1);
  FilterVertex(&quad[3], x1, y1, u1, v1);
  BeginSceneOnce();
  DevDrawPrimitiveUP(kPrimTriangleStrip, 2, quad, sizeof(Vertex2DTex));
  EndSceneIfOpen();

  // Filters write their registers without marking them used and give them back afterwards.
  ResetShaderConstants(kConstVertexFloat, kConstSetFilter, 1, 1);
  if (p.constantCount > 0)
    ResetShaderConstants(kConstPixelFloat, kConstSetFilter, kFilterRegister, p.constantCount);
  SelectShaderConstantSets(1);
  return 0;
}

DevSurface* TargetSurface(GraphicRecord* g) {
  return g && g->textureSet && g->textureSet->params.v[kTpDrawTarget] && g->textureSet->tileCount
             ? g->textureSet->tiles[0].surface
             : nullptr;
}

const char* ShaderName(int kind) {
  switch (kind) {
    case kGraphicFilterMono: return "Mono.pso";
    case kGraphicFilterInvert: return "Invert.pso";
    case kGraphicFilterDownScale: return "DownScaleX2.pso";
    default: return "Gauss_08Pixel_PS.pso";
  }
}

// The pass constants of a filter (pixel float registers from c16 on); their count.
int PassConstants(int kind, const GraphicArea& s, int param2, int vertical, float* c) {
  float dx = 1.0f / s.tile->textureWidth, dy = 1.0f / s.tile->textureHeight;
  switch (kind) {
    case kGraphicFilterMono: {
      const float weights[4] = {0.299f, 0.587f, 0.114f, 0.0f};
      memcpy(c, weights, sizeof(weights));
      return 1;
    }
    case kGraphicFilterDownScale: {
      const float half[16] = {-dx / 2, -dy / 2, 0, 0, dx / 2, -dy / 2, 0, 0,
                              -dx / 2, dy / 2,  0, 0, dx / 2, dy / 2,  0, 0};
      memcpy(c, half, sizeof(half));
      return 4;
    }
    case kGraphicFilterGauss: {
      GaussWeights(param2, c);
      float sx = vertical ? 0.0f : dx, sy = vertical ? dy : 0.0f;
      for (int k = 1; k <= 7; k++) {
        float* o = c + 8 + (k - 1) * 4;
        o[0] = k * sx, o[1] = k * sy, o[2] = -k * sx, o[3] = -k * sy;
      }
      float* clamp = c + 36;
      clamp[0] = (s.x + s.width - 0.5f) * dx;
      clamp[1] = (s.y + s.height - 0.5f) * dy;
      clamp[2] = (s.x + 0.5f) * dx;
      clamp[3] = (s.y + 0.5f) * dy;
      return 10;
    }
    default: return 0;
  }
}

// Restores what the 2D drawing expects after the passes: its target, depth surface, viewport.
void RestoreDrawTarget() {
  FlushVertexBatch(0);
  SetDrawTargetAgain();
}

}  // namespace

void GaussWeights(int strength, float weights[8]) {
  double sigma = strength / 100.0, sum = 0, w[8];
  for (int k = 0; k < 8; k++) {
    w[k] = sigma > 0 ? std::exp(-(double)k * k / (2 * sigma * sigma)) : (k == 0 ? 1.0 : 0.0);
    sum += k == 0 ? w[k] : 2 * w[k];
  }
  for (int k = 0; k < 8; k++) weights[k] = (float)(w[k] / sum);
}

int GraphicFilterBlt(int source, int dest, int kind, int param1, int param2) {
  if (kind < kGraphicFilterMono || kind > kGraphicFilterGauss) return -1;
  if (kind == kGraphicFilterDownScale && param1 != 2) return -1;
  if (kind == kGraphicFilterGauss && (param1 != 8 || param2 < 0)) return -1;
  GraphicRecord* src = GraphicCheck(source);
  GraphicRecord* dst = GraphicCheck(dest);
  if (!src || !dst) return -1;
  int outW = kind == kGraphicFilterDownScale ? src->width / 2 : src->width;
  int outH = kind == kGraphicFilterDownScale ? src->height / 2 : src->height;
  if (outW <= 0 || outH <= 0 || dst->width < outW || dst->height < outH) return -1;
  if (!Direct3DActive || !DeviceState.device || !DeviceCaps.shadersInUse) {
    if (kind == kGraphicFilterInvert) return InvertGraphicSoftware(source, dest);
    return -1;
  }
  GraphicArea from, to;
  if (!AreaOf(source, &from) || !AreaOf(dest, &to) || !TargetSurface(to.graphic)) return -1;
  DevPixelShader* shader = FilterPixelShader(ShaderName(kind));
  if (!shader) return -1;
  // Reading and writing one texture in a pass is only trusted when the self-test said so and
  // the pass reads exactly the pixels it writes.
  bool sameTexture = from.tile->texture == to.tile->texture;
  bool inPlace = sameTexture && InPlaceFilterOk && from.x == to.x && from.y == to.y &&
                 kind != kGraphicFilterDownScale && kind != kGraphicFilterGauss;
  bool work = kind == kGraphicFilterGauss || (sameTexture && !inPlace);
  float constants[64];
  int result = 0;
  if (!work) {
    int n = PassConstants(kind, from, param2, 0, constants);
    result =
        RunPass({&from, TargetSurface(to.graphic), to.x, to.y, outW, outH, shader, constants, n});
    RestoreDrawTarget();
    return result;
  }
  int workHandle = MakeDrawableGraphic(outW, outH, 1);
  GraphicArea mid;
  if (workHandle < 0 || !AreaOf(workHandle, &mid)) {
    if (workHandle >= 0) DeleteGraphic(workHandle);
    RestoreDrawTarget();
    return -1;
  }
  DevSurface* midSurface = TargetSurface(mid.graphic);
  int n = PassConstants(kind, from, param2, 0, constants);
  result = RunPass({&from, midSurface, mid.x, mid.y, outW, outH, shader, constants, n});
  if (result == 0 && kind == kGraphicFilterGauss) {
    n = PassConstants(kind, mid, param2, 1, constants);
    result =
        RunPass({&mid, TargetSurface(to.graphic), to.x, to.y, outW, outH, shader, constants, n});
  } else if (result == 0) {
    DevRect a = {mid.x, mid.y, mid.x + outW, mid.y + outH};
    DevRect b = {to.x, to.y, to.x + outW, to.y + outH};
    result =
        DevSucceeded(DevStretchRect(midSurface, &a, TargetSurface(to.graphic), &b, kTexFilterNone))
            ? 0
            : -1;
  }
  RestoreDrawTarget();
  DeleteGraphic(workHandle);
  return result;
}

int InvertGraphic(int graphic) {
  return GraphicFilterBlt(graphic, graphic, kGraphicFilterInvert, 0, 0);
}

}  // namespace LmLib
