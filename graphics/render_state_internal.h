#pragma once
// The device-state cache shared by the render-state files.
#include <cstdint>

#include "graphics/device/d3d_types.h"

namespace LmLib {

// Direct3D 9 render states, texture-stage states, sampler states and values used by 2D drawing.
enum : uint32_t {
  kRsFillMode = 8,
  kRsShadeMode = 9,
  kRsZWriteEnable = 14,
  kRsAlphaTestEnable = 15,
  kRsSrcBlend = 19,
  kRsDestBlend = 20,
  kRsCullMode = 22,
  kRsZFunc = 23,
  kRsAlphaRef = 24,
  kRsAlphaFunc = 25,
  kRsDitherEnable = 26,
  kRsAlphaBlendEnable = 27,
  kRsFogEnable = 28,
  kRsSpecularEnable = 29,
  kRsFogColor = 34,
  kRsFogStart = 36,
  kRsFogEnd = 37,
  kRsTextureFactor = 60,
  kRsLighting = 137,
  kRsFogVertexMode = 140,
  kRsNormalizeNormals = 143,
  kRsDiffuseMaterialSource = 145,
  kRsSpecularMaterialSource = 146,
  kRsAmbientMaterialSource = 147,
  kRsBlendOp = 171,
  kRsDepthBias = 195,
  kRsZEnableState = 7,
};
enum : uint32_t {
  kTssColorOp = 1,
  kTssColorArg1 = 2,
  kTssColorArg2 = 3,
  kTssAlphaOp = 4,
  kTssAlphaArg1 = 5,
  kTssAlphaArg2 = 6,
  kTssTexCoordIndex = 11,
  kTssResultArg = 28
};
enum : uint32_t {
  kSampAddressU = 1,
  kSampAddressV = 2,
  kSampAddressW = 3,
  kSampMagFilter = 5,
  kSampMinFilter = 6,
  kSampMipFilter = 7,
  kSampMaxAnisotropy = 10
};
enum : uint32_t {
  kTopDisable = 1,
  kTopSelectArg1 = 2,
  kTopSelectArg2 = 3,
  kTopModulate = 4,
  kTopSubtract = 10
};
enum : uint32_t { kTaDiffuse = 0, kTaCurrent = 1, kTaTexture = 2, kTaTFactor = 3, kTaTemp = 5 };
enum : uint32_t {
  kBlendZero = 1,
  kBlendOne = 2,
  kBlendSrcColor = 3,
  kBlendSrcAlpha = 5,
  kBlendInvSrcAlpha = 6,
  kBlendInvDestColor = 10
};
enum : uint32_t { kBlendOpAdd = 1, kBlendOpRevSubtract = 3 };
enum : uint32_t { kCmpLessEqual = 4, kCmpGreater = 5, kCmpAlways = 8 };
enum : uint32_t { kFilterNone = 0, kFilterPoint = 1, kFilterLinear = 2, kFilterAnisotropic = 3 };
constexpr uint32_t kAddressClamp = 3;
constexpr uint32_t kCullNone = 1;
constexpr uint32_t kShadeFlat = 1;
constexpr uint32_t kFillSolid = 3;

constexpr int kCachedStages = 8;
constexpr int kRenderStateCount = 256;
constexpr int kStageStateCount = 33;
constexpr int kSamplerStateCount = 14;

struct StateCacheRecord {
  uint32_t renderState[kRenderStateCount];
  uint8_t renderKnown[kRenderStateCount];
  uint32_t stageState[kCachedStages][kStageStateCount];
  uint8_t stageKnown[kCachedStages][kStageStateCount];
  uint32_t samplerState[kCachedStages][kSamplerStateCount];
  uint8_t samplerKnown[kCachedStages][kSamplerStateCount];
  DevTexture* texture;        // bound for drawing (may not have reached the device yet)
  DevTexture* deviceTexture;  // last given to stage 0
  int deviceTextureKnown;
  // The blend graphic's texture (two-texture drawing) and the mask strength from its
  // parameters, and what stage 1 last received.
  DevTexture* blendTexture;
  uint32_t blendFactor;
  DevTexture* deviceBlendTexture;
  // Pending blend triple and modulate flags.
  int blendMode, alphaChannel, alphaTest;
  int colorModulate, alphaModulate;
  int alphaFunc, alphaRef;  // from the filter code; -1 none
  int blendStateDirty, textureStateDirty;
  int forceStateWrite;
  int stagesInUse;
  int appliedFilterMode;  // -1 unknown
  DevViewport viewport;
  int viewportKnown;
  DevRect scissor;
  int scissorKnown;
  uint32_t fvf;
  int fvfKnown;
  int shadersBound;  // a vertex or pixel shader or a declaration may be bound
  int zEnable;
  uint32_t changes;  // counts the changes of cached values (see ApplyDrawSettings)
};
extern StateCacheRecord StateCache;

void ApplySamplerFilter(int stages);

}  // namespace LmLib
