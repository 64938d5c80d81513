// Drawing through the mask screen. While it is in use, drawing lands in a working copy of the
// draw target (a render target of the same size and format on the device, a software image of
// the same layout without it); applying copies the open pixels of the copy onto the target and
// then refreshes the whole copy from the target, so blending always reads what the target holds.
#include <cstring>

#include "core/log.h"
#include "core/log_lines.h"
#include "graphics/device/device_ops.h"
#include "graphics/device/device_state.h"
#include "graphics/draw_target.h"
#include "graphics/mask_screen.h"
#include "graphics/render_state.h"
#include "graphics/software_screen.h"
#include "graphics/vertex_batch.h"

namespace LmLib {

namespace {

// ---- device ----------------------------------------------------------------------------------

void CopyWorkRect(void*, int left, int top, int right, int bottom) {
  const DevRect r = {left, top, right, bottom};
  DevStretchRect(MaskScreen.work, &r, MaskScreen.target, &r, kTexFilterNone);
}

// Changing the render target resets the device's viewport to the whole surface; the drawing
// area is put back.
void RestoreViewport() {
  SetViewportForced(ScreenState.targetWidth, ScreenState.targetHeight);
  if (!DrawState.areaEmpty)
    SetViewportCached(DrawState.areaLeft, DrawState.areaTop,
                      DrawState.areaRight - DrawState.areaLeft,
                      DrawState.areaBottom - DrawState.areaTop, 0.0f, 1.0f);
}

void ApplyOnDevice() {
  MaskScreenRecord& m = MaskScreen;
  DevSurfaceDesc desc;
  if (!m.work || !m.target || !DevSucceeded(DevSurfaceGetDesc(m.target, &desc))) return;
  FlushVertexBatch(0);
  EndSceneIfOpen();
  ForEachOpenRect((int)desc.Width, (int)desc.Height, CopyWorkRect, nullptr);
  DevStretchRect(m.target, nullptr, m.work, nullptr, kTexFilterNone);
}

// A working copy of the target's size, format and multisampling, kept while they match.
DevSurface* WorkSurfaceFor(const DevSurfaceDesc& target) {
  MaskScreenRecord& m = MaskScreen;
  DevSurfaceDesc have;
  if (m.work && DevSucceeded(DevSurfaceGetDesc(m.work, &have)) && have.Width == target.Width &&
      have.Height == target.Height && have.Format == target.Format &&
      have.MultiSampleType == target.MultiSampleType &&
      have.MultiSampleQuality == target.MultiSampleQuality)
    return m.work;
  DevReleaseAndClear(m.work);
  if (!DevSucceeded(DevCreateRenderTarget(target.Width, target.Height, target.Format,
                                          target.MultiSampleType, target.MultiSampleQuality, 0,
                                          &m.work))) {
    m.work = nullptr;
    LogAdd("マスク用描画可能サーフェスの作成に失敗しました\n");
  }
  return m.work;
}

int StepInOnDevice() {
  MaskScreenRecord& m = MaskScreen;
  if (!DeviceState.device) return -1;
  DevSurface* target = DrawTargetDeviceSurface(ScreenState.drawTarget);
  DevSurfaceDesc desc;
  if (!target || !DevSucceeded(DevSurfaceGetDesc(target, &desc))) return -1;
  // What was drawn before goes to the target unmasked.
  FlushVertexBatch(0);
  EndSceneIfOpen();
  DevSurface* work = WorkSurfaceFor(desc);
  if (!work || !DevSucceeded(DevStretchRect(target, nullptr, work, nullptr, kTexFilterNone)))
    return -1;
  DevSetRenderTarget(0, work);
  m.target = target;
  m.redirected = 1;
  RestoreViewport();
  return 0;
}

void StepOutOnDevice() {
  MaskScreenRecord& m = MaskScreen;
  if (m.target && DeviceState.device) {
    DevSetRenderTarget(0, m.target);
    RestoreViewport();
  }
  m.target = nullptr;
}

// ---- software --------------------------------------------------------------------------------

void CopyRows(const MEMIMG* from, MEMIMG* to, int left, int top, int right, int bottom) {
  const int bytes = MemImgBytesPerPixel(from->base);
  for (int y = top; y < bottom; y++)
    memcpy(to->pixels + (size_t)y * to->base->pitch + (size_t)left * bytes,
           from->pixels + (size_t)y * from->base->pitch + (size_t)left * bytes,
           (size_t)(right - left) * bytes);
}

void CopyWorkRows(void*, int left, int top, int right, int bottom) {
  CopyRows(&MaskScreen.softWork, MaskScreen.softTarget, left, top, right, bottom);
}

bool SameLayout(const MEMIMG* a, const MEMIMG* b) {
  return a->width == b->width && a->height == b->height && a->base->type == b->base->type &&
         a->base->palette == b->base->palette && a->base->alpha == b->base->alpha;
}

void ApplyInSoftware() {
  MaskScreenRecord& m = MaskScreen;
  // The rows are copied by the target's size: a copy of any other layout is never written back.
  if (!MemImgIsValid(m.softTarget) || !MemImgIsValid(&m.softWork) ||
      !SameLayout(m.softTarget, &m.softWork))
    return;
  ForEachOpenRect(m.softTarget->width, m.softTarget->height, CopyWorkRows, nullptr);
  CopyRows(m.softTarget, &m.softWork, 0, 0, m.softTarget->width, m.softTarget->height);
}

int StepInInSoftware() {
  MaskScreenRecord& m = MaskScreen;
  MEMIMG* target = SoftwareDrawTarget;
  if (!MemImgIsValid(target)) return -1;
  if (MemImgIsValid(&m.softWork) && !SameLayout(&m.softWork, target)) MemImgRelease(&m.softWork);
  if (!MemImgIsValid(&m.softWork)) {
    memset(&m.softWork, 0, sizeof(m.softWork));
    const MemImgBase* b = target->base;
    if (MemImgCreate(&m.softWork, target->width, target->height, -1, b->transparent, b->type,
                     b->palette, b->alpha, nullptr) < 0) {
      memset(&m.softWork, 0, sizeof(m.softWork));
      LogAdd("マスク用ソフトウエアイメージの作成に失敗しました\n");
      return -1;
    }
  }
  CopyRows(target, &m.softWork, 0, 0, target->width, target->height);
  m.softTarget = target;
  SoftwareDrawTarget = &m.softWork;
  m.redirected = 1;
  return 0;
}

void StepOutInSoftware() {
  MaskScreenRecord& m = MaskScreen;
  if (m.softTarget) SoftwareDrawTarget = m.softTarget;
  m.softTarget = nullptr;
}

}  // namespace

void ApplyMaskScreen() {
  if (!MaskScreen.redirected) return;
  if (MaskScreen.target)
    ApplyOnDevice();
  else
    ApplyInSoftware();
}

void MaskStepOut() {
  if (!MaskScreen.redirected) return;
  ApplyMaskScreen();
  if (MaskScreen.target)
    StepOutOnDevice();
  else
    StepOutInSoftware();
  MaskScreen.redirected = 0;
}

int MaskStepIn() {
  if (!MaskScreen.inUse || MaskScreen.redirected) return 0;
  return Direct3DActive ? StepInOnDevice() : StepInInSoftware();
}

void MaskReleaseDevice() {
  MaskScreenRecord& m = MaskScreen;
  if (m.target) {
    m.target = nullptr;
    m.redirected = 0;
  }
  DevReleaseAndClear(m.work);
}

int SetUseMaskScreen(int flag) {
  ClearLastError();
  if (!MaskTable.initialised || (flag != 0 && flag != 1)) return -1;
  if (!flag) {
    MaskStepOut();
    MaskScreen.inUse = 0;
    return 0;
  }
  MaskScreen.inUse = 1;
  if (MaskStepIn() < 0) {
    MaskScreen.inUse = 0;
    return -1;
  }
  return 0;
}

}  // namespace LmLib
