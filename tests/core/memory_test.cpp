// The tracked allocator: block layout and guards, tags, IDs, reallocation, the dump and its
// exact lines, the damage report, and many threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/memory.h"
#include "core/memory_block.h"
#include "tests/support/log_capture.h"

using namespace LmLib;

namespace {

bool GuardsMatch(void* user) {
  AllocHeader* header = AllocHeaderOf(user);
  unsigned char* bytes = AllocBytes(header);
  return std::memcmp(bytes, bytes + kAllocHeaderBytes, kAllocHeaderBytes) == 0 &&
         std::memcmp(bytes, AllocUser(header) + header->size, kAllocHeaderBytes) == 0;
}

std::string Addr(const void* user) {
  char text[32];
#if UINTPTR_MAX == 0xFFFFFFFFu
  std::snprintf(text, sizeof text, "%08x",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(user)));
#else
  std::snprintf(text, sizeof text, "%08llx",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(user)));
#endif
  return text;
}

// The head of a block line up to the address; data, if any, follows.
std::string LineHead(uint32_t size, const char* name, int line, int id, const void* user) {
  char text[256];
  std::snprintf(text, sizeof text, "\tsize:%10d(%10.3fkb)  file:%-26s  line:%-5d  ID:%-5d  addr:",
                static_cast<int>(size), size / 1024.0, name, line, id);
  return text + Addr(user);
}

std::string TotalsLine() {
  char text[128];
  std::snprintf(text, sizeof text, "\tTotal size:%d(%.3fkb)  Alloc num:%d",
                static_cast<int>(AllocTotalSize()), AllocTotalSize() / 1024.0, AllocCount());
  return text;
}

class MemoryTest : public testing::Test {
 protected:
  void SetUp() override { lmtest::StartCapturedLog(); }
  void TearDown() override {
    AllocCheckAll = AllocTraceAll = AllocPrintTotals = 0;
    AllocTraceSize = 0;
    lmtest::StopCapturedLog();
  }
};

TEST_F(MemoryTest, BlockLayoutLinksAndGuards) {
  void* older = TrackedAlloc(24, "older.cpp", 1);
  void* user = TrackedAlloc(10, "abc.cpp", 42);
  AllocHeader* header = AllocHeaderOf(user);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(user) % 8, 0u);
  EXPECT_EQ(AllocUser(header), user);
  EXPECT_STREQ(header->name, "abc.cpp");
  for (size_t i = 8; i < 16; ++i) EXPECT_EQ(static_cast<unsigned char>(header->name[i]), 0xA5);
  EXPECT_EQ(header->line, 42);
  EXPECT_EQ(header->size, 10u);
  EXPECT_EQ(header->prev, nullptr);
  EXPECT_EQ(header->next, AllocHeaderOf(older));
  EXPECT_EQ(AllocHeaderOf(older)->prev, header);
  EXPECT_EQ(static_cast<uint16_t>(AllocHeaderOf(older)->id + 1), header->id);
  EXPECT_TRUE(GuardsMatch(user));
  EXPECT_TRUE(GuardsMatch(older));  // its prev link changed, so its copies were refreshed

  TrackedFree(user);
  EXPECT_EQ(AllocHeaderOf(older)->prev, nullptr);
  EXPECT_TRUE(GuardsMatch(older));
  TrackedFree(older);
  TrackedFree(nullptr);
}

TEST_F(MemoryTest, NameTagKeepsTheLastFifteenCharacters) {
  struct Case {
    const char* file;
    const char* stored;
  } cases[] = {
      {"abcde_0123456789.cpp", "_0123456789.cpp"},  // 20 characters
      {"0123456789.cpp", "0123456789.cpp"},         // 14 characters, whole
      {"x0123456789.cpp", "x0123456789.cpp"},       // exactly 15
      {"", ""},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    void* user = TrackedAlloc(4, c.file, 0x12345);
    AllocHeader* header = AllocHeaderOf(user);
    EXPECT_STREQ(header->name, c.stored) << (c.file ? c.file : "(null)");
    for (size_t i = std::strlen(c.stored) + 1; i < 16; ++i) {
      EXPECT_EQ(static_cast<unsigned char>(header->name[i]), 0xA5);
    }
    EXPECT_EQ(header->line, 0x2345);  // truncated to 16 bits
    TrackedFree(user);
  }
}

TEST_F(MemoryTest, IdWrapsAfter65536Allocations) {
  void* first = TrackedAlloc(1, "", 0);
  const uint16_t id = AllocHeaderOf(first)->id;
  TrackedFree(first);
  for (int i = 1; i < 65536; ++i) TrackedFree(TrackedAlloc(1, "", 0));
  void* again = TrackedAlloc(1, "", 0);
  EXPECT_EQ(AllocHeaderOf(again)->id, id);
  TrackedFree(again);
}

TEST_F(MemoryTest, ZeroByteBlockIsValidAndTracedByDefault) {
  void* user = TrackedAlloc(0, "zero.cpp", 5);
  ASSERT_NE(user, nullptr);
  AllocHeader* header = AllocHeaderOf(user);
  EXPECT_EQ(std::memcmp(AllocUser(header), header, kAllocHeaderBytes), 0);  // TEMP2 right there
  const int id = header->id;
  TrackedFree(user);
  TrackedFree(TrackedAlloc(3, "three.cpp", 1));  // not traced with the default setting

  std::vector<std::string> lines = lmtest::CapturedLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "mem alloc  " + LineHead(0, "zero.cpp", 5, id, user) + "  data:<> ]");
  EXPECT_EQ(lines[1], "mem free  " + LineHead(0, "zero.cpp", 5, id, user) + "  data:<> ]");
}

TEST_F(MemoryTest, ReallocToTheSameSizeKeepsTheAddressWithNewTags) {
  void* user = TrackedAlloc(16, "before.cpp", 1);
  const uint16_t id = AllocHeaderOf(user)->id;
  void* same = TrackedRealloc(user, 16, "after.cpp", 2);
  EXPECT_EQ(same, user);
  EXPECT_NE(AllocHeaderOf(same)->id, id);
  EXPECT_STREQ(AllocHeaderOf(same)->name, "after.cpp");
  EXPECT_EQ(AllocHeaderOf(same)->line, 2);
  EXPECT_TRUE(GuardsMatch(same));
  TrackedFree(same);
}

TEST_F(MemoryTest, ReallocGrowsWithZerosAndKeepsTheListLinked) {
  const uint32_t total = AllocTotalSize();
  const int32_t count = AllocCount();
  void* oldest = TrackedAlloc(8, "", 0);
  void* middle = TrackedAlloc(8, "", 0);
  void* newest = TrackedAlloc(8, "", 0);
  std::memset(middle, 0x5A, 8);
  void* grown = TrackedRealloc(middle, 4000, "", 0);  // likely moves
  ASSERT_NE(grown, nullptr);
  const unsigned char* bytes = static_cast<unsigned char*>(grown);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[i], 0x5A);
  for (int i = 8; i < 4000; ++i) ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(AllocHeaderOf(newest)->next, AllocHeaderOf(grown));
  EXPECT_EQ(AllocHeaderOf(oldest)->prev, AllocHeaderOf(grown));
  for (void* p : {oldest, grown, newest}) EXPECT_TRUE(GuardsMatch(p));
  EXPECT_EQ(AllocTotalSize(), total + 4016);
  EXPECT_EQ(AllocCount(), count + 3);

  void* shrunk = TrackedRealloc(grown, 2, "", 0);
  EXPECT_TRUE(GuardsMatch(shrunk));
  EXPECT_EQ(AllocTotalSize(), total + 18);
  void* fresh = TrackedRealloc(nullptr, 5, "", 0);  // acts as an allocation
  EXPECT_EQ(AllocCount(), count + 4);
  for (void* p : {oldest, shrunk, newest, fresh}) TrackedFree(p);
  EXPECT_EQ(AllocTotalSize(), total);
  EXPECT_EQ(AllocCount(), count);
}

TEST_F(MemoryTest, DumpListsNewestFirstWithDataAndTotals) {
  ASSERT_EQ(AllocCount(), 0) << "an earlier test leaked";
  unsigned char* a = static_cast<unsigned char*>(TrackedAlloc(5, "dump_test.cpp", 7));
  std::memcpy(a, "Hi\x01\xff\x7f", 5);
  unsigned char* b = static_cast<unsigned char*>(TrackedAlloc(20, "b.cpp", 65535));
  for (int i = 0; i < 20; ++i) b[i] = static_cast<unsigned char>('A' + i);
  void* c = TrackedAlloc(0, "", 0);
  LogStart();  // drop the trace of the zero-byte block
  DumpAllocations();

  std::vector<std::string> lines = lmtest::CapturedLines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "Alloc memory dump");
  EXPECT_EQ(lines[2], LineHead(0, "", 0, AllocHeaderOf(c)->id, c) + "  data:<> ]");
  EXPECT_EQ(lines[3], LineHead(20, "b.cpp", 65535, AllocHeaderOf(b)->id, b) +
                          "  data:<ABCDEFGHIJKLMNOP> [41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e "
                          "4f 50]");
  EXPECT_EQ(lines[4], LineHead(5, "dump_test.cpp", 7, AllocHeaderOf(a)->id, a) +
                          "  data:<Hi..\x7f> [48 69 01 ff 7f]");
  EXPECT_EQ(lines[5], "\tTotal size:25(0.024kb)  Alloc num:3");
  EXPECT_EQ(lines[6], "");

  TrackedFree(c);
  TrackedFree(a);  // the oldest
  TrackedFree(b);  // the last one: only the sentinel is left
  LogStart();
  DumpAllocations();
  lines = lmtest::CapturedLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "Alloc memory dump");
  EXPECT_EQ(lines[2], "\tTotal size:0(0.000kb)  Alloc num:0");
}

TEST_F(MemoryTest, DiagnosticSettingsTraceEveryOperation) {
  AllocTraceAll = 1;
  AllocPrintTotals = 1;
  AllocCheckAll = 1;
  void* user = TrackedAlloc(3, "t.cpp", 9);
  std::memcpy(user, "xyz", 3);
  user = TrackedRealloc(user, 3, "t.cpp", 10);
  const int id = AllocHeaderOf(user)->id;
  const std::string totals = TotalsLine();
  TrackedFree(user);
  std::vector<std::string> lines = lmtest::CapturedLines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].rfind("mem alloc  \tsize:", 0), 0u);
  EXPECT_EQ(lines[1], totals);
  EXPECT_EQ(lines[2],
            "mem realloc  " + LineHead(3, "t.cpp", 10, id, user) + "  data:<xyz> [78 79 7a]");
  EXPECT_EQ(lines[3], totals);
  EXPECT_EQ(lines[4].rfind("mem free  \tsize:", 0), 0u);
  EXPECT_EQ(lines[5].rfind("\tTotal size:", 0), 0u);
}

// A 4 GiB request can only fail for certain in a 32-bit process.
#if defined(LM_WIN32) && !defined(_WIN64)
TEST_F(MemoryTest, ExhaustedHeapDumpsAndReturnsNull) {
  void* keep = TrackedAlloc(8, "keep.cpp", 1);
  EXPECT_EQ(TrackedAlloc(0xFFFFFFF0u, "", 0), nullptr);
  EXPECT_EQ(TrackedRealloc(keep, 0xFFFFFFF0u, "", 0), nullptr);
  EXPECT_TRUE(GuardsMatch(keep));  // still listed and intact
  std::string log = lmtest::ReadCapturedLog();
  EXPECT_NE(log.find("Alloc memory dump"), std::string::npos);
  EXPECT_NE(log.find("keep.cpp"), std::string::npos);
  TrackedFree(keep);
}
#endif

// Many threads allocating, resizing and freeing at once leave the totals and list as they were.
TEST_F(MemoryTest, ThreadsKeepTotalsAndListConsistent) {
  lmtest::StopCapturedLog();
  const uint32_t total = AllocTotalSize();
  const int32_t count = AllocCount();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      std::mt19937 random(t);
      std::vector<void*> held;
      for (int i = 0; i < 20000; ++i) {
        int action = random() % 3;
        if (action == 0 || held.empty()) {
          held.push_back(TrackedAlloc(random() % 300 + 1, "thread.cpp", t));
        } else if (action == 1) {
          size_t k = random() % held.size();
          held[k] = TrackedRealloc(held[k], random() % 600, "", 0);
        } else {
          size_t k = random() % held.size();
          TrackedFree(held[k]);
          held[k] = held.back();
          held.pop_back();
        }
      }
      CheckAllocations();
      for (void* p : held) TrackedFree(p);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(AllocTotalSize(), total);
  EXPECT_EQ(AllocCount(), count);
  EXPECT_EQ(CheckAllocations(), 0);  // walks the whole list; a broken link would crash here
}

// Resizing keeps the contents, zeroes the grown part even where a reused block held old bytes,
// and keeps the neighbours' links, across small and large sizes in both directions.
TEST_F(MemoryTest, ReallocKeepsContentsAndZeroesGrowthAcrossSizes) {
  const struct {
    uint32_t from, to;
  } cases[] = {
      {20, 30},       {17, 32},        {33, 48},        {48, 49},     {100, 20},
      {1000, 40000},  {40000, 100000}, {100000, 40000}, {40000, 100}, {32768, 32769},
      {32769, 32768}, {0, 16},         {16, 0},         {5000, 5000},
  };
  for (const auto& c : cases) {
    // A kept block full of old bytes, reused by the next block of its size.
    unsigned char* stale = static_cast<unsigned char*>(TrackedAlloc(c.from, "", 0));
    std::memset(stale, 0xCC, c.from);
    TrackedFree(stale);
    void* older = TrackedAlloc(8, "", 0);
    unsigned char* block = static_cast<unsigned char*>(TrackedAlloc(c.from, "", 0));
    void* newer = TrackedAlloc(8, "", 0);
    for (uint32_t i = 0; i < c.from; ++i) block[i] = static_cast<unsigned char>(i * 7 + 1);
    block = static_cast<unsigned char*>(TrackedRealloc(block, c.to, "", 0));
    ASSERT_NE(block, nullptr);
    for (uint32_t i = 0; i < c.to; ++i) {
      const unsigned char expected = i < c.from ? static_cast<unsigned char>(i * 7 + 1) : 0;
      ASSERT_EQ(block[i], expected) << c.from << " -> " << c.to << " at " << i;
    }
    EXPECT_EQ(AllocHeaderOf(newer)->next, AllocHeaderOf(block));
    EXPECT_EQ(AllocHeaderOf(older)->prev, AllocHeaderOf(block));
    for (void* p : {older, static_cast<void*>(block), newer}) EXPECT_TRUE(GuardsMatch(p));
    for (void* p : {newer, static_cast<void*>(block), older}) TrackedFree(p);
  }
  EXPECT_EQ(CheckAllocations(), 0);
}

// Blocks change hands: made on one thread, resized and released on another, in both
// directions; the dump lists every live block whichever thread made it, and a thread that ended
// leaves its blocks listed until someone releases them.
TEST_F(MemoryTest, BlocksMadeOnOneThreadAreListedAndReleasedOnAnother) {
  ASSERT_EQ(AllocCount(), 0) << "an earlier test leaked";
  std::vector<void*> fromWorker;
  std::thread worker([&] {
    for (uint32_t i = 0; i < 300; ++i) fromWorker.push_back(TrackedAlloc(i * 37 % 5000, "", 0));
    std::memcpy(fromWorker.back(), "worker", 6);
  });
  worker.join();  // its list stays with its blocks
  void* mine = TrackedAlloc(6, "main.cpp", 1);
  std::memcpy(mine, "main!!", 6);
  ASSERT_EQ(AllocCount(), 301);

  LogStart();
  DumpAllocations();
  const std::string log = lmtest::ReadCapturedLog();
  EXPECT_NE(log.find("  data:<worker"), std::string::npos);
  EXPECT_NE(log.find("file:main.cpp"), std::string::npos);
  EXPECT_NE(log.find("Alloc num:301"), std::string::npos);
  size_t lines = 0;
  for (size_t at = log.find("\tsize:"); at != std::string::npos; at = log.find("\tsize:", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 301u);

  // The main thread resizes half of the worker's blocks and releases the rest; a new worker
  // releases the main thread's block and the resized ones.
  for (size_t i = 0; i < fromWorker.size(); i += 2) {
    fromWorker[i] = TrackedRealloc(fromWorker[i], static_cast<uint32_t>(i * 11 % 70000), "", 0);
  }
  for (size_t i = 1; i < fromWorker.size(); i += 2) TrackedFree(fromWorker[i]);
  EXPECT_EQ(CheckAllocations(), 0);
  std::thread second([&] {
    TrackedFree(mine);
    for (size_t i = 0; i < fromWorker.size(); i += 2) TrackedFree(fromWorker[i]);
  });
  second.join();
  EXPECT_EQ(AllocCount(), 0);
  EXPECT_EQ(AllocTotalSize(), 0u);
  EXPECT_EQ(CheckAllocations(), 0);
}

// Checks, dumps and totals run while other threads allocate and release: each waits for the
// others to stand still, so the walk never meets a half-linked block.
TEST_F(MemoryTest, WalksRunWhileOtherThreadsAllocate) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(t + 100);
      std::vector<void*> held;
      while (!stop.load()) {
        if (held.size() < 200 && random() % 2 == 0) {
          held.push_back(TrackedAlloc(random() % 3000 + 1, "", 0));
        } else if (!held.empty()) {
          size_t k = random() % held.size();
          TrackedFree(held[k]);
          held[k] = held.back();
          held.pop_back();
        }
      }
      for (void* p : held) TrackedFree(p);
    });
  }
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(CheckAllocations(), 0);
    EXPECT_GE(AllocCount(), 0);
    if (i % 50 == 0) DumpAllocations();
  }
  stop = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(AllocCount(), 0);
}

// Releasing a block twice is reported as damage and ends the process, even after the block's
// memory was kept for reuse.
TEST_F(MemoryTest, SecondReleaseIsReportedAndEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        void* user = TrackedAlloc(40, "twice.cpp", 8);
        TrackedFree(user);
        TrackedFree(user);
      },
      "");
  std::vector<std::string> lines = lmtest::CapturedLines();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "以下のメモリ確保情報が破損しました、強制終了します");
  EXPECT_NE(lines[4].find("file:twice.cpp"), std::string::npos);
}

// The lock is made by whichever thread comes first; threads racing for the very first block
// must all get the same lock. The check runs in a fresh process where nothing was allocated.
void RaceForTheFirstBlock() {
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  std::vector<void*> blocks(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      ++ready;
      while (ready.load() < 8) {}
      for (int i = 0; i < 2000; ++i) TrackedFree(TrackedAlloc(16, "", 0));
      blocks[t] = TrackedAlloc(32, "", 0);
    });
  }
  for (std::thread& thread : threads) thread.join();
  const bool consistent = AllocCount() == 8 && AllocTotalSize() == 8 * 32;
  for (void* p : blocks) TrackedFree(p);
  std::exit(consistent && AllocCount() == 0 ? 0 : 1);
}

TEST_F(MemoryTest, ThreadsRacingForTheFirstBlockShareOneLock) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RaceForTheFirstBlock(), testing::ExitedWithCode(0), "");
}

// A byte written past the end of a block is found when the block is released: the report
// shows BASE, TEMP1 and TEMP2 and the process ends at once.
TEST_F(MemoryTest, OverrunIsReportedOnReleaseAndEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  unsigned char* user = static_cast<unsigned char*>(TrackedAlloc(6, "overrun.cpp", 3));
  std::memcpy(user, "abcdef", 6);
  const int id = AllocHeaderOf(user)->id;
  EXPECT_DEATH(
      {
        user[6] = 0xEE;
        TrackedFree(user);
      },
      "");
  std::vector<std::string> lines = lmtest::CapturedLines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "以下のメモリ確保情報が破損しました、強制終了します");
  EXPECT_EQ(lines[1].rfind("HEAD  BASE:", 0), 0u);
  EXPECT_EQ(lines[2].rfind("HEAD TEMP1:", 0), 0u);
  EXPECT_EQ(lines[3].rfind("HEAD TEMP2:", 0), 0u);
  EXPECT_EQ(lines[1].substr(11), lines[2].substr(11));
  EXPECT_NE(lines[1].substr(11), lines[3].substr(11));
  EXPECT_EQ(lines[3].substr(11, 2), "ee");
  // 16 bytes per half, groups of four.
  EXPECT_EQ(lines[1].substr(11, 54), "6f 76 65 72  72 75 6e 2e  63 70 70 00  a5 a5 a5 a5    ");
  // The child process has its own IDs and addresses.
  const std::string head = LineHead(6, "overrun.cpp", 3, id, user);
  EXPECT_EQ(lines[4].substr(0, head.find("ID:")), head.substr(0, head.find("ID:")));
  EXPECT_NE(lines[4].find("  data:<abcdef> [61 62 63 64 65 66]"), std::string::npos);
  TrackedFree(user);  // still intact in this process
}

// Both copies of the size damaged: the report must still stay inside the block.
TEST_F(MemoryTest, DamagedSizesAreReportedWithoutReadingOutsideTheBlock) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  void* user = TrackedAlloc(6, "sizes.cpp", 3);
  EXPECT_DEATH(
      {
        AllocHeader* header = AllocHeaderOf(user);
        header->size = 0x7FFFFFF0u;
        std::memcpy(AllocBytes(header) + kAllocHeaderBytes + offsetof(AllocHeader, size),
                    "\xF0\xFF\xFF\x6F", 4);
        TrackedFree(user);
      },
      "");
  std::vector<std::string> lines = lmtest::CapturedLines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "以下のメモリ確保情報が破損しました、強制終了します");
  EXPECT_EQ(lines[4].rfind("\tsize:2147483632(", 0), 0u);
  EXPECT_EQ(lines[5].rfind("\tsize:1879048176(", 0), 0u);
  TrackedFree(user);
}

}  // namespace
