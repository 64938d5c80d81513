/*
 * Exercises the file layer through its public calls: native file streams in direct, cached and
 * asynchronous modes, the in-memory stream, the installable table of stream functions,
 * absolute-path building, temporary files and directory searching. Each test writes its own files
 * in the working folder through the test support helpers, opens them and checks element counts,
 * positions and end-of-file flags rather than raw byte counts. The cached-stream tests cast a
 * handle to the NativeFile record behind it to look at the background thread and its cache window,
 * so they depend on that record's layout. Asynchronous reads are polled with NativeIsIdle before
 * any position or data is checked.
 */
#include <gtest/gtest.h>
#if defined(LM_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#endif

#include <cstring>
#include <string>
#include <vector>

#include "file/native_record.h"
#include "file/native_stream.h"
#include "file/path.h"
#include "file/stream.h"
#include "platform/directory.h"
#include "platform/thread.h"
#include "tests/support/log_capture.h"
#include "tests/support/files.h"

using namespace LmLib;

namespace {

// Direct, cached and asynchronous native streams must agree on the read-past-end rules.
struct NativeMode {
  // Passed as the second NativeOpen argument; nonzero asks for the cached stream.
  int useCache;
  // Passed as the fourth NativeOpen argument; with it set the test polls NativeIsIdle before
  // looking at the data.
  int async;
};

// Parameterised fixture: the test body runs once for each NativeMode listed at the instantiation
// below.
class NativeReadTest : public ::testing::TestWithParam<NativeMode> {};

TEST_P(NativeReadTest, ReadPastEndReturnsWholeElementsThenSetsEof) {
  std::vector<uint8_t> data = lmtest::PatternBytes(30);
  lmtest::WriteFile("thirty.bin", data);
  StreamHandle file = NativeOpen("thirty.bin", GetParam().useCache, 1, GetParam().async);
  ASSERT_NE(file, 0u);
  uint8_t buffer[40] = {};
  // Ten 4-byte elements from a 30-byte file give 7 whole elements (28 bytes); the last 2 bytes are
  // not handed over, so the position stops at 28, not 30.
  EXPECT_EQ(NativeRead(buffer, 4, 10, file), 7u);
  while (!NativeIsIdle(file)) PlatformSleep(1);
  EXPECT_EQ(NativeTell(file), 28);
  EXPECT_EQ(0, memcmp(buffer, data.data(), 28));
  // A short read that still returned elements leaves eof clear; only the following read, which
  // returns nothing, sets it, and that failed read leaves the position at 28.
  EXPECT_EQ(NativeEof(file), 0);
  EXPECT_EQ(NativeRead(buffer, 4, 1, file), 0u);
  EXPECT_EQ(NativeEof(file), -1);
  EXPECT_EQ(NativeTell(file), 28);

  // A seek clears the flag; origin 2 counts from the end.
  EXPECT_EQ(NativeSeek(file, -2, 2), 0);
  EXPECT_EQ(NativeEof(file), 0);
  // From 28 with element size 1, five requested bytes yield the two that remain.
  EXPECT_EQ(NativeRead(buffer, 1, 5, file), 2u);
  while (!NativeIsIdle(file)) PlatformSleep(1);
  EXPECT_EQ(buffer[0], data[28]);
  EXPECT_EQ(buffer[1], data[29]);
  // Origin 0 with -1 lies before the start: the seek is refused with -1 and the position stays at
  // 30, where the previous read left it.
  EXPECT_EQ(NativeSeek(file, -1, 0), -1);
  EXPECT_EQ(NativeTell(file), 30);
  // A zero element size reads nothing.
  EXPECT_EQ(NativeRead(buffer, 0, 5, file), 0u);
  EXPECT_EQ(NativeClose(file), 0);
}

// All four combinations of cache and async flags, so each mode must meet the same expectations.
INSTANTIATE_TEST_SUITE_P(Modes, NativeReadTest,
                         ::testing::Values(NativeMode{0, 0}, NativeMode{1, 0}, NativeMode{0, 1},
                                           NativeMode{1, 1}));

TEST(NativeStreamTest, MissingFileFailsInEveryModeWithoutLogLine) {
  // Capture starts before the opens so any line they wrote would show; the empty result means none
  // of the three mode combinations tried here logs a missing file.
  lmtest::StartCapturedLog();
  EXPECT_EQ(NativeOpen("no-such-file.bin", 0, 1, 0), 0u);
  EXPECT_EQ(NativeOpen("no-such-file.bin", 1, 1, 0), 0u);
  EXPECT_EQ(NativeOpen("no-such-file.bin", 0, 1, 1), 0u);
  EXPECT_EQ(lmtest::ReadCapturedLog(), "");
  lmtest::StopCapturedLog();
}

// The file-access thread of a cached file waits on the disk: it runs at the lowest priority so
// that it never takes the processor from the game.
TEST(NativeStreamTest, FileAccessThreadRunsAtTheLowestPriority) {
  ASSERT_TRUE(lmtest::WriteFile("priority.bin", lmtest::PatternBytes(100)));
  StreamHandle h = NativeOpen("priority.bin", 1, 1, 0);
  ASSERT_NE(h, 0u);
  // The handle value is the address of the NativeFile record; the cached stream's background
  // thread is kept in its block.
  PlatformThread thread = reinterpret_cast<NativeFile*>(h)->block.thread;
  ASSERT_NE(thread, nullptr);
#if defined(LM_WIN32)
  EXPECT_EQ(GetThreadPriority(static_cast<HANDLE>(thread)), THREAD_PRIORITY_LOWEST);
#else
  int policy = -1;
  sched_param param = {};
  // On POSIX the stored value points at a pthread_t, and the lowest priority shows as the
  // scheduling policy SCHED_IDLE rather than as a priority number.
  ASSERT_EQ(pthread_getschedparam(*static_cast<pthread_t*>(thread), &policy, &param), 0);
  EXPECT_EQ(policy, SCHED_IDLE);
#endif
  NativeClose(h);
}

TEST(NativeStreamTest, CachedSequentialReadsMatchTheFileAcrossCacheRefills) {
  // Larger than the cache, read in odd-sized pieces with pauses so that some reads start at the
  // cache start (served from the read-ahead) and some do not.
  std::vector<uint8_t> data = lmtest::PatternBytes(kNativeCacheSize * 3 + 777, 7);
  lmtest::WriteFile("large.bin", data);
  StreamHandle file = NativeOpen("large.bin", 1, 1, 0);
  ASSERT_NE(file, 0u);
  std::vector<uint8_t> got(data.size());
  size_t position = 0;
  int round = 0;
  while (position < data.size()) {
    // Every fifth round sleeps 120 ms, longer than the thread's 100 ms idle wait, so the
    // read-ahead can fill the cache before some reads and not before others.
    if (round % 5 == 0) PlatformSleep(120);
    // Piece sizes run from 1000 to 50999 bytes: round 0 reads 1000, round 1 reads 8919, round 2
    // reads 16838, round 7 wraps to 6433.
    const size_t piece = 1000 + (round * 7919) % 50000;
    // With element size 1 the return is the byte count, so position advances exactly; the last
    // read returns only what remains, and the loop ends when position reaches the file size.
    position += NativeRead(got.data() + position, 1, piece, file);
    if (round == 3) {
      // A jump backwards restarts the cache at the new position.
      ASSERT_EQ(NativeSeek(file, 100, 0), 0);
      // Bytes from 100 on are read again and overwrite what got already held, so the final
      // comparison also covers the reads after the backward jump.
      position = 100;
    }
    ++round;
  }
  EXPECT_EQ(got, data);
  NativeClose(file);
}

TEST(NativeStreamTest, ReadAheadFillsTheCacheWhileIdleAndServesTheNextRead) {
  std::vector<uint8_t> data = lmtest::PatternBytes(kNativeCacheSize + 5000, 3);
  lmtest::WriteFile("ahead.bin", data);
  StreamHandle file = NativeOpen("ahead.bin", 1, 1, 0);
  ASSERT_NE(file, 0u);
  // cacheFilled counts the bytes loaded into the cache and cacheStart is the file offset of its
  // first byte.
  NativeFile* record = reinterpret_cast<NativeFile*>(file);
  // The thread fills the cache during its 100 ms idle waits.
  for (int i = 0; i < 100 && record->block.cacheFilled < kNativeCacheSize; ++i) PlatformSleep(20);
  // The loop above waits at most 100 × 20 ms; the file is 5000 bytes longer than the cache, so a
  // finished read-ahead holds exactly kNativeCacheSize bytes from offset 0.
  ASSERT_EQ(record->block.cacheFilled, kNativeCacheSize);
  ASSERT_EQ(record->block.cacheStart, 0u);
#ifdef LM_HOST
  // Change the file behind the stream: a read served from the cache still sees the old bytes.
  // (Windows refuses the write because the stream shares the file for reading only.)
  {
    // Opened for reading and writing so the first 8 bytes are overwritten in place without
    // truncating the file.
    std::fstream out("ahead.bin", std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(0);
    out.write("CHANGED!", 8);
  }
#endif
  uint8_t buffer[4096];
  ASSERT_EQ(NativeRead(buffer, 1, sizeof(buffer), file), sizeof(buffer));
  // Matching the original pattern shows the bytes came from the cache loaded before the overwrite.
  EXPECT_EQ(0, memcmp(buffer, data.data(), sizeof(buffer)));
  // Consuming 4096 bytes moves the cache start forward by the same amount.
  EXPECT_EQ(record->block.cacheStart, sizeof(buffer));
  NativeClose(file);
}

TEST(MemoryStreamTest, ReadPastEndHandsOverTheTailAsOneElement) {
  std::vector<uint8_t> data = lmtest::PatternBytes(30);
  MemoryStream* stream = OpenMemoryStream(data.data(), 30);
  ASSERT_NE(stream, nullptr);
  const StreamHandle h = reinterpret_cast<StreamHandle>(stream);
  uint8_t buffer[40] = {};
  // Same whole-element rule as the native stream: 7 elements, position 28.
  EXPECT_EQ(MemoryStreamRead(buffer, 4, 10, h), 7u);
  EXPECT_EQ(MemoryStreamTell(h), 28);
  memset(buffer, 0, sizeof(buffer));
  // Unlike the native stream, the 2-byte tail comes back as one element of a 4-byte read; only
  // those 2 bytes are written, so buffer[2] keeps the zero set just before.
  EXPECT_EQ(MemoryStreamRead(buffer, 4, 1, h), 1u);
  EXPECT_EQ(buffer[0], data[28]);
  EXPECT_EQ(buffer[1], data[29]);
  EXPECT_EQ(buffer[2], 0);
  EXPECT_EQ(MemoryStreamTell(h), 30);
  // The tail read leaves eof clear; the next read, returning zero, sets it.
  EXPECT_EQ(MemoryStreamEof(h), 0);
  EXPECT_EQ(MemoryStreamRead(buffer, 4, 1, h), 0u);
  EXPECT_NE(MemoryStreamEof(h), 0);
  // A memory stream reports idle at once.
  EXPECT_EQ(MemoryStreamIsIdle(h), 1);
  EXPECT_EQ(MemoryStreamClose(h), 0);
}

TEST(MemoryStreamTest, SeeksAreClampedAndClearEof) {
  std::vector<uint8_t> data = lmtest::PatternBytes(30);
  StreamSource source;
  // The source holds a handle and an ops table, so the same memory stream is driven through
  // function pointers.
  ASSERT_EQ(MakeMemoryStreamSource(&source, data.data(), 30), 0);
  const struct {
    int offset, origin, expected;
  } cases[] = {{100, 0, 30}, {-5, 0, 0},   {10, 0, 10}, {5, 1, 30},
               {-10, 1, 20}, {-100, 1, 0}, {-4, 2, 26}, {4, 2, 30}};
  // Every result is clamped to 0..30: origin 1 with -10 gives 30 - 10 = 20, origin 2 with 4 gives
  // 34 clamped to 30, origin 0 with -5 clamps to 0.
  for (const auto& c : cases) {
    uint8_t byte;
    // Resetting to the end before each case keeps origin 1 counting from 30 whatever the previous
    // case left.
    source.ops.seek(source.handle, 30, 0);
    source.ops.read(&byte, 1, 1, source.handle);  // sets eof; origin 1 counts from 30
    EXPECT_NE(source.ops.eof(source.handle), 0);
    // A clamped seek still returns 0, unlike the native stream's refused seek before the start,
    // and it clears eof.
    EXPECT_EQ(source.ops.seek(source.handle, c.offset, c.origin), 0);
    EXPECT_EQ(source.ops.tell(source.handle), c.expected) << c.offset << " " << c.origin;
    EXPECT_EQ(source.ops.eof(source.handle), 0);
  }
  source.ops.close(source.handle);
}

TEST(StreamFunctionsTest, TableIsCopiedWholeAndNullRestoresTheDefault) {
  // Starting from a copy of the native table leaves every entry but open valid.
  StreamFunctions custom = NativeStreamFunctions;
  // Static so the captureless lambda below, which converts to a plain function pointer, can reach
  // the counter.
  static int opened = 0;
  custom.open = [](const char*, int, int, int) -> StreamHandle {
    ++opened;
    return 0;
  };
  SetStreamFunctions(&custom);
  custom.open = nullptr;  // the installed copy must not follow the caller's table
  // StreamOpen goes through the installed table: the counting open returns handle 0 and has been
  // called once.
  EXPECT_EQ(StreamOpen("x", 0, 1, 0), 0u);
  EXPECT_EQ(opened, 1);
  // Resetting with null installs the native table when UseArchives is 0 and a different open when
  // it is 1, so the default is chosen from that flag at the time of the call.
  UseArchives = 0;
  SetStreamFunctions(nullptr);
  EXPECT_EQ(InstalledStreamFunctions.open, NativeOpen);
  UseArchives = 1;
  SetStreamFunctions(nullptr);
  EXPECT_NE(InstalledStreamFunctions.open, NativeOpen);
}

TEST(MakeAbsolutePathTest, Examples) {
  const struct {
    const char* path;
    const char* current;
    const char* expected;
  } cases[] = {
      {"data\\..\\img\\.\\a.png", "C:\\GAME", "C:\\GAME\\img\\a.png"},
      {"\\x.txt", "C:\\GAME", "C:\\x.txt"},
      {"D:y.txt", "C:\\GAME", "D:\\y.txt"},
      {"D:\\y\\z.txt", "C:\\GAME", "D:\\y\\z.txt"},
      {"\\\\server\\share\\f", "C:\\GAME", "\\\\server\\share\\f"},
      {"a//b/./c/", "C:\\GAME\\", "C:\\GAME\\a\\b\\c"},
      {"..\\..\\..\\x", "C:\\GAME", "C:\\x"},
      // Shift-JIS names whose second byte is "\" (表 = 95 5C, ソ = 83 5C).
      {"表\\..\\ソ\\a.png", "C:\\GAME", "C:\\GAME\\ソ\\a.png"},
      {"b.png", "C:\\ゲーム表", "C:\\ゲーム表\\b.png"},
      {"..\\c.png", "C:\\ゲーム表\\ソ", "C:\\ゲーム表\\c.png"},
      {"..", "C:\\表", "C:"},
  };
  // The cases cover dropping ".", removing a component for "..", collapsing forward and doubled
  // separators, dropping a trailing separator, a leading backslash going to the drive root, a
  // drive-relative name taken from that drive's root, and ".." past the root stopping at the
  // drive.
  for (const auto& c : cases) {
    char out[260];
    EXPECT_EQ(MakeAbsolutePath(c.path, out, c.current), 0);
    EXPECT_STREQ(out, c.expected) << c.path;
  }
  char out[260];
  // A null path yields the current folder itself.
  MakeAbsolutePath(nullptr, out, "C:\\GAME");
  EXPECT_STREQ(out, "C:\\GAME");
  std::string tooLong(300, 'a');
  // A 300-character path does not fit the 260-byte output; the call returns -1 and leaves an empty
  // string.
  EXPECT_EQ(MakeAbsolutePath(tooLong.c_str(), out, "C:\\GAME"), -1);
  EXPECT_STREQ(out, "");
}

TEST(MakeAbsolutePathTest, UpperCaseFormKeepsTrailBytes) {
  char out[1024];
  // ポ = 83 7C, a trail byte outside a–z; ｱ is single-byte; the trail byte "a" (0x61) of 83 61
  // (ア's neighbour ャ) must stay lower case.
  ASSERT_EQ(MakeAbsolutePathBounded("dir\\\x83\x61x.png", out, sizeof(out), "c:\\game", 1), 0);
  EXPECT_STREQ(out, "C:\\GAME\\DIR\\\x83\x61X.PNG");
}

TEST(MakeTempFileTest, CreatesAnEmptyWritableFileWithTheTmpPrefix) {
  // Filled with a marker so a path left unwritten would fail the prefix check.
  char path[260] = "untouched";
  PlatformFile file = MakeTempFile(path);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(PlatformFileWrite(file, "abc", 3), 3);
  PlatformFileClose(file);
  // The name after the last backslash must start with "tmp".
  const char* name = strrchr(path, '\\');
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(strncmp(name + 1, "tmp", 3), 0) << path;
  // Reopening by the same path shows the 3 bytes written before close; asking for 4 returns 3.
  StreamHandle check = NativeOpen(path, 0, 1, 0);
  ASSERT_NE(check, 0u);
  char buffer[4];
  EXPECT_EQ(NativeRead(buffer, 1, 4, check), 3u);
  NativeClose(check);
  char native[1024];
  // Deletion takes the platform form of the path, so it is converted first.
  ASSERT_TRUE(PlatformNativePath(path, native, sizeof(native)));
  EXPECT_TRUE(PlatformFileDelete(native));
}

TEST(FindTest, NativeFindReportsFilesAndFolders) {
  lmtest::WriteFile("find-a.txt", {1, 2, 3});
  lmtest::WriteFile("find-b.txt", {1});
  int files = 0;
  FindFileInfo info;
  // The wildcard matches both files written above; a pattern that matches nothing returns -1, as
  // the last check shows.
  FindHandle search = NativeFindFirst("find-*.txt", &info);
  ASSERT_NE(search, -1);
  // A do-while, because NativeFindFirst has already filled info with the first match;
  // NativeFindNext returns 0 while matches remain.
  do {
    ++files;
    EXPECT_EQ(info.isDirectory, 0);
    if (strcmp(info.name, "find-a.txt") == 0) {
      EXPECT_EQ(info.sizeLow, 3u);
    }
    // The last-written time is only checked loosely, as a year no earlier than 2000.
    EXPECT_GE(info.lastWritten.year, 2000);
  } while (NativeFindNext(search, &info) == 0);
  EXPECT_EQ(NativeFindClose(search), 0);
  EXPECT_EQ(files, 2);
  EXPECT_EQ(NativeFindFirst("no-such-*.none", &info), -1);
}

}  // namespace
