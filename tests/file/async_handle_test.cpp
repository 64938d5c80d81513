// Loads queued for handles: the handle is refused by data operations until its load ends,
// deleting it drops a load that has not started and waits for one that runs.
#include <atomic>
#include <vector>

#include "core/handle.h"
#include "core/handle_type.h"
#include "tests/file/async_fixture.h"

using namespace LmLib;
using asynctest::Gate;
using asynctest::MakeRequest;
using asynctest::PumpUntil;

namespace {

// HandleTableInitType is given sizeof(TestRecord), and the pointers HandleCheckManaged and
// HandleRecord return are used as this struct, so the header has to lead.
struct TestRecord {
  HandleHeader header;
  int value;
  uint32_t result;
};

// One table for every test. SetUp initialises it and TearDown terminates it, so a test that ends
// it itself must set it up again before returning.
HandleTable Table;

// Work the test can redo on the main thread to check a load. The loop runs 100 + value % 37
// rounds: value 0 gives 100, value 40 gives 103, and value -3 gives 97.
uint32_t Work(int value) {
  uint32_t hash = 2166136261u;
  for (int i = 0; i < 100 + value % 37; ++i)
    hash = (hash ^ static_cast<uint32_t>(value + i)) * 16777619u;
  return hash;
}

// One context is shared by every load a test queues, so the counters add up over all of them.
struct LoadContext {
  Gate started;
  Gate release;  // waited on when wait is set
  bool wait = false;
  // When set, each load flips its result through a main-thread call and flips it back only if that
  // call returned 7, so the result equals Work(value) only if both steps ran.
  bool callMain = false;
  std::atomic<int> ran{0};
  std::atomic<int> finished{0};
  std::atomic<int> refusedWhileLoading{0};
};

// The MainThreadCall comes first because TouchOnMain casts the call pointer straight back to
// TouchCall.
struct TouchCall {
  MainThreadCall call;
  TestRecord* record;
};

int TouchOnMain(MainThreadCall* call) {
  reinterpret_cast<TouchCall*>(call)->record->result ^= 1u;
  return 7;
}

// The shape of every asynchronous load: read the parameters, do the work on the record (the
// not-ready mark is ignored on the worker), end the load, delete the handle on failure.
void LoadCallback(AsyncRequest* request) {
  int offset = 0;
  // The unpack order must match QueueLoad's packing: context, then value, then handle.
  LoadContext* context = asynctest::UnpackContext<LoadContext>(request, &offset);
  const int value = UnpackInt(request, &offset);
  const int handle = UnpackInt(request, &offset);
  context->ran.fetch_add(1);
  context->started.Open();
  // During its own load the handle should be refused, and each refusal is counted for the tests to
  // compare.
  if (HandleCheck(&Table, handle) == nullptr) context->refusedWhileLoading.fetch_add(1);
  if (context->wait) context->release.WaitOpen();
  // HandleCheckManaged still returns the record while the load runs. If it returns null, the work
  // is skipped but the load still ends.
  auto* record = reinterpret_cast<TestRecord*>(HandleCheckManaged(&Table, handle));
  if (record != nullptr) {
    record->value = value;
    record->result = Work(value);
    if (context->callMain) {
      TouchCall call{{TouchOnMain, -1, -1}, record};
      if (CallOnMainThread(&call.call) == 7) record->result ^= 1u;
      PlatformSleep(20);
    }
  }
  // This is counted before HandleAsyncEnd, so a HandleDelete that waits for the load's end already
  // sees it.
  context->finished.fetch_add(1);
  HandleAsyncEnd(&Table, handle);
  if (value < 0) HandleDelete(&Table, handle);  // a failed load takes its handle with it
}

// Returns the new handle, or -1. When AsyncLoadQueue refuses the request, the handle is deleted
// here.
int QueueLoad(LoadContext* context, int value) {
  const int handle = HandleCreate(&Table, -1);
  if (handle < 0) return -1;
  int size = 0;
  // The same sequence runs twice, first with a null request to measure and then to fill, so both
  // runs must pack the same items.
  PackBlock(nullptr, &size, &context, sizeof context);
  PackInt(nullptr, &size, value);
  PackInt(nullptr, &size, handle);
  AsyncRequest* request = AsyncRequestAlloc(size);
  if (request == nullptr) return -1;
  request->callback = LoadCallback;
  int offset = 0;
  PackBlock(request, &offset, &context, sizeof context);
  PackInt(request, &offset, value);
  PackInt(request, &offset, handle);
  if (AsyncLoadQueue(request, &Table, handle) != 0) {
    HandleDelete(&Table, handle);
    return -1;
  }
  return handle;
}

void Blocker(AsyncRequest* request) {
  int offset = 0;
  // gates[0] tells the test that the worker has started, and gates[1] holds the worker until the
  // test opens it.
  Gate* gates = asynctest::UnpackContext<Gate>(request, &offset);
  gates[0].Open();
  gates[1].WaitOpen();
}

class AsyncHandles : public asynctest::LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    ASSERT_EQ(
        0, HandleTableInitType(&Table, kHandleTypeGraphic, sizeof(TestRecord), nullptr, nullptr));
  }
  void TearDown() override {
    HandleTableTerm(&Table);
    LoaderTest::TearDown();
  }
  // Occupies the only awake worker until gates[1] opens.
  void Block(Gate* gates) {
    // Returns only once the blocker is running, so loads queued after it stay waiting.
    ASSERT_EQ(0, AsyncRequestAdd(MakeRequest(Blocker, gates, 0)));
    ASSERT_TRUE(gates[0].WaitOpen());
  }
};

TEST_F(AsyncHandles, LoadsGiveTheSynchronousResults) {
  StartLoader(3);
  LoadContext context;
  context.callMain = true;
  std::vector<int> handles;
  for (int i = 0; i < 150; ++i) {
    handles.push_back(QueueLoad(&context, i));
    ASSERT_GE(handles.back(), 0);
  }
  WaitForPendingLoads();
  // Every one of the 150 loads found its handle refused while it ran.
  EXPECT_EQ(150, context.refusedWhileLoading.load());
  for (int i = 0; i < 150; ++i) {
    auto* record = HandleRecord<TestRecord>(&Table, handles[i]);
    ASSERT_NE(nullptr, record) << i;
    EXPECT_EQ(i, record->value);
    EXPECT_EQ(Work(i), record->result);  // the main-thread touch and its undo both happened
  }
}

TEST_F(AsyncHandles, DataOperationsAreRefusedWhileLoading) {
  StartLoader(1);
  LoadContext context;
  context.wait = true;
  const int handle = QueueLoad(&context, 5);
  ASSERT_GE(handle, 0);
  // The worker is now held at release, so the handle is mid-load for the checks below.
  ASSERT_TRUE(context.started.WaitOpen());
  EXPECT_EQ(nullptr, HandleCheck(&Table, handle));
  EXPECT_NE(nullptr, HandleCheckManaged(&Table, handle));
  context.release.Open();
  WaitForPendingLoads();
  EXPECT_NE(nullptr, HandleCheck(&Table, handle));
  EXPECT_EQ(1, context.refusedWhileLoading.load());
}

TEST_F(AsyncHandles, DeletingBeforeTheLoadStartsDropsIt) {
  StartLoader(1);
  Gate gates[2];
  Block(gates);
  LoadContext context;
  const int handle = QueueLoad(&context, 9);
  ASSERT_GE(handle, 0);
  // Two pending: the blocker and this load.
  EXPECT_EQ(2, PendingLoadCount());
  EXPECT_EQ(0, HandleDelete(&Table, handle));
  // The delete took the queued load out of the count, and its callback never runs.
  EXPECT_EQ(1, PendingLoadCount());
  EXPECT_EQ(nullptr, HandleCheckManaged(&Table, handle));
  gates[1].Open();
  WaitForPendingLoads();
  EXPECT_EQ(0, context.ran.load());
}

TEST_F(AsyncHandles, DeletingDuringTheLoadWaitsForIt) {
  StartLoader(2);
  for (int value : {3, -3}) {  // a load that succeeds, and one that fails and deletes its handle
    LoadContext context;
    context.callMain = true;  // the load needs the main thread while deletion waits
    const int handle = QueueLoad(&context, value);
    ASSERT_GE(handle, 0);
    ASSERT_TRUE(context.started.WaitOpen());
    EXPECT_EQ(0, HandleDelete(&Table, handle)) << value;
    // The delete returned only after the load had finished.
    EXPECT_EQ(1, context.finished.load()) << value;
    EXPECT_EQ(nullptr, HandleCheckManaged(&Table, handle));
    // With value -3 the load also deleted the handle itself, yet the test's delete still returns 0
    // and the table is empty.
    EXPECT_EQ(0, Table.count);
    WaitForPendingLoads();
  }
}

TEST_F(AsyncHandles, EndingTheTableDropsQueuedLoads) {
  StartLoader(1);
  Gate gates[2];
  Block(gates);
  LoadContext context;
  for (int i = 0; i < 20; ++i) ASSERT_GE(QueueLoad(&context, i), 0);
  // 21 is the 20 loads plus the blocker.
  EXPECT_EQ(21, PendingLoadCount());
  EXPECT_EQ(0, HandleTableTerm(&Table));
  EXPECT_EQ(1, PendingLoadCount());
  gates[1].Open();
  WaitForPendingLoads();
  EXPECT_EQ(0, context.ran.load());
  // Set up again so TearDown's HandleTableTerm has a table to end.
  ASSERT_EQ(0,
            HandleTableInitType(&Table, kHandleTypeGraphic, sizeof(TestRecord), nullptr, nullptr));
}

TEST_F(AsyncHandles, QueueingForAStaleHandleFailsAndFreesTheRequest) {
  StartLoader(1);
  const int handle = HandleCreate(&Table, -1);
  ASSERT_EQ(0, HandleDelete(&Table, handle));
  // An empty request is enough because it is never run.
  AsyncRequest* request = AsyncRequestAlloc(0);
  request->callback = LoadCallback;
  EXPECT_EQ(-1, AsyncLoadQueue(request, &Table, handle));
  EXPECT_EQ(0, PendingLoadCount());
}

}  // namespace
