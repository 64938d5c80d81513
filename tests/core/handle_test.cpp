// Handle tables: values and check numbers, slot choice, the handle check, index bookkeeping,
// callbacks, resizing, and deletion while an asynchronous load holds the handle.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/handle.h"
#include "core/handle_type.h"
#include "core/memory.h"
#include "tests/support/log_capture.h"

using namespace LmLib;

namespace {

// HandleHeader must come first: the callbacks cast a HandleHeader pointer straight to TestRecord,
// and HandleRecord returns the record by its start.
struct TestRecord {
  HandleHeader header;
  int value;
  char bytes[20];
};

class HandleTest : public testing::Test {
 protected:
  // The allocation count taken here is compared in TearDown, so any record or slot array a test
  // leaves behind fails it.
  void SetUp() override {
    blocks_ = AllocCount();
    lmtest::StartCapturedLog();
  }
  void TearDown() override {
    // Term on a table that was never initialised only returns -1, as checked further down, so both
    // tables can be ended whatever the test did. The async hooks are globals and are cleared so
    // that no later test calls these fakes.
    for (HandleTable* table : {&table_, &other_}) HandleTableTerm(table);
    HandleAsyncDropRequest = nullptr;
    HandleAsyncPump = nullptr;
    lmtest::StopCapturedLog();
    EXPECT_EQ(AllocCount(), blocks_) << "records or slot arrays leaked";
  }
  // Uses the graphic type bits but the given capacity instead of the type's own, so small tables
  // are easy to fill.
  void Init(int capacity, HandleDeleteCallback onDelete = nullptr) {
    ASSERT_EQ(HandleTableInit(&table_, kHandleTypeGraphic, sizeof(TestRecord), capacity, nullptr,
                              onDelete, "テスト"),
              0);
  }
  std::vector<int> Fill(int n) {
    std::vector<int> handles;
    for (int i = 0; i < n; ++i) handles.push_back(HandleCreate(&table_, -1));
    return handles;
  }
  // Handles in list order, newest first.
  std::vector<int> ListOrder() {
    std::vector<int> order;
    // Walks from the head sentinel to the tail sentinel. It checks each back link, and that the
    // record a node points at carries the node's handle.
    for (HandleListNode* n = table_.listHead.next; n != &table_.listTail; n = n->next) {
      EXPECT_EQ(n->next->prev, n);
      EXPECT_EQ(static_cast<HandleHeader*>(n->data)->handle, n->handle);
      order.push_back(n->handle);
    }
    return order;
  }

  HandleTable table_{};
  HandleTable other_{};
  int32_t blocks_ = 0;
};

TEST_F(HandleTest, FirstGraphicHandlesAndRecordHeader) {
  ASSERT_EQ(HandleTableInitType(&table_, kHandleTypeGraphic, sizeof(TestRecord), nullptr, nullptr),
            0);
  EXPECT_EQ(table_.capacity, 32768);
  EXPECT_STREQ(table_.typeName, "グラフィック");
  EXPECT_EQ(HandleTableInitType(&table_, kHandleTypeGraphic, sizeof(TestRecord), nullptr, nullptr),
            -1);  // already initialised
  const int first = HandleCreate(&table_, -1);
  const int second = HandleCreate(&table_, -1);
  // A handle is the type bits, the check number shifted left by 16 and the slot index: 0x04010001
  // is graphic, check 1, slot 1.
  EXPECT_EQ(first, 0x04000000);
  EXPECT_EQ(second, 0x04010001);
  TestRecord* record = HandleRecord<TestRecord>(&table_, second);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->header.checkNumber, 1);
  EXPECT_EQ(record->header.handle, second);
  EXPECT_EQ(record->header.recordSize, static_cast<int>(sizeof(TestRecord)));
  EXPECT_EQ(record->value, 0);  // zero-filled
  EXPECT_EQ(ListOrder(), (std::vector<int>{second, first}));
}

TEST_F(HandleTest, TypeTableNamesAndCapacities) {
  struct Case {
    int bits, capacity;
    const char* name;
  } cases[] = {
      {0x04000000, 32768, "グラフィック"},
      {0x08000000, 8192, "ソフトイメージ"},
      {0x0C000000, 32768, "サウンド"},
      {0x10000000, 8192, "ソフトサウンド"},
      {0x14000000, 256, "ミュージック"},
      {0x18000000, 100, "ムービー"},
      {0x1C000000, 512, "マスク"},
      {0x20000000, 40, "フォント"},
      {0x30000000, 4096, "シェーダー"},
      {0x34000000, 32768, "３Ｄモデル"},
      {0x38000000, 32768, "３Ｄモデル"},
      {0x3C000000, 16384, "頂点バッファ"},
      {0x40000000, 16384, "インデックスバッファ"},
      {0x44000000, 32768, "ファイル"},
  };
  for (const Case& c : cases) {
    const HandleTypeInfo* type = FindHandleType(c.bits);
    ASSERT_NE(type, nullptr) << std::hex << c.bits;
    EXPECT_EQ(type->capacity, c.capacity);
    EXPECT_STREQ(type->name, c.name);
  }
  EXPECT_EQ(FindHandleType(0x24000000), nullptr);  // key input keeps its own table
  EXPECT_EQ(FindHandleType(0x28000000), nullptr);
}

// Each creation takes the next check number, and after 1022 it wraps to 0. With capacity 4 and an
// immediate delete, every handle uses slot 0, so only the check number changes.
TEST_F(HandleTest, CheckNumberReturnsToZeroAfter1023Creations) {
  Init(4);
  for (int i = 0; i < 1023; ++i) {
    const int handle = HandleCreate(&table_, -1);
    ASSERT_EQ(handle, kHandleTypeGraphic | (i << 16)) << i;
    HandleDelete(&table_, handle);
  }
  EXPECT_EQ(HandleCreate(&table_, -1), kHandleTypeGraphic);
}

// After slots 0 to 4 are deleted, the lowest index is 5, and a new handle takes slot 4, one below
// it. After 5 and 6 go, the next handle takes slot 3.
TEST_F(HandleTest, SlotChoice) {
  Init(8);
  std::vector<int> h = Fill(8);
  for (int i = 0; i < 5; ++i) HandleDelete(&table_, h[i]);
  EXPECT_EQ(table_.lowestIndex, 5);
  EXPECT_EQ(table_.highestIndex, 7);
  EXPECT_EQ(HandleCreate(&table_, -1) & kHandleIndexMask, 4);  // just below the lowest
  HandleDelete(&table_, h[5]);
  HandleDelete(&table_, h[6]);
  HandleCreate(&table_, -1);  // below the lowest again: slot 3
  EXPECT_EQ(table_.lowestIndex, 3);

  // With the lowest index at 1, the slots are scanned from 0.
  HandleTableTerm(&table_);
  Init(8);
  h = Fill(8);
  HandleDelete(&table_, h[0]);
  HandleDelete(&table_, h[4]);
  EXPECT_EQ(table_.lowestIndex, 1);
  EXPECT_EQ(HandleCreate(&table_, -1) & kHandleIndexMask, 0);
  // The lowest index is now 0, so there is no slot below it, and the scan stops at the first free
  // slot, 4.
  EXPECT_EQ(HandleCreate(&table_, -1) & kHandleIndexMask, 4);  // the scan finds the hole

  // A requested handle comes back with its own slot and check number.
  HandleDelete(&table_, h[2]);
  // Passing a deleted handle asks for that exact value back, with its slot and its check number.
  EXPECT_EQ(HandleCreate(&table_, h[2]), h[2]);
  EXPECT_NE(HandleRecord<TestRecord>(&table_, h[2]), nullptr);
}

TEST_F(HandleTest, InvalidHandlesAreRejected) {
  Init(8);
  ASSERT_EQ(HandleTableInit(&other_, kHandleTypeSound, sizeof(TestRecord), 8, nullptr, nullptr,
                            "サウンド"),
            0);
  const int foreign = HandleCreate(&other_, -1);
  std::vector<int> h = Fill(3);
  const int stale = h[2];
  HandleDelete(&table_, stale);
  const int reused = HandleCreate(&table_, -1);  // same slot, new check number
  ASSERT_EQ(reused & kHandleIndexMask, stale & kHandleIndexMask);
  const int empty = h[1];
  HandleDelete(&table_, empty);

  // In order: negative, high bit set, another table's type, index equal to the capacity, index far
  // past it, old check number on a reused slot, an empty slot, and a check number one too high.
  // All five operations must refuse each one.
  const int invalid[] = {
      -1,
      static_cast<int>(0x84000000u),
      foreign,
      kHandleTypeGraphic | 8,
      kHandleTypeGraphic | 0xFFFF,
      stale,
      empty,
      h[0] + (1 << 16),
  };
  for (int handle : invalid) {
    EXPECT_EQ(HandleCheck(&table_, handle), nullptr) << std::hex << handle;
    EXPECT_EQ(HandleCheckManaged(&table_, handle), nullptr) << std::hex << handle;
    EXPECT_EQ(HandleDelete(&table_, handle), -1) << std::hex << handle;
    EXPECT_EQ(HandleResize(&table_, handle, 200), -1) << std::hex << handle;
    EXPECT_EQ(HandleAsyncBegin(&table_, handle, 1), -1) << std::hex << handle;
  }
  EXPECT_NE(HandleCheck(&table_, h[0]), nullptr);
  EXPECT_NE(HandleCheck(&table_, reused), nullptr);
  EXPECT_EQ(HandleCheck(&other_, h[0]), nullptr);
  // A zero-filled table counts as not initialised, and every call on it fails.
  HandleTable never{};
  EXPECT_EQ(HandleCheck(&never, h[0]), nullptr);
  EXPECT_EQ(HandleCreate(&never, -1), -1);
  EXPECT_EQ(HandleDelete(&never, h[0]), -1);
  EXPECT_EQ(HandleTableTerm(&never), -1);

  // A handle with a load in flight is refused by data operations only.
  ASSERT_EQ(HandleAsyncBegin(&table_, h[0], 7), 0);
  EXPECT_EQ(HandleCheck(&table_, h[0]), nullptr);
  EXPECT_NE(HandleCheckManaged(&table_, h[0]), nullptr);
  EXPECT_EQ(HandleCheckManaged(&table_, h[0])->asyncRequest, 7);
  ASSERT_EQ(HandleAsyncEnd(&table_, h[0]), 0);
  EXPECT_NE(HandleCheck(&table_, h[0]), nullptr);
}

// Deleting the highest slot moves highestIndex down to the next occupied slot. Deleting the lowest
// moves lowestIndex up. When the count reaches zero, both go back to 0.
TEST_F(HandleTest, IndexBookkeepingOnDelete) {
  Init(16);
  std::vector<int> h = Fill(8);
  HandleDelete(&table_, h[5]);
  HandleDelete(&table_, h[6]);
  HandleDelete(&table_, h[7]);  // the highest: falls past 6 and 5 to 4
  EXPECT_EQ(table_.highestIndex, 4);
  HandleDelete(&table_, h[1]);
  HandleDelete(&table_, h[0]);  // the lowest: rises past 1 to 2
  EXPECT_EQ(table_.lowestIndex, 2);
  EXPECT_EQ(table_.count, 3);
  for (int i = 2; i <= 4; ++i) HandleDelete(&table_, h[i]);
  EXPECT_EQ(table_.count, 0);
  EXPECT_EQ(table_.lowestIndex, 0);
  EXPECT_EQ(table_.highestIndex, 0);
  EXPECT_TRUE(ListOrder().empty());
}

// The font type allows 40 handles. The 41st returns -1 and logs exactly one line that names the
// limit.
TEST_F(HandleTest, FullFontTableRefusesThe41stHandle) {
  ASSERT_EQ(HandleTableInitType(&table_, kHandleTypeFont, sizeof(TestRecord), nullptr, nullptr), 0);
  for (int i = 0; i < 40; ++i) ASSERT_GE(HandleCreate(&table_, -1), 0) << i;
  EXPECT_EQ(HandleCreate(&table_, -1), -1);
  std::vector<std::string> lines = lmtest::CapturedLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "フォントハンドルの数が限界数( 40 )に達していて新たなハンドルを作成できません");
}

int gInitCalls = 0;
int gDeleteCalls = 0;
// A delete callback that returns 1 keeps the record, so records with odd values survive a delete.
// Every call is counted.
int KeepOddValues(HandleHeader* record) {
  ++gDeleteCalls;
  return reinterpret_cast<TestRecord*>(record)->value % 2 == 1 ? 1 : 0;
}
// The DeleteAll filter: returning 0 selects the record for deletion, so only values above 2 are
// offered to the delete callback.
int SelectAboveTwo(HandleHeader* record) {
  return reinterpret_cast<TestRecord*>(record)->value > 2 ? 0 : 1;
}

TEST_F(HandleTest, CallbacksFilterAndTerm) {
  gInitCalls = gDeleteCalls = 0;
  ASSERT_EQ(HandleTableInit(
                &table_, kHandleTypeSound, sizeof(TestRecord), 16,
                [](HandleHeader*) { ++gInitCalls; }, KeepOddValues, "サウンド"),
            0);
  std::vector<int> h;
  for (int i = 0; i < 6; ++i) {
    h.push_back(HandleCreate(&table_, -1));
    HandleRecord<TestRecord>(&table_, h.back())->value = i;
  }
  EXPECT_EQ(gInitCalls, 6);
  EXPECT_EQ(HandleDelete(&table_, h[1]), 0);  // kept by its callback
  EXPECT_NE(HandleCheck(&table_, h[1]), nullptr);

  EXPECT_EQ(HandleDeleteAll(&table_, SelectAboveTwo), 0);  // 3, 4, 5: 3 and 5 are kept
  // Four calls: one for h[1] above and three for values 3, 4 and 5. Only h[4] goes, so 6 − 1
  // leaves 5.
  EXPECT_EQ(gDeleteCalls, 4);
  EXPECT_EQ(table_.count, 5);
  EXPECT_EQ(HandleCheck(&table_, h[4]), nullptr);
  for (int keep : {0, 1, 2, 3, 5}) EXPECT_NE(HandleCheck(&table_, h[keep]), nullptr);

  // With every odd value set to 0, KeepOddValues keeps none of the records when Term deletes them,
  // so the leak check in TearDown can pass.
  for (int i : {1, 3, 5}) HandleRecord<TestRecord>(&table_, h[i])->value = 0;
  EXPECT_EQ(HandleTableTerm(&table_), 0);
  EXPECT_EQ(table_.initialised, 0);
  EXPECT_EQ(table_.slots, nullptr);
}

TEST_F(HandleTest, ResizeMovesTheRecordAndRepairsTheList) {
  Init(8);
  std::vector<int> h = Fill(3);
  TestRecord* record = HandleRecord<TestRecord>(&table_, h[1]);
  record->value = 77;
  std::vector<void*> hold;  // make moving likely
  for (int i = 0; i < 8; ++i) hold.push_back(TrackedAlloc(64, "", 0));
  // The record may move: the test checks that its value is kept, the new bytes are zero, the
  // header's size is updated, the list node points at the new address and the list order is
  // unchanged.
  ASSERT_EQ(HandleResize(&table_, h[1], 100000), 0);
  TestRecord* moved = HandleRecord<TestRecord>(&table_, h[1]);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->value, 77);
  EXPECT_EQ(moved->header.recordSize, 100000);
  const unsigned char* bytes = reinterpret_cast<unsigned char*>(moved);
  for (size_t i = sizeof(TestRecord); i < 100000; ++i) ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(moved->header.node.data, moved);
  EXPECT_EQ(ListOrder(), (std::vector<int>{h[2], h[1], h[0]}));
  EXPECT_EQ(HandleResize(&table_, h[1], 100000), 0);  // same size: nothing to do
  EXPECT_EQ(HandleResize(&table_, h[1], 4), -1);      // smaller than the header
  for (void* p : hold) TrackedFree(p);
}

std::atomic<int> gDropResult{0};
std::atomic<int> gPumps{0};
// The drop result stands for the load's state: 0 means it was queued and dropped, -2 means it is
// running, and -1 means there is no such request.
int FakeDrop(int) { return gDropResult.load(); }
void CountPump() { ++gPumps; }

TEST_F(HandleTest, DeleteDropsAQueuedLoadAndWaitsForARunningOne) {
  Init(8);
  HandleAsyncDropRequest = FakeDrop;
  HandleAsyncPump = CountPump;
  std::vector<int> h = Fill(3);

  gDropResult = 0;  // queued: dropped, the handle goes at once
  HandleAsyncBegin(&table_, h[0], 1);
  EXPECT_EQ(HandleDelete(&table_, h[0]), 0);
  EXPECT_EQ(HandleCheckManaged(&table_, h[0]), nullptr);

  gDropResult = -2;  // running: delete waits until the load has ended
  gPumps = 0;
  HandleAsyncBegin(&table_, h[1], 2);
  std::atomic<bool> ended{false};
  std::thread loader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ended = true;
    HandleAsyncEnd(&table_, h[1]);
  });
  // The delete must not return before the loader thread sets ended and ends the load. Meanwhile it
  // calls the pump hook, as gPumps shows.
  EXPECT_EQ(HandleDelete(&table_, h[1]), 0);
  EXPECT_TRUE(ended.load());
  EXPECT_GT(gPumps.load(), 0);
  loader.join();
  EXPECT_EQ(HandleCheckManaged(&table_, h[1]), nullptr);

  // A failed load deletes its handle itself while the delete waits.
  HandleAsyncBegin(&table_, h[2], 3);
  // The drop result is still -2, so the main thread's delete waits. The loader ends the load and
  // deletes the handle first, yet the waiting delete still returns 0.
  std::thread failing([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    HandleAsyncEnd(&table_, h[2]);
    HandleDelete(&table_, h[2]);
  });
  EXPECT_EQ(HandleDelete(&table_, h[2]), 0);
  failing.join();
  EXPECT_EQ(table_.count, 0);
}

TEST_F(HandleTest, DeleteAllClearsLoadsThatCanBeDropped) {
  Init(8);
  HandleAsyncDropRequest = FakeDrop;
  // With nothing to drop, DeleteAll treats each load as gone and deletes all four handles.
  gDropResult = -1;  // no such request any more
  std::vector<int> h = Fill(4);
  for (int handle : h) HandleAsyncBegin(&table_, handle, 0);
  EXPECT_EQ(HandleDeleteAll(&table_, nullptr), 0);
  EXPECT_EQ(table_.count, 0);
}

// Four threads each hold at most 40 handles, 160 in all, so capacity 256 never runs out. A record
// whose value is not its own thread's number would mean two threads were given the same slot.
TEST_F(HandleTest, ThreadsCreatingAndDeletingAtOnce) {
  Init(256);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::vector<int> mine;
      for (int i = 0; i < 5000; ++i) {
        // Creates on two steps of every three, offset by thread number, so the threads create and
        // delete at different moments.
        if (mine.size() < 40 && (i + t) % 3 != 0) {
          const int handle = HandleCreate(&table_, -1);
          TestRecord* record = HandleRecord<TestRecord>(&table_, handle);
          if (record == nullptr) {
            ++failures;
            continue;
          }
          record->value = t;
          mine.push_back(handle);
        } else if (!mine.empty()) {
          TestRecord* record = HandleRecord<TestRecord>(&table_, mine.back());
          if (record == nullptr || record->value != t) ++failures;
          if (HandleDelete(&table_, mine.back()) != 0) ++failures;
          mine.pop_back();
        }
      }
      for (int handle : mine) HandleDelete(&table_, handle);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(table_.count, 0);
  EXPECT_TRUE(ListOrder().empty());
}

// The list primitives on their own: the sentinels start with handle -1 and no data, each add goes
// straight after the head so the newest comes first, and remove relinks the neighbours.
TEST_F(HandleTest, ListNodesOnTheirOwn) {
  HandleListNode head, tail, a, b;
  HandleListInit(&head, &tail);
  EXPECT_EQ(head.handle, -1);
  EXPECT_EQ(tail.data, nullptr);
  HandleListAdd(&head, &a, 1, &a);
  HandleListAdd(&head, &b, 2, &b);
  EXPECT_EQ(head.next, &b);
  EXPECT_EQ(b.next, &a);
  EXPECT_EQ(a.next, &tail);
  HandleListRemove(&b);
  EXPECT_EQ(head.next, &a);
  EXPECT_EQ(a.prev, &head);
}

}  // namespace
