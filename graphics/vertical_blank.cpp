// The display's refresh interval, the paced vertical-blank wait and desktop composition.
#include "graphics/device/device_ops.h"
#include "graphics/device_start.h"

namespace LmLib {
namespace {

void BlockOnBlank() {
  if (DeviceState.directDraw) DevWaitForVerticalBlank(kDdWaitVbBlockBegin);
}

}  // namespace

void MeasureRefreshInterval() {
  DeviceState.verticalBlankInterval = -1;
  if (DeviceState.directDraw) {
    BlockOnBlank();
    int64_t previousTime = DevMicroseconds();
    int64_t previousInterval = 0, sum = 0;
    int count = 0;
    for (int round = 0; round < 60 && count < 10; round++) {
      BlockOnBlank();
      int64_t now = DevMicroseconds();
      int64_t interval = now - previousTime;
      int64_t difference = interval - previousInterval;
      if (difference > 999 || difference < -999) {
        count = 0;
        sum = 0;
      } else {
        count++;
        sum += interval;
      }
      previousTime = now;
      previousInterval = interval;
      if (count > 9) DeviceState.verticalBlankInterval = sum / count;
      DevSleep(5);
    }
  }
  WaitVerticalBlank();
}

void WaitVerticalBlank() {
  int64_t interval = DeviceState.verticalBlankInterval;
  int64_t lead = interval >= 0 ? interval - 3000 : 4000;
  // The microsecond clock changes its source once start-up has finished (the time-stamp counter
  // replaces the performance counter), so a blank recorded before can lie in the "future": a
  // time that went backwards counts as a blank long past, and the wait is bounded by sleeps.
  int64_t elapsed = DevMicroseconds() - DeviceState.lastVerticalBlank;
  if (elapsed < 0 || elapsed >= lead) {
    BlockOnBlank();
    DeviceState.lastVerticalBlank = DevMicroseconds();
    DevSleep(0);
    return;
  }
  DevSleep(0);
  for (int64_t sleeps = lead / 1000 + 1; sleeps > 0; --sleeps) {
    elapsed = DevMicroseconds() - DeviceState.lastVerticalBlank;
    if (elapsed < 0 || elapsed >= lead) break;
    DevSleep(1);
  }
  BlockOnBlank();
  DeviceState.lastVerticalBlank = DevMicroseconds();
}

int SetCompositionEnabled(int enabled) {
  int disabled = enabled ? 0 : 1;
  if (disabled == DeviceState.compositionDisabledByUs) return 0;
  if (DevHasDwmEnableComposition()) DevDwmEnableComposition(enabled ? 1u : 0u);
  DeviceState.compositionDisabledByUs = disabled;
  return 0;
}

}  // namespace LmLib
