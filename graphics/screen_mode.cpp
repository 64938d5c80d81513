// The screen mode before and after start-up: recording a request, and tearing the graphics down
// and starting them again with step-by-step fallbacks when it changes.
#include "graphics/screen_mode.h"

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
  const GraphicsSettingsRecord& s = GraphicsSettings;
  return {s.ScreenWidth, s.ScreenHeight, s.ColorBits, s.RefreshRate, s.Emulate320x240};
}

bool EmulationOrRequest() {
  return GraphicsSettings.Emulate320x240 || GraphicsSettings.Requested320x240;
}

// A 640 x 480 screen whose logical size is 320 x 240 under the emulation.
void SetEmulatedScreen() {
  GraphicsSettingsRecord& s = GraphicsSettings;
  s.ScreenWidth = 640;
  s.ScreenHeight = 480;
  s.LogicalWidth = EmulationOrRequest() ? 320 : 640;
  s.LogicalHeight = EmulationOrRequest() ? 240 : 480;
  s.MaskWidth = s.LogicalWidth;
  s.MaskHeight = s.LogicalHeight;
}

void StoreMode(const ModeValues& m) {
  SetScreenSize(m.width, m.height);
  GraphicsSettings.ColorBits = m.bits;
  GraphicsSettings.RefreshRate = m.rate;
  SetSoftwareScreenDepth(m.bits);
}

// Going back to a previous mode brings back its emulation state with it.
void StoreModeAndEmulation(const ModeValues& m) {
  GraphicsSettings.Emulate320x240 = m.emulate;
  StoreMode(m);
}

// InitializeGraphics with the fallbacks: the 320 x 240 emulation, the previous mode, and the
// emergency 640 x 480 x 16 mode, whose failure ends the process.
void StartWithFallbacks(const ModeValues& previous) {
  if (InitializeGraphics() == 0) return;
  GraphicsSettingsRecord& s = GraphicsSettings;
  if (s.ScreenWidth == 320 && s.ScreenHeight == 240) {
    // The emulation goes on first so that the logical size is the 320 x 240 it stands for.
    s.Emulate320x240 = 1;
    SetEmulatedScreen();
    if (InitializeGraphics() == 0) return;
  }
  StoreModeAndEmulation(previous);
  if (InitializeGraphics() == 0) return;
  SetEmulatedScreen();
  s.ColorBits = 16;
  s.RefreshRate = 0;
  SetSoftwareScreenDepth(16);
  if (InitializeGraphics() == 0) return;
  GraphicsFatalError("予期せぬ画面モード変更不能現象が起きました2\n");
}

void FinishModeChange() {
  if (WindowModeFlag) GraphicsResizeMainWindow();
  if (GraphicsHooks.RestoreDefaultFont) GraphicsHooks.RestoreDefaultFont();
  LogOutdent();
  LogAdd("画面モード変更処理は正常に終了しました\n");
  GraphicsProcessMessages();
  if (GraphicsHooks.SetDrawTargetAgain) GraphicsHooks.SetDrawTargetAgain();
  if (GraphicsHooks.UnbindRenderTarget)
    for (int i = 1; i < DeviceCaps.SimultaneousRenderTargets; i++) GraphicsHooks.UnbindRenderTarget(i);
}

}  // namespace

bool ScreenShowsSmallMode() {
  return EmulationOrRequest() && GraphicsSettings.ScreenWidth == 640 &&
         GraphicsSettings.ScreenHeight == 480;
}

void SetSoftwareScreenDepth(int colourBits) { MemImgSetScreenType(colourBits == 32 ? 1 : 0); }

void SetScreenSize(int width, int height) {
  GraphicsSettingsRecord& s = GraphicsSettings;
  s.ScreenWidth = width;
  s.ScreenHeight = height;
  if (EmulationOrRequest() && width == 640 && height == 480) {
    s.LogicalWidth = 320;
    s.LogicalHeight = 240;
  } else {
    s.LogicalWidth = width ? width : 640;
    s.LogicalHeight = height ? height : 480;
  }
  s.MaskWidth = s.LogicalWidth;
  s.MaskHeight = s.LogicalHeight;
}

int GetLogicalScreenSize(int* width, int* height) {
  if (width) *width = GraphicsSettings.LogicalWidth ? GraphicsSettings.LogicalWidth : 640;
  if (height) *height = GraphicsSettings.LogicalHeight ? GraphicsSettings.LogicalHeight : 480;
  return 0;
}

int GetScreenColourBits() { return GraphicsSettings.ColorBits ? GraphicsSettings.ColorBits : 16; }

int GetScreenSizeAndDepth(int* width, int* height, int* bits) {
  bool small = EmulationOrRequest();
  if (width) *width = small ? 320 : GraphicsSettings.ScreenWidth;
  if (height) *height = small ? 240 : GraphicsSettings.ScreenHeight;
  if (bits) *bits = GetScreenColourBits();
  return 0;
}

void ApplyScreenDefaults() {
  GraphicsSettingsRecord& s = GraphicsSettings;
  if (s.ScreenWidth == 0 || s.ScreenHeight == 0) SetEmulatedScreen();
  if (s.ColorBits == 0) {
    s.ColorBits = 16;
    SetSoftwareScreenDepth(16);
  }
  if (!WindowModeFlag && s.ScreenWidth == 320 && s.ScreenHeight == 240) {
    s.Requested320x240 = 1;
    SetEmulatedScreen();
  }
}

int SetScreenMode(int width, int height, int bits, int rate) {
  if (width <= 0 || height <= 0) return -1;
  if (bits != 8 && bits != 16 && bits != 32) return -1;
  if (!LibraryInitialised) {
    SetScreenSize(width, height);
    GraphicsSettings.ColorBits = bits;
    GraphicsSettings.RefreshRate = rate;
    SetSoftwareScreenDepth(bits);
    return 0;
  }
  ModeValues before = CurrentMode();
  ChangeScreenMode(width, height, bits, 0, rate);
  int nowWidth, nowHeight;
  // A full-screen 320 x 240 request runs as 640 x 480 and reports itself as 320 x 240.
  GetScreenSizeAndDepth(&nowWidth, &nowHeight, nullptr);
  const GraphicsSettingsRecord& s = GraphicsSettings;
  bool sizeMatches = nowWidth == width && nowHeight == height;
  if (sizeMatches && !WindowModeFlag) return 0;
  if (sizeMatches && s.ColorBits == bits && s.RefreshRate == rate) return 0;
  ModeValues after = CurrentMode();
  bool changed = after.width != before.width || after.height != before.height ||
                 after.bits != before.bits || after.rate != before.rate;
  bool emergency = s.ScreenWidth == 640 && s.ScreenHeight == 480 &&
                   (!WindowModeFlag || (s.ColorBits == 16 && s.RefreshRate == 0));
  if (changed && emergency) return -2;
  return -1;
}

int ChangeScreenMode(int width, int height, int bits, int force, int rate) {
  if (GraphicsHooks.FlushVertexBatch) GraphicsHooks.FlushVertexBatch();
  GraphicsSettingsRecord& s = GraphicsSettings;
  bool started = GraphicsStarted != 0;
  if (!WindowModeFlag && width == 320 && height == 240) {
    s.Requested320x240 = 1;
    width = 640;
    height = 480;
  } else {
    if (WindowModeFlag && force && s.Requested320x240 && s.ScreenWidth == 640 &&
        s.ScreenHeight == 480) {
      width = 320;
      height = 240;
    }
    s.Requested320x240 = 0;
    if (width == -1) width = s.ScreenWidth;
    if (height == -1) height = s.ScreenHeight;
  }
  if (bits == -1) bits = s.ColorBits;
  if (rate == -1) rate = s.RefreshRate;
  if (!force && width == s.ScreenWidth && height == s.ScreenHeight && bits == s.ColorBits &&
      rate == s.RefreshRate)
    return 0;

  LogAdd("画面モード変更処理を開始します\n");
  LogIndent();
  if (started && GraphicsHooks.DefaultFontValid && GraphicsHooks.DefaultFontValid() &&
      GraphicsHooks.RememberDefaultFont)
    GraphicsHooks.RememberDefaultFont();
  ModeValues previous = CurrentMode();
  if ((!LibraryStarting && !LibraryInitialised) ||
      (!WindowModeFlag && !HasDisplayMode(width, height, bits))) {
    LogOutdent();
    return 0;
  }
  if (started) TerminateGraphics();
  // The emulation stood for the old mode only: a new mode starts without it, and the fallbacks
  // (or the display-mode change) turn it on again when a 320 x 240 screen cannot be made.
  s.Emulate320x240 = 0;
  StoreMode({width, height, bits, rate, 0});
  StartWithFallbacks(previous);
  FinishModeChange();
  return 0;
}

}  // namespace LmLib
