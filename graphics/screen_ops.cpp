// The background colour and clearing to it, and the vertical-sync switch of presentation.
#include "LmLib.h"
#include "core/log_lines.h"
#include "base/lifecycle.h"
#include "graphics/device/device_state.h"
#include "graphics/draw_target.h"
#include "graphics/graphics_settings.h"
#include "graphics/render_state.h"

namespace LmLib {

namespace {

int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

}  // namespace

int SetBackgroundColor(int red, int green, int blue) {
  ClearLastError();
  ScreenSettings.backgroundRed = Clamp255(red);
  ScreenSettings.backgroundGreen = Clamp255(green);
  ScreenSettings.backgroundBlue = Clamp255(blue);
  return 0;
}

int ClearScreen() {
  ClearLastError();
  if (!LibraryInitialised || !GraphicsStarted) return -1;
  if (DrawState.areaEmpty) return 0;
  const DrawStateRecord& d = DrawState;
  // The whole target also clears its depth buffer; a smaller drawing area only its rectangle.
  if (d.areaLeft == 0 && d.areaTop == 0 && d.areaRight == ScreenState.targetWidth &&
      d.areaBottom == ScreenState.targetHeight)
    return ClearDrawTarget(nullptr);
  IntRect r = {d.areaLeft, d.areaTop, d.areaRight, d.areaBottom};
  return ClearDrawTarget(&r);
}

int SetWaitVSync(int flag) {
  ClearLastError();
  const int off = flag ? 0 : 1;
  if (ScreenSettings.noVerticalSyncWait == off) return 0;
  ScreenSettings.noVerticalSyncWait = off;
  // A swap chain keeps the presentation interval it was made with: a device already running is
  // made again, as after a lost device (graphics are refilled, handles stay).
  if (LibraryInitialised && Direct3DActive && DeviceState.device)
    RebuildGraphicsDevice(0, -1, -1, -1, -1);
  return 0;
}

}  // namespace LmLib
