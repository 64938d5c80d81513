/*
 * Helps choose a microsecond clock. CountTimerUpdates polls a high-resolution counter and a
 * multimedia timer through the given readers until either has changed 60 times or the elapsed
 * clock has advanced 1000 units. ChooseMicrosecondSource prefers the time-stamp counter, then the
 * performance counter, then the multimedia timer.
 */
#include "system/clock_choice.h"

namespace LmLib {

TimerUpdateCounts CountTimerUpdates(uint64_t (*readCounter)(), uint32_t (*readMultimedia)(),
                                    uint32_t (*elapsedClock)()) {
  TimerUpdateCounts counts = {0, 0};
  uint32_t lastMultimedia = readMultimedia();
  uint64_t lastCounter = readCounter();
  const uint32_t start = elapsedClock();
  while (counts.multimedia < 60 && counts.counter < 60 &&
         static_cast<uint32_t>(elapsedClock() - start) < 1000u) {
    const uint64_t counter = readCounter();
    if (counter != lastCounter) {
      counts.counter++;
      lastCounter = counter;
    }
    const uint32_t multimedia = readMultimedia();
    if (multimedia != lastMultimedia) {
      counts.multimedia++;
      lastMultimedia = multimedia;
    }
  }
  return counts;
}

MicrosecondSource ChooseMicrosecondSource(int timeStampCounter, int useTimeStampCounter,
                                          int libraryInitialised, int counterAvailable,
                                          int multimediaPresent) {
  // The time-stamp counter needs useTimeStampCounter to be exactly 1, not just nonzero.
  if (timeStampCounter && useTimeStampCounter == 1 && libraryInitialised)
    return MicrosecondSource::TimeStampCounter;
  if (counterAvailable) return MicrosecondSource::PerformanceCounter;
  return multimediaPresent ? MicrosecondSource::MultimediaTimer : MicrosecondSource::None;
}

}  // namespace LmLib
