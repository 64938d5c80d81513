// The base shaders in 2D drawing.
#include "graphics/shaders/shader_draw.h"

#include <cstring>

#include "graphics/device/device_ops.h"
#include "graphics/device_formats.h"
#include "graphics/render_state.h"
#include "graphics/render_state_internal.h"
#include "graphics/shaders/shader_constants.h"
#include "graphics/shaders/shader_objects.h"
#include "graphics/vertex_batch.h"

namespace LmLib {

int BaseShadersBound;

namespace {

DevPixelShader* BoundPixelShader;  // while BaseShadersBound

constexpr uint32_t kFvfPositionMask = 0x400E;  // D3DFVF_POSITION_MASK
constexpr uint32_t kFvfXyzRhw = 0x004;
constexpr uint32_t kFvfXyzw = 0x4002;

// Writes a register of set 0 only when its value there differs, flushing triangles that were
// batched under the old value first.
void SetLibraryConstant(int kind, int reg, const float value[4]) {
  ShaderConstantSetsRecord& k = ShaderConstantSets;
  const unsigned char* held = k.values[kConstSetLibrary][kind] + (size_t)reg * 16;
  if (k.used[kConstSetLibrary][kind][reg] && memcmp(held, value, 16) == 0) return;
  FlushVertexBatch(0);
  SetShaderConstants(kind, kConstSetLibrary, reg, value, 1, 1);
}

// The viewport the constant was last worked out for, and its value: every draw checks the
// constant, and the divisions would otherwise come back once per sprite.
DevViewport ConvertedViewport;
float ViewportConstant[4];

void UpdateViewportConstant() {
  const StateCacheRecord& c = StateCache;
  if (!c.viewportKnown || c.viewport.Width == 0 || c.viewport.Height == 0) return;
  const DevViewport& vp = c.viewport;
  if (vp.X != ConvertedViewport.X || vp.Y != ConvertedViewport.Y ||
      vp.Width != ConvertedViewport.Width || vp.Height != ConvertedViewport.Height) {
    float w = (float)vp.Width, h = (float)vp.Height, x = (float)vp.X, y = (float)vp.Y;
    ViewportConstant[0] = 2.0f / w;
    ViewportConstant[1] = -2.0f / h;
    ViewportConstant[2] = -1.0f - 2.0f * x / w;
    ViewportConstant[3] = 1.0f + 2.0f * y / h;
    ConvertedViewport = vp;
  }
  SetLibraryConstant(kConstVertexFloat, kBaseVsViewportRegister, ViewportConstant);
}

// The variant of the cached stage setup, else the base pixel shader.
DevPixelShader* PixelShaderForStages() {
  const StateCacheRecord& c = StateCache;
  int variant = kBase2DDifDif;
  if (c.texture) {
    bool alphaFromTexture = c.alphaChannel || c.alphaTest;
    int alpha = !alphaFromTexture ? 2 : c.alphaModulate ? 1 : 0;  // Dif, TexDif, Tex
    variant = (c.colorModulate ? kBase2DTexDifTex : kBase2DTexTex) + alpha;
  }
  return Base2DPixelShaders[variant] ? Base2DPixelShaders[variant] : BasePixelShader;
}

void BindPixelShader(DevPixelShader* shader) {
  if (shader == BoundPixelShader) return;
  FlushVertexBatch(0);
  DevSetPixelShader(shader);
  BoundPixelShader = shader;
}

bool Wanted() {
  return DeviceCaps.shadersInUse && BaseVertexShader && BasePixelShader &&
         DrawState.blendGraphic < 0;
}

}  // namespace

int BindBaseShadersFor2D() {
  if (!DeviceState.device) return 0;
  if (!Wanted()) {
    if (BaseShadersBound) {
      FlushVertexBatch(0);
      DevSetVertexShader(nullptr);
      DevSetPixelShader(nullptr);
      BaseShadersBound = 0;
      BoundPixelShader = nullptr;
      StateCache.fvfKnown = 0;
    }
    return 0;
  }
  if (!BaseShadersBound || StateCache.shadersBound) {
    FlushVertexBatch(0);
    DevSetVertexShader(BaseVertexShader);
    BoundPixelShader = PixelShaderForStages();
    DevSetPixelShader(BoundPixelShader);
    BaseShadersBound = 1;
    StateCache.shadersBound = 0;
    StateCache.fvfKnown = 0;
  }
  UpdateViewportConstant();
  return 1;
}

void UpdateBaseShaderStages() {
  if (!DeviceCaps.shadersInUse) return;
  if (BaseShadersBound) BindPixelShader(PixelShaderForStages());
  // The base pixel shader's channel selection stays current for the setups it draws and for
  // the next time it is bound.
  const StateCacheRecord& c = StateCache;
  bool textured = c.texture != nullptr;
  bool alphaFromTexture = textured && (c.alphaChannel || c.alphaTest);
  // Channels that take the texture, and channels that take the diffuse colour.
  float t = textured ? 1.0f : 0.0f;
  float ta = alphaFromTexture ? 1.0f : 0.0f;
  float d = !textured || c.colorModulate ? 1.0f : 0.0f;
  float da = !alphaFromTexture || c.alphaModulate ? 1.0f : 0.0f;
  const float texture[4] = {t, t, t, ta};
  const float diffuse[4] = {d, d, d, da};
  const float factor[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // texture factor 0xFFFFFFFF
  SetLibraryConstant(kConstPixelFloat, kBasePsTextureRegister, texture);
  SetLibraryConstant(kConstPixelFloat, kBasePsDiffuseRegister, diffuse);
  SetLibraryConstant(kConstPixelFloat, kTextureFactorRegister, factor);
}

uint32_t BaseShaderFvf(uint32_t fvf) {
  if (!BaseShadersBound || (fvf & kFvfPositionMask) != kFvfXyzRhw) return fvf;
  return (fvf & ~kFvfPositionMask) | kFvfXyzw;
}

DevPixelShader* BoundBase2DPixelShader() { return BaseShadersBound ? BoundPixelShader : nullptr; }

void ForgetBaseShaderBinding() {
  BaseShadersBound = 0;
  BoundPixelShader = nullptr;
  ForgetLastDrawSettings();
}

}  // namespace LmLib
