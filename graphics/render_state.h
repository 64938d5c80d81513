#pragma once
// The draw state the program sets, the cache of device states that keeps redundant changes
// away from the driver, and the translation of blend modes into device states.
#include <cstdint>

#include "LmLib.h"
#include "graphics/device/d3d_types.h"
#include "graphics/texture_set.h"

namespace LmLib {

struct DrawStateRecord {
  int blendMode;
  int blendParam;
  int brightRed, brightGreen, brightBlue;
  uint32_t diffuse;
  int filterMode;
  int maxAnisotropy;
  int areaLeft, areaTop, areaRight, areaBottom;
  float areaLeftF, areaTopF, areaRightF, areaBottomF;
  int areaEmpty;
  float depth2D;
  int blendGraphic;
  int blendOffsetX, blendOffsetY;
  int blendGraphicType;    // 0 mask by ratio, 1 wipe by border
  int blendGraphicParam1;  // ratio or border, 0-255
  int blendGraphicParam2;  // border range (type 1), 0-255
};
extern DrawStateRecord DrawState;

// Draw flags of the 2D drawing operations.
constexpr int kDrawTransparent = 1;
constexpr int kDrawTextured = 2;

// Vertex types of the batch.
enum VertexType { kVertexNoTexture = 0, kVertexOneTexture = 1, kVertexTwoTextures = 2 };

// Sets the area values alone (not the device viewport), as rectangle drawing needs.
void SetDrawingAreaValues(int left, int top, int right, int bottom);

void ResetDrawState();
// Graphics start and end: the vertex batch memory and the draw state.
int StartDrawState();
void EndDrawState();
void SetDeviceDefaults();
void ReapplyDeviceState();
// Forgets every cached device value (a new device starts unknown).
void ForgetDeviceStateCache();

void ApplyDrawSettings(const TextureParams* params, DevTexture* texture, int drawFlags);
// The next ApplyDrawSettings goes through every state again (a new scene, device or shader
// binding).
void ForgetLastDrawSettings();
void ApplyPendingState();
int BindTexture(DevTexture* texture);
DevTexture* BoundTexture();
// The second texture of two-texture drawing (none: one-texture drawing) and the mask strength
// its stage uses; a change flushes the batch and marks the blend state for re-application.
int BindBlendTexture(DevTexture* texture, uint32_t factor);
DevTexture* BoundBlendTexture();
void ForgetBoundTexture();
int PendingStateDirty();
int CurrentVertexType();

int SetRenderStateCached(uint32_t state, uint32_t value);
int SetTextureStageStateCached(uint32_t stage, uint32_t type, uint32_t value);
int SetSamplerStateCached(uint32_t sampler, uint32_t type, uint32_t value);
int SetViewportCached(int x, int y, int width, int height, float minZ = 0.0f, float maxZ = 1.0f);
int SetScissorCached(const DevRect* rect);
// Writes the viewport (0, 0, width, height) even when the cache holds it.
int SetViewportForced(int width, int height);
int SetFvfCached(uint32_t fvf);

int BeginSceneOnce();
int EndSceneIfOpen();

// Supported by the device: blend operations (REVSUBTRACT).
int DeviceHasBlendOp();
// The device blend factors and operation of a blend mode (the D3DBLEND_ and D3DBLENDOP_ values);
// withBlendOp picks the one-step subtraction of mode 3. 0 when the mode draws unblended.
int BlendModeFactors(int mode, int withBlendOp, uint32_t* src, uint32_t* dest, uint32_t* op);

}  // namespace LmLib
