// The device-state cache: a state reaches the driver only when it differs from what the device
// already has, and every change flushes the batch first so that earlier triangles keep the
// state they were drawn with.
#include <cstring>

#include "core/log.h"
#include "graphics/device/device_ops.h"
#include "graphics/render_state.h"
#include "graphics/render_state_internal.h"
#include "graphics/vertex_batch.h"

namespace LmLib {

// The one cache record shared with the other render-state files through the header; every setter
// here reads and writes it through the alias C.
StateCacheRecord StateCache;

namespace {
StateCacheRecord& C = StateCache;

// While forceStateWrite is set, setters write straight through without drawing the batch;
// otherwise queued vertices are drawn with the old state before it changes.
void FlushUnlessForced() {
  if (!C.forceStateWrite) FlushVertexBatch(0);
}
}  // namespace

void ForgetDeviceStateCache() {
  ForgetLastDrawSettings();
  // Zeroing clears every known flag, so the next call of each setter reaches the device; fields
  // whose zero is a real value get markers below.
  memset(&StateCache, 0, sizeof(StateCache));
  // -1 stands for no alpha function or reference from the filter code, since 0 is a valid
  // reference.
  C.alphaFunc = C.alphaRef = -1;
  C.appliedFilterMode = -1;
  // The device's real bindings are not known after a reset, so a shader or declaration is assumed
  // to be bound.
  C.shadersBound = 1;
  // Both dirty flags are raised so that the pending texture and blend state count as not yet
  // written.
  C.blendStateDirty = 1;
  C.textureStateDirty = 1;
}

// States at or above kRenderStateCount (256) would index past the arrays and are refused with -1,
// as is a missing device. A value equal to the cached one returns 0 with no device call: setting
// kRsAlphaBlendEnable to 1 twice reaches the driver once, unless forceStateWrite is set.
int SetRenderStateCached(uint32_t state, uint32_t value) {
  if (!DeviceState.device || state >= kRenderStateCount) return -1;
  if (C.renderKnown[state] && C.renderState[state] == value && !C.forceStateWrite) return 0;
  FlushUnlessForced();
  DevSetRenderState(state, value);
  C.changes++;
  C.renderState[state] = value;
  C.renderKnown[state] = 1;
  return 0;
}

// Same scheme per stage and type: stage below kCachedStages (8), type below kStageStateCount (33),
// each pair with its own known flag.
int SetTextureStageStateCached(uint32_t stage, uint32_t type, uint32_t value) {
  if (!DeviceState.device || stage >= kCachedStages || type >= kStageStateCount) return -1;
  if (C.stageKnown[stage][type] && C.stageState[stage][type] == value && !C.forceStateWrite)
    return 0;
  FlushUnlessForced();
  DevSetTextureStageState(stage, type, value);
  C.changes++;
  C.stageState[stage][type] = value;
  C.stageKnown[stage][type] = 1;
  return 0;
}

// Sampler states follow the same scheme, type below kSamplerStateCount (14).
int SetSamplerStateCached(uint32_t sampler, uint32_t type, uint32_t value) {
  if (!DeviceState.device || sampler >= kCachedStages || type >= kSamplerStateCount) return -1;
  if (C.samplerKnown[sampler][type] && C.samplerState[sampler][type] == value && !C.forceStateWrite)
    return 0;
  FlushUnlessForced();
  DevSetSamplerState(sampler, type, value);
  C.changes++;
  C.samplerState[sampler][type] = value;
  C.samplerKnown[sampler][type] = 1;
  return 0;
}

int SetViewportCached(int x, int y, int width, int height, float minZ, float maxZ) {
  if (!DeviceState.device) return -1;
  DevViewport v = {(uint32_t)x, (uint32_t)y, (uint32_t)width, (uint32_t)height, minZ, maxZ};
  // The six values are compared bytewise with the stored viewport, so a change in any field, depth
  // range included, writes through.
  if (C.viewportKnown && !C.forceStateWrite && memcmp(&v, &C.viewport, sizeof(v)) == 0) return 0;
  FlushUnlessForced();
  EndSceneIfOpen();
  DevResult r = DevSetViewport(&v);
  if (!DevSucceeded(r)) {
    LogAddFormat("ビューポートのセットに失敗しました ErrorCode %x",
                 (unsigned)r);  // the line end comes from LogAddFormat
    // The known flag is dropped so that the next call retries instead of trusting a viewport the
    // device refused.
    C.viewportKnown = 0;
    return -1;
  }
  C.viewport = v;
  C.viewportKnown = 1;
  C.changes++;
  return 0;
}

// Clearing viewportKnown makes even an identical viewport reach the device; it starts at the
// origin with depth 0 to 1.
int SetViewportForced(int width, int height) {
  C.viewportKnown = 0;
  return SetViewportCached(0, 0, width, height, 0.0f, 1.0f);
}

int SetScissorCached(const DevRect* rect) {
  if (!DeviceState.device) return -1;
  // rect is dereferenced without a null check; its bytes are compared with the stored rectangle.
  if (C.scissorKnown && !C.forceStateWrite && memcmp(rect, &C.scissor, sizeof(*rect)) == 0)
    return 0;
  FlushUnlessForced();
  EndSceneIfOpen();
  DevSetScissorRect(rect);
  C.scissor = *rect;
  C.scissorKnown = 1;
  C.changes++;
  return 0;
}

// Unlike the other setters this neither flushes nor counts a change.
int SetFvfCached(uint32_t fvf) {
  if (!DeviceState.device) return -1;
  if (C.fvfKnown && C.fvf == fvf && !C.forceStateWrite) return 0;
  // Called from inside the flush: no flush here.
  DevSetFVF(fvf);
  C.fvf = fvf;
  C.fvfKnown = 1;
  return 0;
}

// Only records the texture; stage 0 receives it later (deviceTexture tracks what it has), hence
// textureStateDirty.
int BindTexture(DevTexture* texture) {
  if (!DeviceState.device) return -1;
  if (C.texture == texture && !C.forceStateWrite) return 0;
  FlushUnlessForced();
  // Going between textured and untextured drawing changes the blend state too: null to a texture
  // marks blendStateDirty, one texture to another does not.
  if ((C.texture == nullptr) != (texture == nullptr)) C.blendStateDirty = 1;
  C.texture = texture;
  C.textureStateDirty = 1;
  C.changes++;
  return 0;
}

DevTexture* BoundTexture() { return C.texture; }

int BindBlendTexture(DevTexture* texture, uint32_t factor) {
  if (!DeviceState.device) return -1;
  // With no blend texture the factor is left out of the comparison, so unbinding again with
  // another factor changes nothing.
  if (C.blendTexture == texture && (!texture || C.blendFactor == factor) && !C.forceStateWrite)
    return 0;
  FlushUnlessForced();
  C.blendTexture = texture;
  C.blendFactor = factor;
  C.blendStateDirty = 1;
  C.changes++;
  return 0;
}

DevTexture* BoundBlendTexture() { return C.blendTexture; }

// Clears the bound and device-side records without a flush or device call, and marks both dirty.
void ForgetBoundTexture() {
  C.texture = nullptr;
  C.deviceTexture = nullptr;
  C.deviceTextureKnown = 0;
  C.blendTexture = nullptr;
  C.deviceBlendTexture = nullptr;
  C.textureStateDirty = 1;
  C.blendStateDirty = 1;
  C.changes++;
}

int PendingStateDirty() { return C.blendStateDirty || C.textureStateDirty; }

int BeginSceneOnce() {
  if (!DeviceState.device) return -1;
  if (!DeviceState.inScene) {
    DevBeginScene();
    DeviceState.inScene = 1;
    // Draws in the new scene must not rely on settings recorded before it began.
    ForgetLastDrawSettings();
  }
  return 0;
}

int EndSceneIfOpen() {
  if (!DeviceState.device) return -1;
  if (DeviceState.inScene) {
    // The flush here ignores forceStateWrite, so queued vertices are drawn before the scene
    // closes.
    FlushVertexBatch(0);
    DevEndScene();
    DeviceState.inScene = 0;
  }
  return 0;
}

}  // namespace LmLib
