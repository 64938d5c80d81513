#pragma once
// The decisions behind the microsecond clock, apart from the platform: which source the timer
// test picks and which source a reading uses.
#include <cstdint>

namespace LmLib {

struct TimerUpdateCounts {
  int multimedia;  // how often the multimedia time changed
  int counter;     // how often the performance counter changed
};

// Reads both sources in a tight loop until either has changed 60 times or at least 1000 ms have
// passed on elapsedClock (milliseconds).
TimerUpdateCounts CountTimerUpdates(uint64_t (*readCounter)(), uint32_t (*readMultimedia)(),
                                    uint32_t (*elapsedClock)());

// The multimedia timer is chosen only when it changed more often; a tie keeps the counter.
inline int MultimediaTimerWins(const TimerUpdateCounts& counts) {
  return counts.multimedia > counts.counter ? 1 : 0;
}

enum class MicrosecondSource { TimeStampCounter, PerformanceCounter, MultimediaTimer, None };

MicrosecondSource ChooseMicrosecondSource(int timeStampCounter, int useTimeStampCounter,
                                          int libraryInitialised, int counterAvailable,
                                          int multimediaPresent);

// ticks × 1 000 000 / rate through a 128-bit intermediate, so no counter value overflows.
int64_t TicksToMicroseconds(uint64_t ticks, uint64_t rate);

}  // namespace LmLib
