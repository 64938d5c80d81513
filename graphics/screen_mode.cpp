// The screen mode before and after start-up: recording a request, and tearing the graphics down
// and starting them again with step-by-step fallbacks when it changes.
#include "graphics/screen_mode.h"
#include "core/log_lines.h"

#include "core/log.h"
#include "graphics/device_formats.h"
#include "graphics/device_start.h"
#include "graphics/graphics_settings.h"
#include "graphics/system_link.h"
#include "image/memimg.h"

namespace LmLib {
namespace {

struct ModeValues {
  int width, height, bits, rate;
  int emulate;  // Emulate320x240 as it was with this mode
};

ModeValues CurrentMode() {
  const ScreenSettingsRecord& s = ScreenSettings;
  return {s.screenWidth, s.screenHeight, s.colorBits, s.refreshRate, s.emulate320x240};
}

bool EmulationOrRequest() {
  return ScreenSettings.emulate320x240 || ScreenSettings.requested320x240;
}

// A 640 x 480 screen whose logical size is 320 x 240 under the emulation.
void SetEmulatedScreen() {
  ScreenSettingsRecord& s = ScreenSettings;
  s.screenWidth = 640;
  s.screenHeight = 480;
  s.logicalWidth = EmulationOrRequest() ? 320 : 640;
  s.logicalHeight = EmulationOrRequest() ? 240 : 480;
  s.maskWidth = s.logicalWidth;
  s.maskHeight = s.logicalHeight;
}

void StoreMode(const ModeValues& m) {
  SetScreenSize(m.width, m.height);
  ScreenSettings.colorBits = m.bits;
  ScreenSettings.refreshRate = m.rate;
  SetSoftwareScreenDepth(m.bits);
}

// Going back to a previous mode brings back its emulation state with it.
void StoreModeAndEmulation(const ModeValues& m) {
  ScreenSettings.emulate320x240 = m.emulate;
  StoreMode(m);
}

// InitializeGraphics with the fallbacks: the 320 x 240 emulation, the previous mode, and the
// emergency 640 x 480 x 16 mode, whose failure ends the process.
void StartWithFallbacks(const ModeValues& previous) {
  if (InitializeGraphics() == 0) return;
  ScreenSettingsRecord& s = ScreenSettings;
  if (s.screenWidth == 320 && s.screenHeight == 240) {
    // The emulation goes on first so that the logical size is the 320 x 240 it stands for.
    s.emulate320x240 = 1;
    SetEmulatedScreen();
    if (InitializeGraphics() == 0) return;
  }
  StoreModeAndEmulation(previous);
  if (InitializeGraphics() == 0) return;
  SetEmulatedScreen();
  s.colorBits = 16;
  s.refreshRate = 0;
  SetSoftwareScreenDepth(16);
  if (InitializeGraphics() == 0) return;
  GraphicsFatalError("予期せぬ画面モード変更不能現象が起きました2\n");
}

void FinishModeChange() {
  if (WindowModeFlag) GraphicsResizeMainWindow();
  if (GraphicsHooks.restoreDefaultFont) GraphicsHooks.restoreDefaultFont();
  LogOutdent();
  LogAdd("画面モード変更処理は正常に終了しました\n");
  GraphicsProcessMessages();
  if (GraphicsHooks.setDrawTargetAgain) GraphicsHooks.setDrawTargetAgain();
  if (GraphicsHooks.unbindRenderTarget)
    for (int i = 1; i < DeviceCaps.simultaneousRenderTargets; i++)
      GraphicsHooks.unbindRenderTarget(i);
}

}  // namespace

bool ScreenShowsSmallMode() {
  return EmulationOrRequest() && ScreenSettings.screenWidth == 640 &&
         ScreenSettings.screenHeight == 480;
}

void SetSoftwareScreenDepth(int colorBits) { MemImgSetScreenType(colorBits == 32 ? 1 : 0); }

void SetScreenSize(int width, int height) {
  ScreenSettingsRecord& s = ScreenSettings;
  s.screenWidth = width;
  s.screenHeight = height;
  if (EmulationOrRequest() && width == 640 && height == 480) {
    s.logicalWidth = 320;
    s.logicalHeight = 240;
  } else {
    s.logicalWidth = width ? width : 640;
    s.logicalHeight = height ? height : 480;
  }
  s.maskWidth = s.logicalWidth;
  s.maskHeight = s.logicalHeight;
}

int GetLogicalScreenSize(int* width, int* height) {
  if (width) *width = ScreenSettings.logicalWidth ? ScreenSettings.logicalWidth : 640;
  if (height) *height = ScreenSettings.logicalHeight ? ScreenSettings.logicalHeight : 480;
  return 0;
}

int GetScreenColourBits() {
  ClearLastError();
  return ScreenSettings.colorBits ? ScreenSettings.colorBits : 16;
}

int GetScreenSizeAndDepth(int* width, int* height, int* bits) {
  ClearLastError();
  bool small = EmulationOrRequest();
  if (width) *width = small ? 320 : ScreenSettings.screenWidth;
  if (height) *height = small ? 240 : ScreenSettings.screenHeight;
  if (bits) *bits = GetScreenColourBits();
  return 0;
}

void ApplyScreenDefaults() {
  ScreenSettingsRecord& s = ScreenSettings;
  if (s.screenWidth == 0 || s.screenHeight == 0) SetEmulatedScreen();
  if (s.colorBits == 0) {
    s.colorBits = 16;
    SetSoftwareScreenDepth(16);
  }
  if (!WindowModeFlag && s.screenWidth == 320 && s.screenHeight == 240) {
    s.requested320x240 = 1;
    SetEmulatedScreen();
  }
}

int SetScreenMode(int width, int height, int bits, int rate) {
  ClearLastError();
  if (width <= 0 || height <= 0) return -1;
  if (bits != 8 && bits != 16 && bits != 32) return -1;
  if (!LibraryInitialised) {
    SetScreenSize(width, height);
    ScreenSettings.colorBits = bits;
    ScreenSettings.refreshRate = rate;
    SetSoftwareScreenDepth(bits);
    return 0;
  }
  ModeValues before = CurrentMode();
  ChangeScreenMode(width, height, bits, 0, rate);
  int nowWidth, nowHeight;
  // A full-screen 320 x 240 request runs as 640 x 480 and reports itself as 320 x 240.
  GetScreenSizeAndDepth(&nowWidth, &nowHeight, nullptr);
  const ScreenSettingsRecord& s = ScreenSettings;
  bool sizeMatches = nowWidth == width && nowHeight == height;
  if (sizeMatches && !WindowModeFlag) return 0;
  if (sizeMatches && s.colorBits == bits && s.refreshRate == rate) return 0;
  ModeValues after = CurrentMode();
  bool changed = after.width != before.width || after.height != before.height ||
                 after.bits != before.bits || after.rate != before.rate;
  bool emergency = s.screenWidth == 640 && s.screenHeight == 480 &&
                   (!WindowModeFlag || (s.colorBits == 16 && s.refreshRate == 0));
  if (changed && emergency) return -2;
  return -1;
}

int ChangeScreenMode(int width, int height, int bits, int force, int rate) {
  if (GraphicsHooks.flushVertexBatch) GraphicsHooks.flushVertexBatch();
  ScreenSettingsRecord& s = ScreenSettings;
  bool started = GraphicsStarted != 0;
  if (!WindowModeFlag && width == 320 && height == 240) {
    s.requested320x240 = 1;
    width = 640;
    height = 480;
  } else {
    if (WindowModeFlag && force && s.requested320x240 && s.screenWidth == 640 &&
        s.screenHeight == 480) {
      width = 320;
      height = 240;
    }
    s.requested320x240 = 0;
    if (width == -1) width = s.screenWidth;
    if (height == -1) height = s.screenHeight;
  }
  if (bits == -1) bits = s.colorBits;
  if (rate == -1) rate = s.refreshRate;
  if (!force && width == s.screenWidth && height == s.screenHeight && bits == s.colorBits &&
      rate == s.refreshRate)
    return 0;

  LogAdd("画面モード変更処理を開始します\n");
  LogIndent();
  if (started && GraphicsHooks.defaultFontValid && GraphicsHooks.defaultFontValid() &&
      GraphicsHooks.rememberDefaultFont)
    GraphicsHooks.rememberDefaultFont();
  ModeValues previous = CurrentMode();
  if ((!LibraryStarting && !LibraryInitialised) ||
      (!WindowModeFlag && !HasDisplayMode(width, height, bits))) {
    LogOutdent();
    return 0;
  }
  if (started) TerminateGraphics();
  // The emulation stood for the old mode only: a new mode starts without it, and the fallbacks
  // (or the display-mode change) turn it on again when a 320 x 240 screen cannot be made.
  s.emulate320x240 = 0;
  StoreMode({width, height, bits, rate, 0});
  StartWithFallbacks(previous);
  FinishModeChange();
  return 0;
}

}  // namespace LmLib
