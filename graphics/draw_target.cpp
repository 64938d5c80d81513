// The draw target: which surface drawing lands in, the 2D camera of that target, clearing it
// and reading it back.
#include "graphics/draw_target.h"
#include "core/log_lines.h"

#include <cstring>

#include "core/log.h"
#include "graphics/device/device_ops.h"
#include "graphics/device_formats.h"
#include "graphics/graphic_record.h"
#include "graphics/graphics_settings.h"
#include "graphics/mask_screen.h"
#include "graphics/present_link.h"
#include "graphics/render_state.h"
#include "graphics/shaders/shader_constants.h"
#include "graphics/software_screen.h"
#include "graphics/vertex_batch.h"

namespace LmLib {

ScreenStateRecord ScreenState;  // the target becomes the front screen when the draw state resets

namespace {

constexpr uint32_t kTransformView = 2, kTransformProjection = 3, kTransformWorld = 256;

// Screens are -2 to -5. Any other value, -1 included, is treated as a graphic handle, so callers
// that accept -1 as "current target" must map it first, as LockTargetPixels does.
bool IsScreenTarget(int target) { return target >= -5 && target <= -2; }

// The graphic's render-target surface: its multisample surface first.
DevSurface* GraphicTargetSurface(GraphicRecord* g) {
  // Only the first tile is bound as a target. Null comes back for an invalid handle, a missing
  // texture set or one with no tiles.
  if (!g || !g->textureSet || !g->textureSet->tileCount) return nullptr;
  TextureTile* t = &g->textureSet->tiles[0];
  return t->multiSampleSurface ? t->multiSampleSurface : t->surface;
}

// While a sub back buffer exists, drawing to a screen goes there instead of to the real back
// buffer.
DevSurface* ScreenSurface() {
  return DeviceState.subBackBuffer ? DeviceState.subBackBuffer : DeviceState.backBuffer;
}

// Copies what was drawn on the multisample surface into the plain surface, so the graphic shows it
// when used as a texture. Handles that are not drawable graphics are ignored.
void ResolveMultiSample(int handle) {
  GraphicRecord* g = GraphicCheckManaged(handle);
  if (!g || !g->textureSet || !g->textureSet->params.v[kTpDrawTarget]) return;
  TextureTile* t = &g->textureSet->tiles[0];
  if (t->multiSampleSurface && t->surface)
    DevStretchRect(t->multiSampleSurface, nullptr, t->surface, nullptr, kTexFilterNone);
}

// Places the camera so that a target of w by h maps one unit to one pixel. The eye is centred on
// the target at distance d in front of it and looks along +z. For h = 480, d = 240 / 0.57735026,
// about 415.7. The near plane is at d x 0.1 and the far plane at d + 20000. The device transforms
// are set only while the device is active; otherwise only the matrices are kept.
void SetupCamera(int w, int h) {
  ScreenStateRecord& s = ScreenState;
  MatrixIdentity(&s.world);
  BuildViewport(&s.viewport, w / 2.0f, h / 2.0f, (float)w, (float)h);
  MatrixInverse(&s.inverseViewport, &s.viewport);
  // h / 2 is integer division, so an odd height loses half a pixel: h = 481 gives 240.
  float d = (float)((h / 2) / 0.57735026);
  Vector3 eye = {w / 2.0f, h / 2.0f, -d}, at = {w / 2.0f, h / 2.0f, -d + 1}, up = {0, 1, 0};
  BuildLookAt(&s.view, &eye, &at, &up);
  BuildPerspective(&s.projection, 1.0471976f, d * 0.1f, d + 20000.0f,
                   h > 0 && w > 0 ? (float)h / w : -1.0f);
  if (DeviceState.device && Direct3DActive) {
    DevSetTransform(kTransformWorld, reinterpret_cast<const DevMatrix*>(&s.world));
    SetWorldTransformConstants(reinterpret_cast<const DevMatrix*>(&s.world)->m);
    DevSetTransform(kTransformView, reinterpret_cast<const DevMatrix*>(&s.view));
    DevSetTransform(kTransformProjection, reinterpret_cast<const DevMatrix*>(&s.projection));
  }
}

// The depth surface is the graphic's own, if it has one. Otherwise the shared z-buffer is used,
// but only if it is at least as large as the target: a 1024 x 1024 graphic with an 800 x 600
// z-buffer is drawn with no depth. Nothing is bound when there is no colour surface.
int BindTargetSurface(int target) {
  DevSurface* surface = nullptr;
  DevSurface* depth = nullptr;
  int w = 0, h = 0;
  DrawTargetSize(target, &w, &h);
  if (IsScreenTarget(target)) {
    surface = ScreenSurface();
  } else {
    GraphicRecord* g = GraphicCheck(target);
    surface = GraphicTargetSurface(g);
    if (g && g->textureSet->tiles[0].depthSurface) depth = g->textureSet->tiles[0].depthSurface;
  }
  if (!depth && DeviceState.zBuffer) {
    DevSurfaceDesc desc;
    if (DevSucceeded(DevSurfaceGetDesc(DeviceState.zBuffer, &desc)) && (int)desc.Width >= w &&
        (int)desc.Height >= h)
      depth = DeviceState.zBuffer;
  }
  if (!surface) return -1;
  DevSetRenderTarget(0, surface);
  DevSetDepthStencilSurface(depth);
  return 0;
}

}  // namespace

DevSurface* DrawTargetDeviceSurface(int target) {
  return IsScreenTarget(target) ? ScreenSurface() : GraphicTargetSurface(GraphicCheck(target));
}

// When the handle is invalid, width and height are left unwritten.
int DrawTargetSize(int target, int* width, int* height) {
  if (IsScreenTarget(target)) {
    *width = ScreenSettings.screenWidth;
    *height = ScreenSettings.screenHeight;
    return 0;
  }
  GraphicRecord* g = GraphicCheck(target);
  if (!g) return -1;
  *width = g->width;
  *height = g->height;
  return 0;
}

// Reads view and projection, so it must run after SetupCamera for the same target.
void SetAreaMatrices(float centreX, float centreY, float width, float height) {
  ScreenStateRecord& s = ScreenState;
  BuildViewport(&s.areaViewport, centreX, centreY, width, height);
  MatrixInverse(&s.areaInverseViewport, &s.areaViewport);
  Matrix4 vp;
  MatrixMultiply(&vp, &s.view, &s.projection);
  MatrixMultiply(&s.viewProjectionViewport, &vp, &s.areaViewport);
}

// Every check is made before any state changes, so a failed call leaves the old target fully in
// place. The mask screen is stepped out before the switch and back in at the end, so its working
// copy always matches the current target.
int SetDrawTarget(int target) {
  ClearLastError();
  if (!GraphicsStarted) return -1;
  PresentWaitWhileInactive();
  GraphicRecord* g = nullptr;
  if (!IsScreenTarget(target)) {
    g = GraphicCheck(target);
    if (!g || !g->textureSet || !g->textureSet->params.v[kTpDrawTarget]) return -1;
  }
  if (!Direct3DActive && g && !MemImgIsValid(&g->softView)) return -1;
  // The working copy of a masked target belongs to that target: it is applied before the switch
  // and made again for the new target.
  MaskStepOut();
  int oldTarget = ScreenState.drawTarget;
  int oldW = ScreenState.targetWidth, oldH = ScreenState.targetHeight;
  int w, h;
  DrawTargetSize(target, &w, &h);
  if (!Direct3DActive) {
    SoftwareDrawTarget = g ? &g->softView : &SoftwareScreens[0];
  }
  ScreenState.drawTarget = target;
  ScreenState.targetWidth = w;
  ScreenState.targetHeight = h;
  if (Direct3DActive && DeviceState.device) {
    // Queued vertices are flushed and the scene is ended first, so they land on the old target. No
    // texture stays bound across the switch. The old graphic target is resolved before the new
    // surface is bound.
    FlushVertexBatch(0);
    EndSceneIfOpen();
    BindTexture(nullptr);
    if (!IsScreenTarget(oldTarget)) ResolveMultiSample(oldTarget);
    BindTargetSurface(target);
  }
  if (target == kFrontScreen) PresentArmFrontTimer();
  // A target of a different size gets the whole of itself as the drawing area. Switching from a
  // 640 x 480 screen to a 256 x 256 graphic gives 0,0,256,256. At the same size, the area last
  // asked for is restored.
  if (w != oldW || h != oldH) {
    SetDrawingArea(0, 0, w, h);
  } else {
    IntRect a = ScreenState.requestedArea;
    SetDrawingArea(a.left, a.top, a.right, a.bottom);
  }
  SetupCamera(w, h);
  // Uses the area SetDrawingArea has just set, together with the camera SetupCamera has just
  // built.
  SetAreaMatrices((DrawState.areaLeft + DrawState.areaRight) / 2.0f,
                  (DrawState.areaTop + DrawState.areaBottom) / 2.0f,
                  (float)(DrawState.areaRight - DrawState.areaLeft),
                  (float)(DrawState.areaBottom - DrawState.areaTop));
  MaskStepIn();
  return 0;
}

void SetDrawTargetAgain() {
  int target = ScreenState.drawTarget;
  // Forget the size so that the drawing area follows the target's (possibly new) size.
  ScreenState.targetWidth = ScreenState.targetHeight = -1;
  // When the old target is no longer valid, drawing falls back to the front screen.
  if (SetDrawTarget(target) < 0) SetDrawTarget(kFrontScreen);
}

void ForgetGraphicAsTarget(int handle) {
  // Starts at slot 1 because slot 0 is the draw target itself, handled on the next line.
  for (int i = 1; i < kMaxRenderTargets; i++)
    if (ScreenState.renderTargets[i] == handle) BindRenderTarget(i, -1);
  if (ScreenState.drawTarget == handle) SetDrawTarget(kFrontScreen);
}

int BindRenderTarget(int index, int handle) {
  // Devices reporting no simultaneous targets still get slot 0.
  int n = DeviceCaps.simultaneousRenderTargets > 0 ? DeviceCaps.simultaneousRenderTargets : 1;
  if (index < 0 || index >= n || index >= kMaxRenderTargets) return -1;
  // Slot 0 is the draw target. The other slots need the device and shaders in use.
  if (index == 0) return SetDrawTarget(handle);
  if (ScreenState.renderTargets[index] == handle) return 0;
  if (!Direct3DActive || !DeviceState.device || !DeviceCaps.shadersInUse) return -1;
  FlushVertexBatch(0);
  EndSceneIfOpen();
  BindTexture(nullptr);
  if (ScreenState.renderTargets[index]) ResolveMultiSample(ScreenState.renderTargets[index]);
  GraphicRecord* g = GraphicCheck(handle);
  if (g && (!g->textureSet || !g->textureSet->params.v[kTpDrawTarget])) return -1;
  // A handle that GraphicCheck rejects unbinds the slot, which is then recorded as 0.
  ScreenState.renderTargets[index] = g ? handle : 0;
  DevSetRenderTarget((uint32_t)index, g ? GraphicTargetSurface(g) : nullptr);
  return 0;
}

int PrepareDeviceScreens() {
  if (!DeviceState.device) return -1;
  SetDeviceDefaults();
  if (DeviceState.backBuffer) DevSetRenderTarget(0, DeviceState.backBuffer);
  return 0;
}

namespace {

// A rectangle with a negative left or top clears the whole target. The colour is the background
// with full alpha. The software path fills with SoftwareBackgroundPixel instead. On the device the
// viewport is widened to the whole target for the clear and then put back to the drawing area. The
// depth buffer, if there is one, is cleared to 1.0.
int ClearUnmasked(const IntRect* rect) {
  if (rect && (rect->left < 0 || rect->top < 0)) rect = nullptr;
  const ScreenSettingsRecord& s = ScreenSettings;
  uint32_t color = 0xFF000000u | ((uint32_t)(s.backgroundRed & 255) << 16) |
                   ((uint32_t)(s.backgroundGreen & 255) << 8) | (uint32_t)(s.backgroundBlue & 255);
  if (!Direct3DActive) {
    if (SoftwareDrawTarget && MemImgIsValid(SoftwareDrawTarget)) {
      ImageRect r = {rect ? rect->left : 0, rect ? rect->top : 0,
                     rect ? rect->right : SoftwareDrawTarget->width,
                     rect ? rect->bottom : SoftwareDrawTarget->height};
      MemImgFill(SoftwareDrawTarget, &r, SoftwareBackgroundPixel());
    }
    return 0;
  }
  if (!DeviceState.device) return 0;
  FlushVertexBatch(0);
  EndSceneIfOpen();
  SetViewportCached(0, 0, ScreenState.targetWidth, ScreenState.targetHeight, 0.0f, 1.0f);
  DevRect r = {0, 0, 0, 0};
  if (rect) r = {rect->left, rect->top, rect->right, rect->bottom};
  DevClear(rect ? 1 : 0, rect ? &r : nullptr, kClearTarget, color, 1.0f, 0);
  if (DeviceState.zBuffer) DevClear(rect ? 1 : 0, rect ? &r : nullptr, kClearZBuffer, 0, 1.0f, 0);
  if (!DrawState.areaEmpty)
    SetViewportCached(DrawState.areaLeft, DrawState.areaTop,
                      DrawState.areaRight - DrawState.areaLeft,
                      DrawState.areaBottom - DrawState.areaTop, 0.0f, 1.0f);
  return 0;
}

}  // namespace

// Clearing reaches the whole target also while the mask screen is in use: the drawing made so
// far is applied first, and the working copy starts again from the cleared target.
int ClearDrawTarget(const IntRect* rect) {
  MaskStepOut();
  int r = ClearUnmasked(rect);
  MaskStepIn();
  return r;
}

namespace {

// Used when the surface cannot be locked directly. The region is copied into a new render target
// of the region's size, read back into a system-memory surface, and that surface is locked
// read-only. The temporary render target is released at once. The system surface stays in
// ScreenState until UnlockTargetPixels, and writes to it never reach the target.
int LockThroughCopy(DevSurface* source, const DevRect& r, DevFormat format, DevLockedRect* locked) {
  int w = r.right - r.left, h = r.bottom - r.top;
  DevSurface* target = nullptr;
  if (!DevSucceeded(DevCreateRenderTarget(w, h, format, 0, 0, 0, &target))) {
    LogAdd("バックバッファロック用描画可能サーフェスの作成に失敗しました\n");
    return -1;
  }
  DevSurface* system = nullptr;
  if (!DevSucceeded(DevCreateOffscreenPlainSurface(w, h, format, kPoolSystemMem, &system))) {
    LogAdd("バックバッファロック用システムメモリサーフェスの作成に失敗しました\n");
    DevRelease(target);
    return -1;
  }
  DevRect all = {0, 0, w, h};
  DevStretchRect(source, &r, target, &all, kTexFilterNone);
  DevGetRenderTargetData(target, system);
  DevRelease(target);
  if (!DevSucceeded(DevSurfaceLockRect(system, locked, nullptr, kLockReadOnly))) {
    DevRelease(system);
    return -1;
  }
  ScreenState.lockSystemSurface = system;
  ScreenState.lockedSurface = system;
  return 0;
}

}  // namespace

// Only one lock may be open at a time. The mask screen is applied and the batch flushed first, so
// the pixels include all drawing so far. The rectangle must be non-empty and lie inside the
// target. In software the image points straight into the target's memory: with 4-byte pixels and a
// pitch of 2560, rect 10,20 starts 20 x 2560 + 10 x 4 = 51240 bytes in.
int LockTargetPixels(const IntRect* rect, BaseImage* image, int target, int readOnly) {
  if (ScreenState.locked || !rect || !image) return -1;
  ApplyMaskScreen();
  FlushVertexBatch(0);
  EndSceneIfOpen();
  if (target == -1) target = ScreenState.drawTarget;
  int w, h;
  if (DrawTargetSize(target, &w, &h) < 0) return -1;
  if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->right > w ||
      rect->top >= rect->bottom || rect->bottom > h)
    return -1;
  if (!Direct3DActive) {
    // A screen reads the primary software screen, a drawable graphic its own software image.
    GraphicRecord* g = IsScreenTarget(target) ? nullptr : GraphicCheck(target);
    MEMIMG* screen = g ? &g->softView : &SoftwareScreens[0];
    if ((!g && !IsScreenTarget(target)) || !MemImgIsValid(screen)) return -1;
    int bpp = MemImgBytesPerPixel(screen->base);
    memset(image, 0, sizeof(*image));
    image->format = *screen->base->format;
    image->width = rect->right - rect->left;
    image->height = rect->bottom - rect->top;
    image->pitch = screen->base->pitch;
    image->pixels =
        screen->pixels + (size_t)rect->top * screen->base->pitch + (size_t)rect->left * bpp;
    ScreenState.locked = 1;
    return 0;
  }
  if (!DeviceState.device) return -1;
  DevSurface* surface =
      IsScreenTarget(target) ? ScreenSurface() : GraphicTargetSurface(GraphicCheck(target));
  DevSurfaceDesc desc;
  if (!surface || !DevSucceeded(DevSurfaceGetDesc(surface, &desc))) return -1;
  const ColorFormat* format = ColorFormatForDeviceFormat(desc.Format);
  if (!format) return -1;
  DevRect r = {rect->left, rect->top, rect->right, rect->bottom};
  DevLockedRect locked;
  // readOnly affects only a direct lock. The copy path is read-only whatever is asked.
  bool direct =
      DeviceCaps.useBackBufferLock &&
      DevSucceeded(DevSurfaceLockRect(surface, &locked, &r, readOnly ? kLockReadOnly : 0));
  if (direct) {
    ScreenState.lockedSurface = surface;
  } else if (LockThroughCopy(surface, r, desc.Format, &locked) < 0) {
    return -1;
  }
  memset(image, 0, sizeof(*image));
  image->format = *format;
  image->width = r.right - r.left;
  image->height = r.bottom - r.top;
  image->pitch = locked.Pitch;
  image->pixels = locked.pBits;
  ScreenState.locked = 1;
  return 0;
}

// The surface is unlocked before the system copy is released. Calling this with no lock open does
// nothing.
int UnlockTargetPixels() {
  if (!ScreenState.locked) return 0;
  if (ScreenState.lockedSurface) DevSurfaceUnlockRect(ScreenState.lockedSurface);
  if (ScreenState.lockSystemSurface) DevRelease(ScreenState.lockSystemSurface);
  ScreenState.lockedSurface = ScreenState.lockSystemSurface = nullptr;
  ScreenState.locked = 0;
  return 0;
}

}  // namespace LmLib
