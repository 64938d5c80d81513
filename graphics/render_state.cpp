// The draw state the program sets and its translation into device states for 2D drawing.
#include "graphics/render_state.h"
#include "core/log_lines.h"

#include <cstring>
#include <initializer_list>

#include "graphics/device/device_ops.h"
#include "graphics/device_formats.h"
#include "graphics/draw_target.h"
#include "graphics/graphics_settings.h"
#include "graphics/present_link.h"
#include "graphics/render_state_internal.h"
#include "graphics/shaders/shader_constants.h"
#include "graphics/shaders/shader_draw.h"
#include "graphics/vertex_batch.h"

namespace LmLib {

// Set by SetBlendMode, SetBrightness, SetFilterMode and SetDrawingArea; ResetDrawState gives it
// its defaults.
DrawStateRecord DrawState;

namespace {

// The shared cache of device states: the cached setters write it, and this file keeps the pending
// blend and texture choices and their dirty flags in it.
StateCacheRecord& C = StateCache;

// enabled 0 turns alpha blending off for the mode; src, dest and op are the device blend factors
// and operation.
struct BlendRow {
  int enabled;
  uint32_t src, dest, op;
};

// Rows of the blend table; mode 3 has a second form for devices with blend operations.
const BlendRow kBlendTable[17] = {
    {0, 0, 0, 0},
    {1, kBlendSrcAlpha, kBlendInvSrcAlpha, kBlendOpAdd},
    {1, kBlendSrcAlpha, kBlendOne, kBlendOpAdd},
    {1, kBlendInvDestColor, kBlendZero, kBlendOpAdd},
    {1, kBlendZero, kBlendSrcColor, kBlendOpAdd},
    {1, kBlendSrcAlpha, kBlendOne, kBlendOpAdd},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {1, kBlendZero, kBlendOne, kBlendOpAdd},
    {1, kBlendInvDestColor, kBlendZero, kBlendOpAdd},
    {1, kBlendSrcAlpha, kBlendInvSrcAlpha, kBlendOpAdd},
    {1, kBlendZero, kBlendSrcColor, kBlendOpAdd},
    {1, kBlendSrcAlpha, kBlendInvSrcAlpha, kBlendOpAdd},
    {1, kBlendSrcAlpha, kBlendOne, kBlendOpAdd},
    {1, kBlendOne, kBlendZero, kBlendOpAdd},
    {1, kBlendOne, kBlendInvSrcAlpha, kBlendOpAdd},
    {1, kBlendSrcAlpha, kBlendOne, kBlendOpRevSubtract},
};
// Replaces row 3 when DeviceHasBlendOp reports blend operations: the destination minus the source
// times its alpha in one step, the same values as row 16.
const BlendRow kSubtractWithBlendOp = {1, kBlendSrcAlpha, kBlendOne, kBlendOpRevSubtract};

// For example 300 gives 255 and -5 gives 0.
int Clamp255(int v) { return v > 255 ? 255 : v < 0 ? 0 : v; }

// Packs the diffuse colour as ARGB; the alpha is the blend parameter only when a blend mode is
// set, otherwise 255. Mode 1 with parameter 128 and brightness 255, 128, 0 gives 0x80FF8000.
void UpdateDiffuse() {
  uint32_t a = DrawState.blendMode != 0 ? (uint32_t)DrawState.blendParam : 255u;
  DrawState.diffuse = (a << 24) | ((uint32_t)DrawState.brightRed << 16) |
                      ((uint32_t)DrawState.brightGreen << 8) | (uint32_t)DrawState.brightBlue;
}

// Nothing happens when all five values match the cache and no forced write is running. Otherwise
// the queued quads are flushed first, so they are drawn with the old states, and the new values
// are marked for ApplyPendingState; the changes count makes the last draw settings stop matching.
void SetPendingBlend(int mode, int alphaChannel, int alphaTest, int colorMod, int alphaMod) {
  if (C.blendMode == mode && C.alphaChannel == alphaChannel && C.alphaTest == alphaTest &&
      C.colorModulate == colorMod && C.alphaModulate == alphaMod && !C.forceStateWrite)
    return;
  if (!C.forceStateWrite) FlushVertexBatch(0);
  C.blendMode = mode;
  C.alphaChannel = alphaChannel;
  C.alphaTest = alphaTest;
  C.colorModulate = colorMod;
  C.alphaModulate = alphaMod;
  C.blendStateDirty = 1;
  C.changes++;
}

// What the last ApplyDrawSettings was given and found. A game draws runs of sprites with the same
// graphic and settings; when nothing it reads has changed since (no cached value, no dirty flag,
// no shader binding), the states it would set are all in place and the draw goes straight to its
// quads.
struct LastDrawSettingsRecord {
  int valid;
  DevTexture* texture;
  int hasAlpha, alphaTest, drawFlags;
  int blendMode, brightRed, brightGreen, brightBlue, filterMode, blendGraphic;
  int shadersInUse, baseShadersBound;
  // C.changes when the record was made; any SetPendingBlend since then makes it differ.
  uint32_t changes;
};
LastDrawSettingsRecord LastDrawSettings;

// A null params counts as no alpha and no alpha test, as ApplyDrawSettings treats it.
LastDrawSettingsRecord DrawSettingsNow(const TextureParams* params, DevTexture* texture,
                                       int drawFlags) {
  const DrawStateRecord& d = DrawState;
  return {1,
          texture,
          params ? params->v[kTpHasAlpha] : 0,
          params ? params->v[kTpAlphaTest] : 0,
          drawFlags,
          d.blendMode,
          d.brightRed,
          d.brightGreen,
          d.brightBlue,
          d.filterMode,
          d.blendGraphic,
          DeviceCaps.shadersInUse,
          BaseShadersBound,
          C.changes};
}

// Before any field is compared, a missing record, pending dirty state, bound shaders, depth
// testing or a filter mode not yet applied each force the full path, since any of them means the
// device states may not be the ones the last draw left.
bool SameAsLastDrawSettings(const LastDrawSettingsRecord& n) {
  const LastDrawSettingsRecord& l = LastDrawSettings;
  if (!l.valid || C.blendStateDirty || C.textureStateDirty || C.shadersBound || C.zEnable ||
      C.appliedFilterMode != DrawState.filterMode)
    return false;
  return n.changes == l.changes && n.texture == l.texture && n.hasAlpha == l.hasAlpha &&
         n.alphaTest == l.alphaTest && n.drawFlags == l.drawFlags && n.blendMode == l.blendMode &&
         n.brightRed == l.brightRed && n.brightGreen == l.brightGreen &&
         n.brightBlue == l.brightBlue && n.filterMode == l.filterMode &&
         n.blendGraphic == l.blendGraphic && n.shadersInUse == l.shadersInUse &&
         n.baseShadersBound == l.baseShadersBound;
}

// deviceTextureKnown tells a known null texture from an unknown one, so the first call always
// reaches the device; a forced write always does.
void SetDeviceTexture(DevTexture* texture) {
  if (C.deviceTextureKnown && C.deviceTexture == texture && !C.forceStateWrite) return;
  DevSetTexture(0, texture);
  C.deviceTexture = texture;
  C.deviceTextureKnown = 1;
}

// Two-texture drawing: stage 0 draws the graphic from the second coordinate pair; stage 1 turns
// the blend graphic's value (its red channel, kept as alpha) into a mask in the temporary
// register, from the first pair; stage 2 multiplies the graphic's alpha by that mask. Type 0
// masks by value x ratio, type 1 wipes: a pixel shows by as much as the border is above its
// value.
void ApplyBlendStages() {
  // Type 1 takes the factor minus the texture value, type 0 the texture value times the factor;
  // with type 1, a factor alpha of 200 and a mask value of 150 leave 50.
  const uint32_t maskOp = DrawState.blendGraphicType == 1 ? kTopSubtract : kTopModulate;
  const uint32_t maskArg1 = DrawState.blendGraphicType == 1 ? kTaTFactor : kTaTexture;
  const uint32_t maskArg2 = DrawState.blendGraphicType == 1 ? kTaTexture : kTaTFactor;
  // Stage 1 reads the first coordinate pair and writes to the temporary register, so stage 0's
  // result stays in current for stage 2.
  SetTextureStageStateCached(1, kTssTexCoordIndex, 0);
  SetTextureStageStateCached(1, kTssResultArg, kTaTemp);
  SetTextureStageStateCached(1, kTssColorOp, kTopSelectArg1);
  SetTextureStageStateCached(1, kTssColorArg1, kTaTexture);
  SetTextureStageStateCached(1, kTssColorArg2, 0);
  SetTextureStageStateCached(1, kTssAlphaOp, maskOp);
  SetTextureStageStateCached(1, kTssAlphaArg1, maskArg1);
  SetTextureStageStateCached(1, kTssAlphaArg2, maskArg2);
  // Stage 2 keeps stage 0's colour and multiplies its alpha by the mask; disabling stage 3 ends
  // the cascade there.
  SetTextureStageStateCached(2, kTssTexCoordIndex, 0);
  SetTextureStageStateCached(2, kTssResultArg, kTaCurrent);
  SetTextureStageStateCached(2, kTssColorOp, kTopSelectArg1);
  SetTextureStageStateCached(2, kTssColorArg1, kTaCurrent);
  SetTextureStageStateCached(2, kTssColorArg2, 0);
  SetTextureStageStateCached(2, kTssAlphaOp, kTopModulate);
  SetTextureStageStateCached(2, kTssAlphaArg1, kTaCurrent);
  SetTextureStageStateCached(2, kTssAlphaArg2, kTaTemp);
  SetTextureStageStateCached(3, kTssColorOp, kTopDisable);
  SetTextureStageStateCached(3, kTssAlphaOp, kTopDisable);
}

// Skips the device when the cache already holds this texture, unless a forced write is running.
void SetDeviceBlendTexture(DevTexture* texture) {
  if (C.deviceBlendTexture == texture && !C.forceStateWrite) return;
  DevSetTexture(1, texture);
  C.deviceBlendTexture = texture;
}

// Untextured drawing selects the diffuse colour and alpha alone. A texture is multiplied by the
// diffuse colour only when brightness is below 255, and its alpha by the diffuse alpha only when
// it has an alpha source and a blend mode is set: an alpha-channel texture in mode 1 with
// parameter 128 shows its alpha times 128/255. With no alpha source the diffuse alpha is used.
void ApplyStages(bool twoTextures) {
  bool textured = C.texture != nullptr;
  int alphaSource = C.alphaChannel ? 1 : C.alphaTest ? 2 : 0;
  uint32_t colorOp = !textured ? kTopSelectArg2 : C.colorModulate ? kTopModulate : kTopSelectArg1;
  uint32_t alphaOp = (!textured || alphaSource == 0) ? kTopSelectArg2
                     : C.alphaModulate               ? kTopModulate
                                                     : kTopSelectArg1;
  // With two textures the graphic reads the second coordinate pair; the first belongs to the mask.
  SetTextureStageStateCached(0, kTssTexCoordIndex, twoTextures ? 1 : 0);
  SetTextureStageStateCached(0, kTssColorArg1, kTaTexture);
  SetTextureStageStateCached(0, kTssColorArg2, kTaDiffuse);
  SetTextureStageStateCached(0, kTssColorOp, colorOp);
  SetTextureStageStateCached(0, kTssAlphaArg1, kTaTexture);
  SetTextureStageStateCached(0, kTssAlphaArg2, kTaDiffuse);
  SetTextureStageStateCached(0, kTssAlphaOp, alphaOp);
  if (twoTextures) {
    ApplyBlendStages();
  } else {
    // Disabling stage 1 ends the cascade after stage 0.
    SetTextureStageStateCached(1, kTssColorOp, kTopDisable);
    SetTextureStageStateCached(1, kTssColorArg1, 0);
    SetTextureStageStateCached(1, kTssColorArg2, 0);
    SetTextureStageStateCached(1, kTssAlphaOp, kTopDisable);
    SetTextureStageStateCached(1, kTssAlphaArg1, 0);
    SetTextureStageStateCached(1, kTssAlphaArg2, 0);
  }
  SetDeviceTexture(C.texture);
  // Stage 1 lets go of a blend texture once one-texture drawing is back.
  if (twoTextures || C.deviceBlendTexture)
    SetDeviceBlendTexture(twoTextures ? C.blendTexture : nullptr);
}

}  // namespace

// Read from the device caps.
int DeviceHasBlendOp() { return DeviceCaps.subtractiveBlend; }

// Modes outside 0-16 read as mode 0, which returns 0. Mode 3 gives SrcAlpha, One, RevSubtract with
// blend operations and InvDestColor, Zero, Add without; mode 2 returns 1 with SrcAlpha, One, Add.
int BlendModeFactors(int mode, int withBlendOp, uint32_t* src, uint32_t* dest, uint32_t* op) {
  if (mode < 0 || mode > 16) mode = 0;
  const BlendRow& row = mode == 3 && withBlendOp ? kSubtractWithBlendOp : kBlendTable[mode];
  *src = row.src;
  *dest = row.dest;
  *op = row.op;
  return row.enabled;
}

// At least four samplers are set, never more than the cache holds: 3 stages still set 0-3. The
// filter mode indexes the table directly, so it must be 0-2 as SetFilterMode checks. The mode is
// recorded so a later change is noticed.
void ApplySamplerFilter(int stages) {
  int n = stages > 4 ? stages : 4;
  static const uint32_t kFilters[3][3] = {{kFilterPoint, kFilterPoint, kFilterNone},
                                          {kFilterLinear, kFilterLinear, kFilterNone},
                                          {kFilterLinear, kFilterAnisotropic, kFilterLinear}};
  int mode = DrawState.filterMode;
  for (int s = 0; s < n && s < kCachedStages; s++) {
    SetSamplerStateCached(s, kSampMagFilter, kFilters[mode][0]);
    SetSamplerStateCached(s, kSampMinFilter, kFilters[mode][1]);
    SetSamplerStateCached(s, kSampMipFilter, kFilters[mode][2]);
    SetSamplerStateCached(s, kSampMaxAnisotropy, (uint32_t)DrawState.maxAnisotropy);
  }
  C.appliedFilterMode = mode;
}

void ApplyPendingState() {
  if (!DeviceState.device) return;
  // A texture change alone only rebinds stage 0; the rest runs when the blend state is dirty.
  if (C.textureStateDirty && !C.blendStateDirty) {
    SetDeviceTexture(C.texture);
    C.textureStateDirty = 0;
    return;
  }
  const bool twoTextures = C.texture != nullptr && C.blendTexture != nullptr;
  SelectVertexType(twoTextures ? kVertexTwoTextures
                   : C.texture ? kVertexOneTexture
                               : kVertexNoTexture);
  // An explicit alpha function wins; alpha-test textures pass alpha above 16; with depth on, alpha
  // above 0 keeps fully transparent pixels out of the depth buffer.
  if (C.alphaFunc != -1) {
    SetRenderStateCached(kRsAlphaTestEnable, 1);
    SetRenderStateCached(kRsAlphaFunc, (uint32_t)C.alphaFunc);
    SetRenderStateCached(kRsAlphaRef, (uint32_t)C.alphaRef);
  } else if (C.alphaTest) {
    SetRenderStateCached(kRsAlphaTestEnable, 1);
    SetRenderStateCached(kRsAlphaRef, 16);
    SetRenderStateCached(kRsAlphaFunc, kCmpGreater);
  } else if (C.zEnable) {
    SetRenderStateCached(kRsAlphaTestEnable, 1);
    SetRenderStateCached(kRsAlphaRef, 0);
    SetRenderStateCached(kRsAlphaFunc, kCmpGreater);
  } else {
    SetRenderStateCached(kRsAlphaTestEnable, 0);
  }
  // Modes 0, 6 and 7 draw unblended, but a texture with an alpha channel still gets ordinary alpha
  // blending so its transparency shows.
  int mode = C.blendMode >= 0 && C.blendMode <= 16 ? C.blendMode : 0;
  BlendRow row = mode == 3 && DeviceHasBlendOp() ? kSubtractWithBlendOp : kBlendTable[mode];
  if (!row.enabled && C.alphaChannel) row = {1, kBlendSrcAlpha, kBlendInvSrcAlpha, kBlendOpAdd};
  SetRenderStateCached(kRsAlphaBlendEnable, row.enabled ? 1 : 0);
  if (row.enabled) {
    SetRenderStateCached(kRsSrcBlend, row.src);
    SetRenderStateCached(kRsDestBlend, row.dest);
    SetRenderStateCached(kRsBlendOp, row.op);
  }
  // The texture factor carries the blend graphic's mask strength; one-texture drawing does
  // not read it.
  SetRenderStateCached(kRsTextureFactor, twoTextures ? C.blendFactor : 0xFFFFFFFFu);
  ApplyStages(twoTextures);
  UpdateBaseShaderStages();  // the same stage setup for the base pixel shader, and c5
  // Two-texture drawing uses stages 0-2. The filters are set again only when this count changes.
  const int stages = twoTextures ? 3 : 1;
  if (C.stagesInUse != stages) {
    C.stagesInUse = stages;
    ApplySamplerFilter(stages);
  }
  // Cleared only after the full pass; without a device both stay pending.
  C.blendStateDirty = C.textureStateDirty = 0;
}

void ForgetLastDrawSettings() { LastDrawSettings.valid = 0; }

// A draw identical to the last one returns at once; otherwise shaders are unbound when not needed,
// the fixed 2D states are set, the alpha handling is chosen and the pending state is applied.
void ApplyDrawSettings(const TextureParams* params, DevTexture* texture, int drawFlags) {
  if (!DeviceState.device) return;
  if (SameAsLastDrawSettings(DrawSettingsNow(params, texture, drawFlags))) return;
  // With shaders in use 2D drawing runs through the base shaders; otherwise none is bound.
  if (!BindBaseShadersFor2D() && C.shadersBound) {
    FlushVertexBatch(0);
    DevSetVertexShader(nullptr);
    DevSetPixelShader(nullptr);
    C.shadersBound = 0;
    C.fvfKnown = 0;
  }
  SetRenderStateCached(kRsLighting, 0);
  SetRenderStateCached(kRsSpecularEnable, 0);
  SetRenderStateCached(kRsZEnableState, 0);
  // Mirrors the depth state for the alpha-test choice and the fast-path check.
  C.zEnable = 0;
  SetRenderStateCached(kRsZWriteEnable, 0);
  SetRenderStateCached(kRsFillMode, kFillSolid);
  SetRenderStateCached(kRsFogEnable, 0);
  int alphaChannel = 0, alphaTest = 0;
  bool hasAlpha = params && params->v[kTpHasAlpha], testAlpha = params && params->v[kTpAlphaTest];
  // With an alpha-test texture in mode 0 and the textured flag, pixels are cut by the alpha test
  // unblended; without the flag or in mode 1 they are blended. Without the transparent flag both
  // stay 0, even for a texture with alpha.
  if ((drawFlags & kDrawTransparent) && (hasAlpha || testAlpha)) {
    bool blendAll = DrawState.blendMode != 0 && DrawState.blendMode != 8;
    // Without the textured-draw flag (stretched drawing with bilinear filtering) an alpha-test
    // texture is blended, since filtered edges would be cut at the wrong place.
    if (blendAll || (testAlpha && !(drawFlags & kDrawTextured))) {
      alphaChannel = 1;
    } else {
      alphaChannel = hasAlpha;
      alphaTest = testAlpha;
    }
  }
  // The blend graphic's mask works through the alpha: blending is needed for it to show.
  if (C.blendTexture && texture) {
    alphaChannel = 1;
    alphaTest = 0;
  }
  // Any brightness below 255 modulates the texture colour; any blend mode modulates its alpha by
  // the blend parameter.
  int colorMod =
      !(DrawState.brightRed == 255 && DrawState.brightGreen == 255 && DrawState.brightBlue == 255);
  int alphaMod = DrawState.blendMode != 0;
  BindTexture(texture);
  SetPendingBlend(DrawState.blendMode, alphaChannel, alphaTest, colorMod, alphaMod);
  if (C.blendStateDirty || C.textureStateDirty) ApplyPendingState();
  SetRenderStateCached(kRsShadeMode, kShadeFlat);
  // Catches up a filter set while there was no device.
  if (C.appliedFilterMode != DrawState.filterMode) ApplySamplerFilter(C.stagesInUse);
  SetRenderStateCached(kRsCullMode, kCullNone);
  for (int s = 0; s < 4; s++) {
    SetSamplerStateCached(s, kSampAddressU, kAddressClamp);
    SetSamplerStateCached(s, kSampAddressV, kAddressClamp);
    SetSamplerStateCached(s, kSampAddressW, kAddressClamp);
  }
  // Recorded after every state is set, with this call's own change count, so an identical next
  // draw takes the fast path.
  LastDrawSettings = DrawSettingsNow(params, texture, drawFlags);
}

int CurrentVertexType() { return VertexBatch.type; }

// A repeat of the current mode and parameter returns before waiting. A parameter of 300 is kept as
// 255.
int SetBlendMode(int mode, int param) {
  ClearLastError();
  if (mode < 0 || mode > 16) return -1;
  param = Clamp255(param);
  if (mode == DrawState.blendMode && param == DrawState.blendParam) return 0;
  PresentWaitWhileInactive();
  DrawState.blendMode = mode;
  DrawState.blendParam = param;
  MemImgSetBlendMode(mode, param);
  UpdateDiffuse();
  return 0;
}

int SetBrightness(int red, int green, int blue) {
  ClearLastError();
  DrawState.brightRed = Clamp255(red);
  DrawState.brightGreen = Clamp255(green);
  DrawState.brightBlue = Clamp255(blue);
  MemImgSetBrightness(DrawState.brightRed, DrawState.brightGreen, DrawState.brightBlue);
  UpdateDiffuse();
  return 0;
}

// 0-2 are the rows of the filter table. Without a device the next ApplyDrawSettings applies it.
int SetFilterMode(int mode) {
  ClearLastError();
  if (mode < 0 || mode > 2) return -1;
  DrawState.filterMode = mode;
  if (Direct3DActive && DeviceState.device) ApplySamplerFilter(C.stagesInUse);
  return 0;
}

void SetDrawingAreaValues(int left, int top, int right, int bottom) {
  DrawState.areaLeft = left;
  DrawState.areaTop = top;
  DrawState.areaRight = right;
  DrawState.areaBottom = bottom;
  DrawState.areaLeftF = (float)left;
  DrawState.areaTopF = (float)top;
  DrawState.areaRightF = (float)right;
  DrawState.areaBottomF = (float)bottom;
  // A zero width or height is empty: (10, 10, 10, 50) draws nothing.
  DrawState.areaEmpty = right <= left || bottom <= top;
  ImageRect area = {left, top, right, bottom};
  MemImgSetDrawArea(&area);
}

int SetDrawingArea(int left, int top, int right, int bottom) {
  ClearLastError();
  // Kept as given, before the size check can fail with -1.
  ScreenState.requestedArea = {left, top, right, bottom};
  int w, h;
  if (DrawTargetSize(ScreenState.drawTarget, &w, &h) < 0) return -1;
  // With a 640 x 480 target, (700, -20, 100, 300) is swapped to (100, -20, 700, 300) and clamped
  // to (100, 0, 640, 300).
  if (left > right) {
    int t = left;
    left = right;
    right = t;
  }
  if (top > bottom) {
    int t = top;
    top = bottom;
    bottom = t;
  }
  auto clamp = [](int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; };
  left = clamp(left, w);
  right = clamp(right, w);
  top = clamp(top, h);
  bottom = clamp(bottom, h);
  SetDrawingAreaValues(left, top, right, bottom);
  // An empty area leaves the device viewport as it was.
  if (DrawState.areaEmpty) return 0;
  if (Direct3DActive && DeviceState.device) {
    SetViewportCached(left, top, right - left, bottom - top, 0.0f, 1.0f);
    DevRect r = {left, top, right, bottom};
    SetScissorCached(&r);
    // The matrices take the area centre and size: (100, 0, 640, 300) gives centre 370, 150 and
    // size 540 x 300.
    SetAreaMatrices((float)(left + right) / 2, (float)(top + bottom) / 2, (float)(right - left),
                    (float)(bottom - top));
  }
  return 0;
}

// After zeroing: full brightness, anisotropy 1, depth 0.2, no blend graphic and the whole screen
// as the area.
void ResetDrawState() {
  memset(&DrawState, 0, sizeof(DrawState));
  DrawState.brightRed = DrawState.brightGreen = DrawState.brightBlue = 255;
  DrawState.maxAnisotropy = 1;
  DrawState.depth2D = 0.2f;
  DrawState.blendGraphic = -1;
  UpdateDiffuse();
  ScreenState.drawTarget = -4;
  int w = ScreenSettings.screenWidth, h = ScreenSettings.screenHeight;
  ScreenState.targetWidth = w;
  ScreenState.targetHeight = h;
  ScreenState.requestedArea = {0, 0, w, h};
  SetDrawingAreaValues(0, 0, w, h);
}

int StartDrawState() {
  // On failure the draw state is left as it was.
  if (AllocVertexBatch() < 0) return -1;
  ResetDrawState();
  return 0;
}

void EndDrawState() {
  FreeVertexBatch();
  ForgetDeviceStateCache();
}

// Forgets the cache, writes the defaults straight to the device for eight samplers and the listed
// render states, then seeds the cache with the states the 2D code expects.
void SetDeviceDefaults() {
  if (!DeviceState.device) return;
  ForgetDeviceStateCache();
  PresetVertexBatch();
  for (int s = 0; s < 8; s++) {
    DevSetSamplerState(s, kSampAddressU, kAddressClamp);
    DevSetSamplerState(s, kSampAddressV, kAddressClamp);
    DevSetSamplerState(s, kSampAddressW, kAddressClamp);
    DevSetSamplerState(s, kSampMagFilter, kFilterPoint);
    DevSetSamplerState(s, kSampMinFilter, kFilterPoint);
    DevSetSamplerState(s, kSampMipFilter, kFilterPoint);
  }
  // No mode equals -1, so the next draw sets the filters again.
  C.appliedFilterMode = -1;
  const uint32_t states[][2] = {
      {kRsCullMode, kCullNone}, {kRsLighting, 1},       {kRsShadeMode, kShadeFlat},
      {kRsDitherEnable, 0},     {kRsSpecularEnable, 1}, {kRsAmbientMaterialSource, 0},
      {kRsNormalizeNormals, 1}, {kRsFogEnable, 0},      {kRsFogVertexMode, 0},
      {kRsFogColor, 0},         {kRsFogStart, 0},       {kRsFogEnd, 0x3F800000u}};
  for (auto& s : states) DevSetRenderState(s[0], s[1]);
  DevMaterial material;
  DevGetMaterial(&material);
  // The cache starts from the states the 2D code expects to find.
  C.renderState[kRsZEnableState] = 1;
  C.renderState[kRsZFunc] = kCmpLessEqual;
  C.renderState[kRsZWriteEnable] = 0;
  C.renderState[kRsDepthBias] = 0;
  C.renderState[kRsFillMode] = kFillSolid;
  C.renderState[kRsShadeMode] = kShadeFlat;
  C.renderState[kRsCullMode] = kCullNone;
  C.renderState[kRsLighting] = 1;
  C.renderState[kRsSpecularEnable] = 1;
  for (uint32_t s : {kRsZEnableState, kRsZFunc, kRsZWriteEnable, kRsDepthBias, kRsFillMode,
                     kRsShadeMode, kRsCullMode, kRsLighting, kRsSpecularEnable})
    C.renderKnown[s] = 1;
  // The depth flag matches the cached depth state; marking the blend state dirty makes the first
  // draw build the stage setup.
  C.zEnable = 1;
  C.texture = nullptr;
  C.blendMode = C.alphaChannel = C.alphaTest = 0;
  C.blendStateDirty = 1;
  VertexBatch.type = kVertexOneTexture;
  // Writes the seeded cache to the device, then opens the scene.
  ReapplyDeviceState();
  BeginSceneOnce();
}

// The forced write makes every cached setter reach the device even where the value matches, so the
// cached viewport, scissor, states, vertex format, textures and shader constants are replayed.
// Forgetting the last draw settings sends the next draw through the full path.
void ReapplyDeviceState() {
  if (!DeviceState.device) return;
  ForgetLastDrawSettings();
  C.forceStateWrite = 1;
  if (C.viewportKnown) {
    DevViewport v = C.viewport;
    SetViewportCached(v.X, v.Y, v.Width, v.Height, v.MinZ, v.MaxZ);
  }
  if (C.scissorKnown) {
    DevRect r = C.scissor;
    SetScissorCached(&r);
  }
  for (uint32_t s = 0; s < kRenderStateCount; s++)
    if (C.renderKnown[s]) SetRenderStateCached(s, C.renderState[s]);
  for (uint32_t st = 0; st < kCachedStages; st++) {
    for (uint32_t t = 0; t < kStageStateCount; t++)
      if (C.stageKnown[st][t]) SetTextureStageStateCached(st, t, C.stageState[st][t]);
    for (uint32_t t = 0; t < kSamplerStateCount; t++)
      if (C.samplerKnown[st][t]) SetSamplerStateCached(st, t, C.samplerState[st][t]);
  }
  if (C.fvfKnown) SetFvfCached(C.fvf);
  SetDeviceTexture(C.texture);
  // The blend texture is replayed only when one is cached.
  if (C.deviceBlendTexture) SetDeviceBlendTexture(C.deviceBlendTexture);
  ResendShaderConstants();
  C.shadersBound = 1;  // unknown on a new device: the next 2D draw unbinds them
  C.blendStateDirty = 1;
  // Cleared last; while it is set SetPendingBlend does not flush the batch.
  C.forceStateWrite = 0;
}

}  // namespace LmLib
