// The display's refresh interval, the paced vertical-blank wait and desktop composition.
#include "graphics/device/device_ops.h"
#include "graphics/device_start.h"

namespace LmLib {
namespace {

void BlockOnBlank() {
  if (DeviceState.DirectDraw) DevWaitForVerticalBlank(kDdWaitVbBlockBegin);
}

}  // namespace

void MeasureRefreshInterval() {
  DeviceState.VerticalBlankInterval = -1;
  if (DeviceState.DirectDraw) {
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
      if (count > 9) DeviceState.VerticalBlankInterval = sum / count;
      DevSleep(5);
    }
  }
  WaitVerticalBlank();
}

void WaitVerticalBlank() {
  int64_t interval = DeviceState.VerticalBlankInterval;
  int64_t lead = interval >= 0 ? interval - 3000 : 4000;
  if (DevMicroseconds() - DeviceState.LastVerticalBlank >= lead) {
    BlockOnBlank();
    DeviceState.LastVerticalBlank = DevMicroseconds();
    DevSleep(0);
    return;
  }
  DevSleep(0);
  while (DevMicroseconds() - DeviceState.LastVerticalBlank < lead) DevSleep(1);
  BlockOnBlank();
  DeviceState.LastVerticalBlank = DevMicroseconds();
}

int SetCompositionEnabled(int enabled) {
  int disabled = enabled ? 0 : 1;
  if (disabled == DeviceState.CompositionDisabledByUs) return 0;
  if (DevHasDwmEnableComposition()) DevDwmEnableComposition(enabled ? 1u : 0u);
  DeviceState.CompositionDisabledByUs = disabled;
  return 0;
}

}  // namespace LmLib
