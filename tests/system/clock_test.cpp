// The clocks and the system report against the real platform.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "base/clock.h"
#include "base/lifecycle.h"
#include "base/platform_apis.h"
#include "system/report.h"
#include "base/system_facts.h"
#include "file/path.h"

using namespace LmLib;

namespace {

DWORD WINAPI NearTheTop() { return 0xFFFFFFF0u; }

}  // namespace

TEST(ClockMilliseconds, MinusOneOnlyWithoutTheMultimediaLibrary) {
  ReleasePlatformApis();
  EXPECT_EQ(ClockMilliseconds(), -1);
  LoadPlatformApis();
  ASSERT_NE(PlatformApis.timeGetTime, nullptr);
  int previous = ClockMilliseconds();
  for (int i = 0; i < 2000; ++i) {
    const int now = ClockMilliseconds();
    ASSERT_GE(now, 0);
    previous = now;
  }
  EXPECT_GE(previous, 0);
  // A multimedia time with bit 31 set still reads as a non-negative 31-bit value.
  auto saved = PlatformApis.timeGetTime;
  PlatformApis.timeGetTime = NearTheTop;
  EXPECT_EQ(ClockMilliseconds(), 0x7FFFFFF0);
  PlatformApis.timeGetTime = saved;
  ReleasePlatformApis();
}

TEST(ClockMicroseconds, FollowsSleepsOnEverySource) {
  LoadPlatformApis();
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  SystemFacts.counterFrequency = static_cast<uint64_t>(frequency.QuadPart);
  for (int counter = 1; counter >= 0; --counter) {
    SCOPED_TRACE(counter);
    PerformanceCounterAvailable = counter && frequency.QuadPart != 0;
    const int64_t before = ClockMicroseconds(0);
    Sleep(100);
    const int64_t after = ClockMicroseconds(0);
    ASSERT_GT(before, 0);
    EXPECT_GE(after - before, 80000);
    EXPECT_LE(after - before, 400000);
  }
  ReleasePlatformApis();
  PerformanceCounterAvailable = 0;
  EXPECT_EQ(ClockMicroseconds(0), -1);
}

// Start-up turns the counter on before the precision test measures its frequency (first start:
// no frequency recorded yet); the clock runs all the same.
TEST(ClockMicroseconds, RunsBeforeThePrecisionTestOnTheFirstStart) {
  LoadPlatformApis();
  LARGE_INTEGER frequency;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  SystemFacts.counterFrequency = 0;
  PerformanceCounterAvailable = 1;
  const int64_t before = ClockMicroseconds(0);
  Sleep(100);
  const int64_t after = ClockMicroseconds(0);
  EXPECT_GT(before, 0);
  EXPECT_GE(after - before, 80000);
  EXPECT_LE(after - before, 400000);
  PerformanceCounterAvailable = 0;
  ReleasePlatformApis();
}

TEST(SystemReport, FindsProcessorsAndNamesTheSystem) {
  LoadPlatformApis();
  EXPECT_EQ(WriteSystemReport(), 0);
  EXPECT_GE(SystemFacts.logicalProcessors, 1);
  EXPECT_EQ(SystemFacts.loadingThreads, SystemFacts.logicalProcessors);
  EXPECT_EQ(strncmp(SystemFacts.systemText, "Windows", 7), 0);
  EXPECT_NE(strstr(SystemFacts.systemText, " ( Build "), nullptr);
  // Every processor this runs on has the time-stamp counter and SSE2.
  EXPECT_EQ(SystemFacts.timeStampCounter, 1);
  EXPECT_EQ(SystemFacts.mmx, 1);
  EXPECT_EQ(SystemFacts.sse2, 1);
  EXPECT_GT(SystemFacts.processorSpeed, 100);
  EXPECT_EQ(SystemFacts.timeStampRate / 1000000, static_cast<uint64_t>(SystemFacts.processorSpeed));
  // With the rate known, the time-stamp counter serves the microsecond clock once started.
  LibraryInitialised = 1;
  const int64_t before = ClockMicroseconds(1);
  Sleep(50);
  const int64_t after = ClockMicroseconds(1);
  LibraryInitialised = 0;
  EXPECT_GE(after - before, 40000);
  EXPECT_LE(after - before, 300000);
  LowerTimerResolution();
  ReleasePlatformApis();
}

TEST(DateTime, LocalNowAndFileTimes) {
  DateTimeRecord now;
  EXPECT_EQ(ReadLocalDateTime(&now), 0);
  EXPECT_GE(now.year, 2020);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
  // 2001-02-03 04:05:06 UTC, shifted into local time by the platform's own rule.
  SYSTEMTIME utc = {2001, 2, 6, 3, 4, 5, 6, 0};
  FILETIME fileTime, localFileTime;
  SystemTimeToFileTime(&utc, &fileTime);
  FileTimeToLocalFileTime(&fileTime, &localFileTime);
  SYSTEMTIME local;
  FileTimeToSystemTime(&localFileTime, &local);
  DateTimeRecord record;
  EXPECT_EQ(
      FileTimeToDateTime(
          static_cast<uint64_t>(fileTime.dwHighDateTime) << 32 | fileTime.dwLowDateTime, &record),
      0);
  EXPECT_EQ(record.year, local.wYear);
  EXPECT_EQ(record.month, local.wMonth);
  EXPECT_EQ(record.day, local.wDay);
  EXPECT_EQ(record.hour, local.wHour);
  EXPECT_EQ(record.minute, 5);
  EXPECT_EQ(record.second, 6);
  // A file time beyond what the calendar can hold is refused, not turned into garbage.
  EXPECT_EQ(FileTimeToDateTime(~0ull, &record), -1);
  EXPECT_EQ(record.year, 0);
}
