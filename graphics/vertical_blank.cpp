// The display's refresh interval, the paced vertical-blank wait and desktop composition.
#include <algorithm>

#include "graphics/device/device_ops.h"
#include "graphics/device_start.h"
#include "graphics/graphics_settings.h"

namespace LmLib {
namespace {

constexpr uint32_t kRoundSleepMs = 5;
constexpr uint32_t kCurrentDisplaySettings = 0xFFFFFFFFu;

void BlockOnBlank() {
  if (DeviceState.directDraw) DevWaitForVerticalBlank(kDdWaitVbBlockBegin);
}

// The refresh period the display reports for its current mode (the mode asked for when the
// system does not say), 60 Hz when neither is known.
int64_t DisplayRefreshInterval() {
  DevDisplaySettings current{};
  int hertz = 0;
  if (DevEnumDisplaySettings(kCurrentDisplaySettings, &current) &&
      (current.Fields & kDmDisplayFrequency))
    hertz = static_cast<int>(current.DisplayFrequency);
  if (hertz < 24 || hertz > 500) hertz = ScreenSettings.refreshRate;
  if (hertz < 24 || hertz > 500) hertz = 60;
  return 1000000 / hertz;
}

// Without a blank wait that blocks, a flip that asks for the vertical blank still comes once per
// refresh period: the clock paces it, a frame late or on time but never in a burst.
void WaitByClock() {
  const int64_t interval = DeviceState.verticalBlankInterval;
  const int64_t due = DeviceState.lastVerticalBlank + interval;
  int64_t now = DevMicroseconds();
  for (int64_t sleeps = interval / 1000 + 2; now < due && sleeps > 0; --sleeps) {
    DevSleep(1);
    now = DevMicroseconds();
  }
  // The next flip is due one period after this one was due, so the sleeps' overshoot does not
  // add up; a frame that came later than a whole period starts the count again from now rather
  // than rushing to catch up.
  DeviceState.lastVerticalBlank = now >= due && now - due < interval ? due : now;
}

}  // namespace

void MeasureRefreshInterval() {
  DeviceState.verticalBlankInterval = -1;
  DeviceState.blankWaitBlocks = 0;
  if (DeviceState.directDraw) {
    BlockOnBlank();
    int64_t previousTime = DevMicroseconds();
    int64_t previousInterval = 0, sum = 0;
    int64_t intervals[60];
    int count = 0, rounds = 0;
    for (int round = 0; round < 60 && count < 10; round++) {
      BlockOnBlank();
      int64_t now = DevMicroseconds();
      int64_t interval = now - previousTime;
      intervals[rounds++] = interval;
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
      DevSleep(kRoundSleepMs);
    }
    // A wait that blocks until a blank adds time to each round's own sleep; one that returns at
    // once (seen under Wine) adds none, and the rounds measured only the sleep. The median round
    // tells them apart on a loaded machine too, where single rounds run late.
    std::sort(intervals, intervals + rounds);
    DeviceState.blankWaitBlocks = intervals[rounds / 2] > kRoundSleepMs * 1000 + 1000;
  }
  if (!DeviceState.blankWaitBlocks) {
    DeviceState.verticalBlankInterval = DisplayRefreshInterval();
    DeviceState.lastVerticalBlank = DevMicroseconds();
    return;
  }
  WaitVerticalBlank();
}

void WaitVerticalBlank() {
  if (!DeviceState.blankWaitBlocks && DeviceState.verticalBlankInterval > 0) {
    WaitByClock();
    return;
  }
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
