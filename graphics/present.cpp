// Presentation: the front-screen timer, FlipScreen, the device and software presents, the
// full-screen sub back buffer, and rebuilding a lost or released device.
#include <cstring>

#include "core/log.h"
#include "core/log_lines.h"
#include "core/number.h"
#include "core/screen_log.h"
#include "file/async_loader.h"
#include "graphics/device/device_ops.h"
#include "graphics/device_formats.h"
#include "graphics/device_start.h"
#include "graphics/draw_target.h"
#include "graphics/frame_pacing.h"
#include "graphics/graphic_record.h"
#include "graphics/graphics_settings.h"
#include "graphics/mask_screen.h"
#include "graphics/movie_hooks.h"
#include "graphics/present_link.h"
#include "graphics/render_state.h"
#include "graphics/screen_mode.h"
#include "graphics/software_screen.h"
#include "graphics/system_link.h"
#include "graphics/vertex_batch.h"
#include "image/base_image.h"
#include "image/convert_pixels.h"
#include "base/lifecycle.h"

namespace LmLib {

void FrontScreenTimerTick() {
  PresentKillFrontTimer();
  if (ScreenState.drawTarget != kFrontScreen || PresentLayeredWindow()) return;
  if (PresentWindowActive()) RefreshFrontScreen();
  PresentArmFrontTimer();
}

void RefreshFrontScreen() {
  if (!WindowModeFlag && Direct3DActive) PrepareSubBackBuffer();
  FlipScreen();
}

int PrepareSubBackBuffer() {
  if (DeviceState.subBackBuffer) return 0;
  if (!DeviceState.device) return -1;
  // A masked screen's working copy is made again from the sub back buffer below.
  MaskStepOut();
  FlushVertexBatch(0);
  EndSceneIfOpen();
  DevPresentParams pp = {};
  uint32_t type = 0, quality = 0;
  ChooseMultiSample(DeviceFormats.display, WindowModeFlag, &type, &quality);
  (void)pp;
  if (!DevSucceeded(DevCreateRenderTarget(ScreenSettings.screenWidth, ScreenSettings.screenHeight,
                                          DeviceFormats.display, type, quality, 0,
                                          &DeviceState.subBackBuffer))) {
    DeviceState.subBackBuffer = nullptr;
    LogAdd("サブバックバッファの作成に失敗しました\n");
    MaskStepIn();
    return -1;
  }
  DevStretchRect(DeviceState.backBuffer, nullptr, DeviceState.subBackBuffer, nullptr,
                 kTexFilterNone);
  DevSetRenderTarget(0, DeviceState.subBackBuffer);
  SetViewportForced(ScreenSettings.screenWidth, ScreenSettings.screenHeight);
  MaskStepIn();
  return 0;
}

namespace {

void ClientSize(int* w, int* h) {
  double sx, sy;
  PresentScaleRates(&sx, &sy);
  if (sx <= 0) sx = 1.0;  // an unset rate means unscaled
  if (sy <= 0) sy = 1.0;
  int lw = ScreenSettings.logicalWidth ? ScreenSettings.logicalWidth : ScreenSettings.screenWidth;
  int lh =
      ScreenSettings.logicalHeight ? ScreenSettings.logicalHeight : ScreenSettings.screenHeight;
  if (ScreenShowsSmallMode()) {
    *w = lw;
    *h = lh;
    return;
  }
  *w = DoubleToInt(lw * sx);
  *h = DoubleToInt(lh * sy);
}

// A layered window shows the back screen with its alpha: the pixels are read back and handed to
// the window as A8R8G8B8 (a screen without alpha bits reads as opaque).
int PresentLayered() {
  if (!ScreenSettings.noVerticalSyncWait) WaitVerticalBlank();
  BaseImage image;
  IntRect all = {0, 0, ScreenSettings.screenWidth, ScreenSettings.screenHeight};
  if (LockTargetPixels(&all, &image, kBackScreen, 1) < 0) return -1;
  BaseImage argb;
  int result = -1;
  if (CreateArgb32Image(image.width, image.height, &argb) == 0) {
    ImageRect r = {0, 0, image.width, image.height};
    if (ConvertPixels(argb.pixels, argb.pitch, &argb.format, image.pixels, image.pitch,
                      &image.format, nullptr, 0, nullptr, 0, 0, &r, 0, 0, 0, 0, 0) == 0)
      result = PresentLayeredPicture(argb.pixels, argb.pitch, argb.width, argb.height);
    ReleaseBaseImage(&argb);
  }
  UnlockTargetPixels();
  return result < 0 ? -1 : 0;
}

int PresentDevice() {
  FlushVertexBatch(0);
  EndSceneIfOpen();
  if (PresentLayeredWindow()) return PresentLayered();
  if (DeviceState.subBackBuffer &&
      !DevSucceeded(DevStretchRect(DeviceState.subBackBuffer, nullptr, DeviceState.backBuffer,
                                   nullptr, kTexFilterNone)))
    return -1;
  if (!DeviceState.swapChain) return 0;
  // Waiting for the previous frame comes before the clock is read: it is not the driver's wait.
  if (!PresentWindowMinimised()) WaitForQueuedFrame();
  int64_t start = DevMicroseconds();
  if (!PresentWindowMinimised()) {
    DevRect src, dst;
    const DevRect* ps = nullptr;
    const DevRect* pd = nullptr;
    bool emulate = ScreenShowsSmallMode();
    if (WindowModeFlag) {
      int w, h;
      ClientSize(&w, &h);
      src = {0, 0, emulate ? 320 : ScreenSettings.screenWidth,
             emulate ? 240 : ScreenSettings.screenHeight};
      dst = {0, 0, w, h};
      ps = &src;
      pd = &dst;
    } else if (emulate) {
      src = {0, 0, 320, 240};
      dst = {0, 0, 640, 480};
      ps = &src;
      pd = &dst;
    }
    if (!DevSucceeded(DevSwapChainPresent(ps, pd, GraphicsDrawWindow(), nullptr, 0))) return -1;
    MarkFrameQueued();
  }
  // A present that came back at once did not wait for the blank: the wait is ours. Besides the
  // run-when-inactive case, that is so where the blank wait itself does not block (under Wine the
  // driver's present does not wait either), where the clock paces the flips instead.
  if ((PresentRunWhenInactive() || !DeviceState.blankWaitBlocks) &&
      !ScreenSettings.noVerticalSyncWait && DevMicroseconds() - start < 500)
    WaitVerticalBlank();
  return 0;
}

int PresentSoftware() {
  MEMIMG* screen = &SoftwareScreens[0];
  if (!MemImgIsValid(screen)) return 0;
  if (PresentLayeredWindow()) return PresentLayered();
  if (!ScreenSettings.noVerticalSyncWait) WaitVerticalBlank();
  const ColorFormat* f = screen->base->format;
  int bytes = MemImgBytesPerPixel(screen->base);
  int rowPixels = bytes ? screen->base->pitch / bytes : screen->width;
  int w = ScreenSettings.screenWidth, h = ScreenSettings.screenHeight;
  if (ScreenShowsSmallMode())
    return PresentSoftwareScreen(screen->base->pixels, rowPixels, w, h, bytes * 8, f->redFieldMask,
                                 f->greenFieldMask, f->blueFieldMask, 320, 240, 640, 480);
  int cw, ch;
  ClientSize(&cw, &ch);
  return PresentSoftwareScreen(screen->base->pixels, rowPixels, w, h, bytes * 8, f->redFieldMask,
                               f->greenFieldMask, f->blueFieldMask, w, h, cw, ch);
}

}  // namespace

int PresentScreen() { return Direct3DActive ? PresentDevice() : PresentSoftware(); }

namespace {

// The on-screen log goes over the whole screen, unblended and at full brightness, whatever the
// program had set.
void DrawScreenLogOverlay() {
  DrawStateRecord saved = DrawState;
  const ScreenSettingsRecord& g = ScreenSettings;
  SetDrawingArea(0, 0, g.logicalWidth ? g.logicalWidth : g.screenWidth,
                 g.logicalHeight ? g.logicalHeight : g.screenHeight);
  SetBlendMode(0, 0);
  SetBrightness(255, 255, 255);
  ScreenState.logOverlayBusy = 1;
  ScreenLogDraw();
  ScreenState.logOverlayBusy = 0;
  SetDrawingArea(saved.areaLeft, saved.areaTop, saved.areaRight, saved.areaBottom);
  SetBlendMode(saved.blendMode, saved.blendParam);
  SetBrightness(saved.brightRed, saved.brightGreen, saved.brightBlue);
}

}  // namespace

int FlipScreen() {
  ClearLastError();
  ScreenState.inPresentation = 1;
  if (ScreenState.logOverlayBusy) {
    ScreenState.inPresentation = 0;
    return 0;
  }
  if (!LibraryInitialised || PresentDrawingStopped()) {
    ScreenState.inPresentation = 0;
    return -1;
  }
  // The drawing made through the mask reaches the target; the on-screen log is the library's
  // own and goes over the mask.
  if (LogDrawToScreen) {
    MaskStepOut();
    DrawScreenLogOverlay();
    MaskStepIn();
  } else {
    ApplyMaskScreen();
  }
  int r = PresentScreen();
  ScreenState.inPresentation = 0;
  return r < 0 ? -1 : 0;
}

int RebuildGraphicsDevice(int modeChange, int colorBits, int width, int height, int refreshRate) {
  WaitForPendingLoads();
  if (ScreenState.deviceReleaseCallback)
    ScreenState.deviceReleaseCallback(ScreenState.deviceReleaseUser);
  if (!PresentNoGraphicsMode()) {
    if (Direct3DActive) {
      FlushVertexBatch(0);
      MaskReleaseDevice();
      ReleaseDeviceTextures();
    }
    UnlockTargetPixels();
    EndGraphicsDevice();
  }
  // Restoring a lost or released device: the input devices start again with the screen.
  if (!modeChange && GraphicsHooks.restartInput) GraphicsHooks.restartInput();
  if (modeChange) {
    SetScreenSize(width, height);
    ScreenSettings.colorBits = colorBits;
    ScreenSettings.refreshRate = refreshRate;
    SetSoftwareScreenDepth(colorBits);
  }
  if (!PresentNoGraphicsMode()) {
    StartGraphicsDevice();
    if (Direct3DActive) {
      RecreateDeviceTextures();
      IntRect area = ScreenState.requestedArea;
      PrepareDeviceScreens();
      SetDrawTargetAgain();
      ClearDrawTarget(nullptr);
      FlipScreen();
      ClearDrawTarget(nullptr);
      FlipScreen();
      RestoreGraphics();
      if (ScreenState.deviceRestoreCallback)
        ScreenState.deviceRestoreCallback(ScreenState.deviceRestoreUser);
      ReapplyDeviceState();
      if (!modeChange) SetDrawingArea(area.left, area.top, area.right, area.bottom);
      for (int i = 1; i < kMaxRenderTargets; i++) {
        int h = ScreenState.renderTargets[i];
        if (h) {
          ScreenState.renderTargets[i] = 0;
          BindRenderTarget(i, h);
        }
      }
    }
  }
  // The movies that were playing play on.
  if (MovieHooks.resumeAll) MovieHooks.resumeAll();
  return 0;
}

void RestoreLostDevice() {
  if (!DeviceState.device) return;
  EndSceneIfOpen();
  if (!DevSucceeded(DevTestCooperativeLevel())) RebuildGraphicsDevice(0, -1, -1, -1, -1);
}

void ReleaseScreen() {
  if (PresentNoGraphicsMode()) return;
  if (Direct3DActive) {
    FlushVertexBatch(0);
    MaskReleaseDevice();
    ReleaseDeviceTextures();
  }
  const int devicePath = Direct3DActive;
  // A read-back still held would keep a locked surface of the device being ended.
  UnlockTargetPixels();
  EndGraphicsDevice();
  DeviceState.deviceReleased = devicePath;
}

void RestoreScreen() { RebuildGraphicsDevice(0, -1, -1, -1, -1); }

}  // namespace LmLib
