/*
 * Holds the platform-free decisions of the microsecond clock: counting how often two time sources
 * change, picking a source by priority, and converting counter ticks to microseconds without
 * overflow.
 */
#include "base/clock_choice.h"

#include "core/number.h"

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
  // Only the value 1 selects the time-stamp counter. The order of the tests gives it priority over
  // the performance counter, then the multimedia timer.
  if (timeStampCounter && useTimeStampCounter == 1 && libraryInitialised)
    return MicrosecondSource::TimeStampCounter;
  if (counterAvailable) return MicrosecondSource::PerformanceCounter;
  return multimediaPresent ? MicrosecondSource::MultimediaTimer : MicrosecondSource::None;
}

}  // namespace LmLib

namespace LmLib {

int64_t TicksToMicroseconds(uint64_t ticks, uint64_t rate) {
  if (rate == 0) return 0;
  // ticks × 10^6 overflows 64 bits after a few hours of a fast counter: multiply into 128 bits.
  const uint32_t value[2] = {static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
  const uint32_t million[2] = {1000000u, 0u};
  const uint32_t divisor[2] = {static_cast<uint32_t>(rate), static_cast<uint32_t>(rate >> 32)};
  uint32_t product[4];
  uint32_t quotient[2];
  Mul64x64(value, million, product);
  Div128By64(product, divisor, quotient);
  // Example: 3 000 000 000 ticks at a rate of 3 000 000 000 make a product of 3×10^15 and a
  // quotient of 1 000 000 µs. The word arrays hold the low 32-bit word first.
  return static_cast<int64_t>((static_cast<uint64_t>(quotient[1]) << 32) | quotient[0]);
}

}  // namespace LmLib
