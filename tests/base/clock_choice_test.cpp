#include <gtest/gtest.h>

#include "base/clock_choice.h"

using namespace LmLib;

namespace {

// Simulated sources: each read advances a step counter; a source changes its value every
// `period` reads. The elapsed clock advances one millisecond per read.
int counterPeriod, multimediaPeriod;
uint64_t counterReads, multimediaReads;
uint32_t elapsed;

uint64_t ReadCounter() { return (counterReads++) / counterPeriod; }
uint32_t ReadMultimedia() { return static_cast<uint32_t>((multimediaReads++) / multimediaPeriod); }
uint32_t ReadElapsed() { return elapsed++; }

TimerUpdateCounts RunTimerTest(int counterEvery, int multimediaEvery, uint32_t startElapsed = 0) {
  counterPeriod = counterEvery;
  multimediaPeriod = multimediaEvery;
  counterReads = multimediaReads = 0;
  elapsed = startElapsed;
  return CountTimerUpdates(ReadCounter, ReadMultimedia, ReadElapsed);
}

}  // namespace

TEST(TimerTest, MultimediaTimerWinsOnlyWhenItUpdatedMoreOften) {
  TimerUpdateCounts faster = RunTimerTest(3, 1);
  EXPECT_EQ(faster.multimedia, 60);
  EXPECT_EQ(faster.counter, 20);
  EXPECT_EQ(MultimediaTimerWins(faster), 1);

  TimerUpdateCounts slower = RunTimerTest(1, 2);
  EXPECT_EQ(slower.counter, 60);
  EXPECT_EQ(slower.multimedia, 30);
  EXPECT_EQ(MultimediaTimerWins(slower), 0);

  // Both change on every read: they reach 60 together, and the tie keeps the counter.
  TimerUpdateCounts tie = RunTimerTest(1, 1);
  EXPECT_EQ(tie.counter, 60);
  EXPECT_EQ(tie.multimedia, 60);
  EXPECT_EQ(MultimediaTimerWins(tie), 0);
}

TEST(TimerTest, StopsAfterOneSecondWhenNeitherReachesSixty) {
  // Slow sources: the one-second limit ends the loop long before 60 changes.
  TimerUpdateCounts slow = RunTimerTest(100, 50);
  EXPECT_LT(slow.counter, 60);
  EXPECT_LT(slow.multimedia, 60);
  EXPECT_GE(elapsed, 1000u);
  EXPECT_LE(elapsed, 1002u);
  EXPECT_EQ(MultimediaTimerWins(slow), 1);
  // The limit holds across a wrap of the elapsed clock.
  RunTimerTest(100, 50, 0xFFFFFF00u);
  EXPECT_EQ(elapsed, 0xFFFFFF00u + 1001u);
}

TEST(MicrosecondClock, SourceChoice) {
  // The time-stamp counter needs the processor bit, the caller's flag of exactly 1 and a
  // started library.
  EXPECT_EQ(ChooseMicrosecondSource(1, 1, 1, 1, 1), MicrosecondSource::TimeStampCounter);
  EXPECT_EQ(ChooseMicrosecondSource(1, 0, 1, 1, 1), MicrosecondSource::PerformanceCounter);
  EXPECT_EQ(ChooseMicrosecondSource(1, 2, 1, 1, 1), MicrosecondSource::PerformanceCounter);
  EXPECT_EQ(ChooseMicrosecondSource(1, 1, 0, 1, 1), MicrosecondSource::PerformanceCounter);
  EXPECT_EQ(ChooseMicrosecondSource(0, 1, 1, 1, 1), MicrosecondSource::PerformanceCounter);
  // After the timer test chose the multimedia timer, the counter is off.
  EXPECT_EQ(ChooseMicrosecondSource(0, 1, 1, 0, 1), MicrosecondSource::MultimediaTimer);
  EXPECT_EQ(ChooseMicrosecondSource(0, 0, 0, 0, 0), MicrosecondSource::None);
}

TEST(MicrosecondClock, TicksToMicrosecondsKeepsFullPrecision) {
  // ticks × 10^6 overflows 64 bits in all of these; the result must still be exact.
  EXPECT_EQ(TicksToMicroseconds(1ull << 62, 3000000000ull), 1537228672809129ll);
  EXPECT_EQ(TicksToMicroseconds(0xFFFFFFFFFFFFFFFFull, 10000000ull), 1844674407370955161ll);
  EXPECT_EQ(TicksToMicroseconds(12345678901234ull, 3579545ull), 3448952004021ll);
  EXPECT_EQ(TicksToMicroseconds(999999ull, 1000000ull), 999999ll);
  EXPECT_EQ(TicksToMicroseconds(5ull, 0ull), 0);
}
