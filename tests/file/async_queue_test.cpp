// The request table without workers: slot choice, removal, the end marker and the overflow rule.
#include <string>
#include <vector>

#include "tests/file/async_fixture.h"

using namespace LmLib;

namespace {

void NeverRun(AsyncRequest*) { ADD_FAILURE() << "no worker should run this"; }

class AsyncQueue : public asynctest::LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    // Initialised but not started: requests stay queued.
    ASSERT_EQ(0, AsyncLoaderInit(PlatformCurrentThreadId()));
  }
  AsyncRequest* Queue() {
    AsyncRequest* request = AsyncRequestAlloc(0);
    request->callback = NeverRun;
    EXPECT_EQ(0, AsyncRequestAdd(request));
    return request;
  }
};

std::vector<std::string> FatalTexts;
void RecordFatal(const char* text) { FatalTexts.push_back(text); }

TEST_F(AsyncQueue, SlotsFillUpwardAndRemovalLowersTheEnd) {
  AsyncRequest* a = Queue();
  AsyncRequest* b = Queue();
  AsyncRequest* c = Queue();
  EXPECT_EQ(0, a->index);
  EXPECT_EQ(1, b->index);
  EXPECT_EQ(2, c->index);
  EXPECT_EQ(3, PendingLoadCount());
  EXPECT_EQ(0, AsyncRequestRemove(1, 1));
  EXPECT_EQ(-1, AsyncRequestRemove(1, 1));
  EXPECT_EQ(3, AsyncLoader.requestEnd);
  EXPECT_EQ(0, AsyncRequestRemove(2, 1));  // the last used slot: the end skips the hole at 1
  EXPECT_EQ(1, AsyncLoader.requestEnd);
  EXPECT_EQ(1, Queue()->index);
  EXPECT_EQ(0, AsyncRequestRemove(0, 1));
  EXPECT_EQ(2, AsyncLoader.requestEnd);
  EXPECT_EQ(0, AsyncRequestRemove(1, 1));
  EXPECT_EQ(0, AsyncLoader.requestEnd);
  EXPECT_EQ(0, PendingLoadCount());
  EXPECT_EQ(-1, AsyncRequestRemove(-1, 1));
  EXPECT_EQ(-1, AsyncRequestRemove(kAsyncRequestSlots, 1));
}

TEST_F(AsyncQueue, RequestWithoutCallbackIsRefused) {
  AsyncRequest* request = AsyncRequestAlloc(0);
  EXPECT_EQ(-1, AsyncRequestAdd(request));
  EXPECT_EQ(-1, AsyncRequestAddHeld(request));
  EXPECT_EQ(0, PendingLoadCount());
  AsyncRequestFree(request);
}

TEST_F(AsyncQueue, RunningRequestIsKeptWhenOnlyIfNotRunning) {
  AsyncRequest* request = Queue();
  request->running = 1;  // as a worker marks it when it takes it
  EXPECT_EQ(-2, AsyncRequestRemove(request->index, 1));
  EXPECT_EQ(1, PendingLoadCount());
  EXPECT_EQ(0, AsyncRequestRemove(request->index, 0));
  EXPECT_EQ(0, PendingLoadCount());
}

TEST_F(AsyncQueue, HeldRequestCanBeDroppedOrReleasedOnce) {
  AsyncRequest* held = AsyncRequestAlloc(0);
  held->callback = NeverRun;
  const int index = AsyncRequestAddHeld(held);
  ASSERT_EQ(0, index);
  EXPECT_EQ(-1, held->running);
  EXPECT_EQ(nullptr, AsyncTakeOldest());  // workers do not see it
  EXPECT_EQ(0, AsyncRequestRelease(index));
  EXPECT_EQ(-1, AsyncRequestRelease(index));
  EXPECT_EQ(held, AsyncTakeOldest());
  AsyncRequest* other = AsyncRequestAlloc(0);
  other->callback = NeverRun;
  const int second = AsyncRequestAddHeld(other);
  EXPECT_EQ(0, AsyncRequestRemove(second, 1));
  EXPECT_EQ(-1, AsyncRequestRelease(second));
}

TEST_F(AsyncQueue, OldestFirstAndTheHigherSlotWithinOneMillisecond) {
  AsyncRequest* a = Queue();
  AsyncRequest* b = Queue();
  AsyncRequest* c = Queue();
  a->time = 100;
  b->time = 90;
  c->time = 90;
  EXPECT_EQ(c, AsyncTakeOldest());
  c->running = 1;
  EXPECT_EQ(b, AsyncTakeOldest());
  b->running = 1;
  EXPECT_EQ(a, AsyncTakeOldest());
  // The clock wraps: a request queued just before the wrap is older than one just after.
  a->time = 0xFFFFFFF0u;
  b->running = 0;
  b->time = 5;
  EXPECT_EQ(a, AsyncTakeOldest());
}

TEST_F(AsyncQueue, FullTableEndsTheProgramAndReusesFreedSlots) {
  FatalTexts.clear();
  AsyncFatalHook = RecordFatal;
  for (int i = 0; i < kAsyncRequestSlots; ++i) {
    AsyncRequest* request = AsyncRequestAlloc(0);
    ASSERT_NE(nullptr, request);
    request->callback = NeverRun;
    ASSERT_EQ(0, AsyncRequestAdd(request));
  }
  EXPECT_TRUE(FatalTexts.empty());
  AsyncRequest* extra = AsyncRequestAlloc(0);
  extra->callback = NeverRun;
  EXPECT_EQ(-1, AsyncRequestAdd(extra));
  ASSERT_EQ(1u, FatalTexts.size());
  EXPECT_EQ("非同期読み込みデータの数が許容量を越えました終了します", FatalTexts[0]);
  EXPECT_EQ(kAsyncRequestSlots, PendingLoadCount());
  // With the end at the last slot a new request takes the first free slot.
  EXPECT_EQ(0, AsyncRequestRemove(5, 1));
  EXPECT_EQ(0, AsyncRequestAdd(extra));
  EXPECT_EQ(5, extra->index);
  // Ending frees everything still queued (checked by the fixture).
}

}  // namespace
