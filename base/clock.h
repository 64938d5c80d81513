#pragma once
// The library's clocks: milliseconds of the multimedia timer, microseconds from the time-stamp
// counter, the performance counter or the multimedia timer, and the calendar.
#include <windows.h>

#include <cstdint>

#include "LmLib.h"
#include "core/date_time.h"

namespace LmLib {

// Raises the multimedia timer resolution to the device's minimum period; every raise is
// undone by LowerTimerResolution.
void RaiseTimerResolution();
void LowerTimerResolution();
UINT TimerMinimumPeriod();

// Chooses the microsecond clock's source by the one-second precision test (window start-up).
void RunTimerPrecisionTest();

}  // namespace LmLib
