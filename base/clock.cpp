/*
 * Reads the library's clocks and manages the multimedia timer resolution. ClockMicroseconds picks
 * its source on every call from SystemFacts and PerformanceCounterAvailable as they stand.
 * RunTimerPrecisionTest sets the counter frequency and that flag at start-up, and clears the flag
 * when the multimedia timer changed more often. The raise and lower functions share a count and
 * the last raised period.
 */
#include "base/clock.h"
#include "core/log_lines.h"
#include "core/log.h"
#include "base/clock_choice.h"
#include "base/lifecycle.h"
#include "base/platform_apis.h"
#include "base/system_facts.h"

namespace LmLib {

namespace {

// Raises not yet undone; the platform counts them, so each needs its own lowering.
int TimerRaiseCount = 0;
// The period of the last accepted raise; every lowering passes this value back to the platform.
UINT TimerRaisedPeriod = 0;

uint64_t ReadCounterNow() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<uint64_t>(counter.QuadPart);
}

uint32_t ReadMultimediaNow() { return PlatformApis.timeGetTime(); }

}  // namespace

int ClockMilliseconds() {
  ClearLastError();
  if (PlatformApis.timeGetTime == nullptr) return -1;
  // The mask keeps the result non-negative in an int. The 32-bit millisecond count is cut to 31
  // bits, so the value returns to 0 about every 24.8 days (2^31 ms).
  return static_cast<int>(PlatformApis.timeGetTime() & 0x7FFFFFFFu);
}

int64_t ClockMicroseconds(int useTimeStampCounter) {
  ClearLastError();
  // A counter whose rate was never measured cannot be read as time.
  const int timeStampUsable = SystemFacts.timeStampCounter && SystemFacts.timeStampRate != 0;
  switch (ChooseMicrosecondSource(timeStampUsable, useTimeStampCounter, LibraryInitialised,
                                  PerformanceCounterAvailable,
                                  PlatformApis.timeGetTime != nullptr)) {
    case MicrosecondSource::TimeStampCounter:
      return TicksToMicroseconds(__builtin_ia32_rdtsc(), SystemFacts.timeStampRate);
    case MicrosecondSource::PerformanceCounter: {
      // Start-up decides to use the counter before the precision test records its frequency;
      // until then the frequency is read here, so the clock does not stand at 0 meanwhile.
      if (SystemFacts.counterFrequency == 0) {
        LARGE_INTEGER frequency;
        if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0)
          SystemFacts.counterFrequency = static_cast<uint64_t>(frequency.QuadPart);
      }
      LARGE_INTEGER counter;
      QueryPerformanceCounter(&counter);
      // If the frequency query above failed, the frequency stays 0 and TicksToMicroseconds gives
      // 0.
      return TicksToMicroseconds(static_cast<uint64_t>(counter.QuadPart),
                                 SystemFacts.counterFrequency);
    }
    case MicrosecondSource::MultimediaTimer:
      return static_cast<int64_t>(PlatformApis.timeGetTime()) * 1000;
    case MicrosecondSource::None: break;
  }
  return -1;
}

int ReadLocalDateTime(DateTimeRecord* out) {
  ClearLastError();
  if (out == nullptr) return -1;
  SYSTEMTIME now;
  GetLocalTime(&now);
  out->year = now.wYear;
  out->month = now.wMonth;
  out->day = now.wDay;
  out->hour = now.wHour;
  out->minute = now.wMinute;
  out->second = now.wSecond;
  return 0;
}

// Returns 0 when the device query is missing or fails; RaiseTimerResolution takes 0 as nothing to
// raise.
UINT TimerMinimumPeriod() {
  TIMECAPS caps = {};
  if (PlatformApis.timeGetDevCaps == nullptr ||
      PlatformApis.timeGetDevCaps(&caps, sizeof caps) != TIMERR_NOERROR)
    return 0;
  return caps.wPeriodMin;
}

void RaiseTimerResolution() {
  const UINT period = TimerMinimumPeriod();
  if (period == 0 || PlatformApis.timeBeginPeriod == nullptr) return;
  if (PlatformApis.timeBeginPeriod(period) != TIMERR_NOERROR) return;
  TimerRaisedPeriod = period;
  // The count grows only after the platform accepted the raise, so LowerTimerResolution never ends
  // a period that was not begun.
  TimerRaiseCount++;
}

void LowerTimerResolution() {
  // There is one end call per counted raise. The count reaches 0 even when timeEndPeriod is
  // absent, so a later lowering does nothing.
  while (TimerRaiseCount > 0) {
    if (PlatformApis.timeEndPeriod != nullptr) PlatformApis.timeEndPeriod(TimerRaisedPeriod);
    TimerRaiseCount--;
  }
}

void RunTimerPrecisionTest() {
  LARGE_INTEGER frequency;
  if (!QueryPerformanceFrequency(&frequency)) frequency.QuadPart = 0;
  SystemFacts.counterFrequency = static_cast<uint64_t>(frequency.QuadPart);
  PerformanceCounterAvailable = frequency.QuadPart != 0 ? 1 : 0;
  const UINT minimumPeriod = TimerMinimumPeriod();
  // The resolution is raised before the test so the multimedia timer is measured at its finest
  // period. The raise stays in place when the function returns early below.
  RaiseTimerResolution();
  // Without the multimedia timer there is nothing to compare the counter with.
  if (!PerformanceCounterAvailable || PlatformApis.timeGetTime == nullptr) return;

  LogAdd("タイマーの精度を検査します\n");
  const TimerUpdateCounts counts =
      CountTimerUpdates(ReadCounterNow, ReadMultimediaNow, ReadMultimediaNow);
  LogAddFormat("精度結果 更新回数 マルチメディアタイマー：%d  パフォーマンスカウンター：%d",
               counts.multimedia, counts.counter);
  LogAdd(" ");
  if (MultimediaTimerWins(counts)) {
    LogAddFormat("Multi Media Timer を使用します Timer 精度 : %d.00 ms ",
                 static_cast<int>(minimumPeriod));
    // Clearing the flag makes ClockMicroseconds fall to the multimedia timer, unless the
    // time-stamp counter is chosen.
    PerformanceCounterAvailable = 0;
  } else {
    LogAddFormat("パフォーマンスカウンターを使用します タイマー精度 : %lf KHz ",
                 static_cast<double>(frequency.QuadPart) / 1000.0);
  }
  LogAdd(" ");
}

}  // namespace LmLib
