// The list of display modes the monitor offers, and switching the display for full screen.
#include "core/log.h"
#include "core/log_lines.h"
#include "core/memory.h"
#include "graphics/device/device_ops.h"
#include "graphics/graphics_settings.h"
#include "graphics/screen_mode.h"
#include "graphics/system_link.h"

namespace LmLib {
namespace {

// Built on the first query and dropped by FreeDisplayModeList, so the next query enumerates again.
// ModeCount is the number of entries actually stored.
DisplayModeEntry* ModeList = nullptr;
int ModeCount = 0;

// Two passes over the enumeration. The first counts modes above 15 bits, then exactly that much is
// allocated, and the second fills it. The second loop stops at count, so extra modes appearing
// between the passes cannot overrun. No modes, or a failed allocation, leaves ModeList null, so
// EnsureList tries again on the next query.
void BuildDisplayModeList() {
  FreeDisplayModeList();
  DevDisplaySettings mode;
  int count = 0;
  for (uint32_t i = 0; DevEnumDisplaySettings(i, &mode); i++)
    if (mode.BitsPerPel > 15) count++;
  if (count == 0) return;
  ModeList = static_cast<DisplayModeEntry*>(
      TrackedAlloc((uint32_t)count * sizeof(DisplayModeEntry), "", 0));
  if (!ModeList) return;
  int stored = 0;
  for (uint32_t i = 0; stored < count && DevEnumDisplaySettings(i, &mode); i++) {
    if (mode.BitsPerPel <= 15) continue;
    ModeList[stored++] = {(int)mode.PelsWidth, (int)mode.PelsHeight, (int)mode.BitsPerPel,
                          (int)mode.DisplayFrequency};
  }
  ModeCount = stored;
}

void EnsureList() {
  if (!ModeList) BuildDisplayModeList();
}

// A rate of 0 leaves the frequency out of Fields, so the display keeps a rate of its own choosing.
// For example, 640, 480, 32, 0 sets only the bits, width and height fields.
DevDisplaySettings ModeFor(int width, int height, int bits, int rate) {
  DevDisplaySettings mode = {};
  mode.BitsPerPel = (uint32_t)bits;
  mode.PelsWidth = (uint32_t)width;
  mode.PelsHeight = (uint32_t)height;
  mode.Fields = kDmBitsPerPel | kDmPelsWidth | kDmPelsHeight;
  if (rate) {
    mode.DisplayFrequency = (uint32_t)rate;
    mode.Fields |= kDmDisplayFrequency;
  }
  return mode;
}

// Closes the log indent that ChangeDisplayMode opened.
int Succeeded() {
  LogAdd("成功しました\n");
  LogOutdent();
  return 0;
}

}  // namespace

void FreeDisplayModeList() {
  if (ModeList) TrackedFree(ModeList);
  ModeList = nullptr;
  ModeCount = 0;
}

int DisplayModeCount() {
  EnsureList();
  return ModeCount;
}

DisplayModeEntry DisplayModeAt(int index) {
  EnsureList();
  // An index out of range yields all -1. GetDisplayMode tests only the width for this.
  if (index < 0 || index >= ModeCount) return {-1, -1, -1, -1};
  return ModeList[index];
}

int GetDisplayModeCount() {
  ClearLastError();
  return DisplayModeCount();
}

int GetDisplayMode(int index, int* width, int* height, int* colorBits, int* refreshRate) {
  ClearLastError();
  const DisplayModeEntry mode = DisplayModeAt(index);
  if (mode.width < 0) return -1;
  if (width) *width = mode.width;
  if (height) *height = mode.height;
  if (colorBits) *colorBits = mode.colorBits;
  if (refreshRate) *refreshRate = mode.refreshRate;
  return 0;
}

// Width, height and bits must match exactly. The refresh rate is ignored.
int HasDisplayMode(int width, int height, int bits) {
  EnsureList();
  for (int i = 0; i < ModeCount; i++)
    if (ModeList[i].width == width && ModeList[i].height == height && ModeList[i].colorBits == bits)
      return 1;
  return 0;
}

// Null settings with no flags return the display to its registry mode.
int RestoreDesktopDisplayMode() {
  return DevChangeDisplaySettings(nullptr, 0) == kDispChangeSuccessful ? 0 : -1;
}

// Tries the requested mode with its rate as full screen, then the same mode at any rate, then
// 640x480 for a 320x240 request. The changes made to ScreenSettings along the way stay even when
// every try fails.
int ChangeDisplayMode() {
  ScreenSettingsRecord& s = ScreenSettings;
  LogAddFormat("画面モードの変更処理を開始します %u x %u  %u bit ", (unsigned)s.screenWidth,
               (unsigned)s.screenHeight, (unsigned)s.colorBits);
  LogIndent();
  // Only 16- and 32-bit modes are accepted. Any other depth returns -1 before the display is
  // touched.
  if (s.colorBits != 16 && s.colorBits != 32) {
    LogOutdent();
    return -1;
  }
  LogAdd("画面解像度を変更します... ");
  DevDisplaySettings mode = ModeFor(s.screenWidth, s.screenHeight, s.colorBits, s.refreshRate);
  if (DevChangeDisplaySettings(&mode, kCdsFullscreen) == kDispChangeSuccessful) return Succeeded();
  // The display refused the rate: any rate will do.
  mode.Fields &= ~kDmDisplayFrequency;
  // ScreenSettings.refreshRate is cleared as well, so later code sees that no fixed rate is in
  // use.
  mode.DisplayFrequency = 0;
  s.refreshRate = 0;
  if (DevChangeDisplaySettings(&mode, 0) == kDispChangeSuccessful) return Succeeded();
  // For example, a 320x240x32 request refused twice becomes 640x480 with emulate320x240 set before
  // the third try. If that try fails too, the screen size stays 640x480.
  if (s.screenWidth == 320 && s.screenHeight == 240) {
    s.emulate320x240 = 1;
    SetScreenSize(640, 480);
    mode.PelsWidth = 640;
    mode.PelsHeight = 480;
    if (DevChangeDisplaySettings(&mode, 0) == kDispChangeSuccessful) {
      GraphicsResizeMainWindow();
      return Succeeded();
    }
  }
  LogAdd("画面モードの変更に失敗しました\n");
  LogOutdent();
  return -1;
}

}  // namespace LmLib
