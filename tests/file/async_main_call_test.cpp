// The main-thread call queue: a worker's call runs on the main thread inside
// RunMainThreadCalls, and the worker goes on with the call's result.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/file/async_fixture.h"

using namespace LmLib;
using asynctest::Gate;
using asynctest::MakeRequest;
using asynctest::PumpUntil;
using asynctest::UnpackContext;

namespace {

// SetUp stores the test thread here. It is also the thread StartLoader registers as the main
// thread.
uint32_t MainThreadId;
// Counts RunAdd runs across all tests, so a test compares against a value it read earlier.
std::atomic<int> AddRuns{0};

// The call comes first so RunAdd can cast back. ranOn starts at 0, so a call that never ran fails
// the thread check. pause is a sleep in milliseconds on the main thread.
struct AddCall {
  MainThreadCall call;
  int a, b;
  uint32_t ranOn;
  int pause;
};

int RunAdd(MainThreadCall* call) {
  auto* args = reinterpret_cast<AddCall*>(call);
  args->ranOn = PlatformCurrentThreadId();
  AddRuns.fetch_add(1);
  if (args->pause > 0) PlatformSleep(args->pause);
  return args->a + args->b;
}

struct Shared {
  std::atomic<int> started{0};
  std::atomic<int> finished{0};
  // Counts a request that did not run on a worker, a wrong sum, or a call that ran off the main
  // thread.
  std::atomic<int> wrong{0};
  std::atomic<int> callsRan{0};
  std::atomic<int> result{0};
  int pause = 0;
};

// Makes three calls and checks each result and where it ran.
void CallThreeTimes(AsyncRequest* request) {
  int offset = 0;
  Shared* shared = UnpackContext<Shared>(request, &offset);
  const int value = UnpackInt(request, &offset);
  shared->started.fetch_add(1);
  if (!OnAsyncWorker()) shared->wrong.fetch_add(1);
  for (int i = 0; i < 3; ++i) {
    AddCall args{{RunAdd, -1, -1}, value, i, 0, shared->pause};
    // Blocks the worker until the main thread runs RunAdd during a RunMainThreadCalls pass.
    const int result = CallOnMainThread(&args.call);
    shared->callsRan.fetch_add(1);
    if (result != value + i || args.ranOn != MainThreadId) shared->wrong.fetch_add(1);
  }
  shared->finished.fetch_add(1);
}

void TryToRunCalls(AsyncRequest* request) {
  int offset = 0;
  Shared* shared = UnpackContext<Shared>(request, &offset);
  // Called from a worker, so the expected result is -1 with nothing run.
  shared->result = RunMainThreadCalls();
  shared->finished.fetch_add(1);
}

int PendingCalls() {
  // Read under the loader's lock because workers change callCount.
  PlatformLockEnter(&AsyncLoader.lock);
  const int count = AsyncLoader.callCount;
  PlatformLockLeave(&AsyncLoader.lock);
  return count;
}

class AsyncMainCalls : public asynctest::LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    MainThreadId = PlatformCurrentThreadId();
  }
};

TEST_F(AsyncMainCalls, CallWaitsForTheMainThreadAndReturnsItsResult) {
  StartLoader(2);
  Shared shared;
  ASSERT_EQ(0, AsyncRequestAdd(MakeRequest(CallThreeTimes, &shared, 40)));
  ASSERT_TRUE(PumpUntil([&] { return shared.started.load() == 1; }));
  // Without a main-thread pass the worker stays parked on its first call.
  PlatformSleep(50);
  // No main-thread pass has run yet, so the first call is still pending.
  EXPECT_EQ(0, shared.callsRan.load());
  ASSERT_TRUE(PumpUntil([&] { return shared.finished.load() == 1; }));
  EXPECT_EQ(3, shared.callsRan.load());
  EXPECT_EQ(0, shared.wrong.load());
  EXPECT_EQ(0, OnAsyncWorker());
}

TEST_F(AsyncMainCalls, ManyWorkersCallingAtOnce) {
  StartLoader(4);
  Shared shared;
  const int count = 60;
  for (int i = 0; i < count; ++i)
    ASSERT_EQ(0, AsyncRequestAdd(MakeRequest(CallThreeTimes, &shared, i)));
  ASSERT_TRUE(PumpUntil([&] { return shared.finished.load() == count; }));
  EXPECT_EQ(3 * count, shared.callsRan.load());
  EXPECT_EQ(0, shared.wrong.load());
  WaitForPendingLoads();
  EXPECT_EQ(0, PendingLoadCount());
}

TEST_F(AsyncMainCalls, RunFromAWorkerRunsNothing) {
  StartLoader(2);  // one awake: the second request runs while the first waits for the main thread
  Shared caller, runner;
  ASSERT_EQ(0, AsyncRequestAdd(MakeRequest(CallThreeTimes, &caller, 1)));
  for (const uint32_t now = AsyncNow(); AsyncNow() == now;) PlatformSleep(1);  // caller is older
  ASSERT_EQ(0, AsyncRequestAdd(MakeRequest(TryToRunCalls, &runner, 0)));
  // Wait for the runner without serving the caller.
  for (int i = 0; i < 5000 && runner.finished.load() == 0; ++i) PlatformSleep(1);
  ASSERT_EQ(1, runner.finished.load());
  EXPECT_EQ(-1, runner.result.load());
  // The worker's attempt did not serve the caller's pending call.
  EXPECT_EQ(0, caller.callsRan.load());
  ASSERT_TRUE(PumpUntil([&] { return caller.finished.load() == 1; }));
  EXPECT_EQ(0, caller.wrong.load());
}

TEST_F(AsyncMainCalls, OnePassSpendsAboutTwoMilliseconds) {
  StartLoader(4);  // three awake, each parks on a 20 ms call
  Shared shared;
  shared.pause = 20;
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(0, AsyncRequestAdd(MakeRequest(CallThreeTimes, &shared, i)));
  // Wait until all three workers are parked on their calls.
  for (int i = 0; i < 5000 && PendingCalls() < 3; ++i) PlatformSleep(1);
  ASSERT_EQ(3, PendingCalls());
  const int before = AddRuns.load();
  ASSERT_EQ(0, RunMainThreadCalls());
  EXPECT_EQ(before + 1, AddRuns.load());  // the first call used up the pass
  ASSERT_TRUE(PumpUntil([&] { return shared.finished.load() == 3; }));
  EXPECT_EQ(0, shared.wrong.load());
}

void OneCall(AsyncRequest* request) {
  int offset = 0;
  Shared* shared = UnpackContext<Shared>(request, &offset);
  // 2 + 3, so the test expects 5.
  AddCall args{{RunAdd, -1, -1}, 2, 3, 0, 0};
  shared->result = CallOnMainThread(&args.call);
  shared->finished.fetch_add(1);
}

void WaitAtGate(AsyncRequest* request) {
  int offset = 0;
  Gate* gates = UnpackContext<Gate>(request, &offset);
  gates[0].Open();
  gates[1].WaitOpen();
}

TEST_F(AsyncMainCalls, WorkerWhoseCallRanWaitsForAnAwakePlace) {
  StartLoader(2);  // one awake
  Shared caller;
  ASSERT_EQ(0, AsyncRequestAdd(MakeRequest(OneCall, &caller, 0)));
  for (int i = 0; i < 5000 && PendingCalls() < 1; ++i) PlatformSleep(1);
  ASSERT_EQ(1, PendingCalls());
  Gate gates[2];
  // This request takes the only awake place while the caller is parked.
  ASSERT_EQ(0, AsyncRequestAdd(MakeRequest(WaitAtGate, gates, 0)));
  ASSERT_TRUE(gates[0].WaitOpen());
  // The call runs, but the one awake place is taken: the caller stays parked...
  ASSERT_EQ(0, RunMainThreadCalls());
  // The call has run and left the queue, yet the caller has not gone on.
  EXPECT_EQ(0, PendingCalls());
  PlatformSleep(50);
  EXPECT_EQ(0, caller.finished.load());
  // ...until the busy worker runs out of requests and hands its place over.
  gates[1].Open();
  for (int i = 0; i < 5000 && caller.finished.load() == 0; ++i) PlatformSleep(1);
  EXPECT_EQ(1, caller.finished.load());
  EXPECT_EQ(5, caller.result.load());
}

std::vector<std::string> FatalTexts;
// The fixture restores AsyncFatalHook in TearDown.
void RecordFatal(const char* text) { FatalTexts.push_back(text); }

TEST_F(AsyncMainCalls, CallFromAThreadThatIsNoWorkerIsFatal) {
  StartLoader(2);
  FatalTexts.clear();
  AsyncFatalHook = RecordFatal;
  AddCall args{{RunAdd, -1, -1}, 1, 2, 0, 0};
  // The main thread is not a worker, so the call is refused and the hook gets the text.
  EXPECT_EQ(-1, CallOnMainThread(&args.call));
  std::thread other([&] { EXPECT_EQ(-1, CallOnMainThread(&args.call)); });
  other.join();
  ASSERT_EQ(2u, FatalTexts.size());
  EXPECT_EQ("非同期読み込みスレッド以外からメインスレッドへの処理依頼が行われました",
            FatalTexts[0]);
  EXPECT_EQ(FatalTexts[0], FatalTexts[1]);
  // RunAdd never ran for either refused call.
  EXPECT_EQ(0u, args.ranOn);
  EXPECT_EQ(0, AsyncLoader.callCount);
  // Only the main thread runs calls.
  int result = 0;
  std::thread pump([&] { result = RunMainThreadCalls(); });
  pump.join();
  EXPECT_EQ(-1, result);
}

TEST_F(AsyncMainCalls, StopServesWorkersWaitingForTheMainThread) {
  StartLoader(3);
  Shared shared;
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(0, AsyncRequestAdd(MakeRequest(CallThreeTimes, &shared, i)));
  // With three processors at least two requests start, and each parks on its first call.
  for (int i = 0; i < 5000 && shared.started.load() < 2; ++i) PlatformSleep(1);
  ASSERT_GE(shared.started.load(), 2);
  AsyncLoaderStop();
  // AsyncLoaderStop served the parked calls, so every request that started also finished.
  EXPECT_EQ(shared.started.load(), shared.finished.load());
  EXPECT_EQ(0, shared.wrong.load());
  EXPECT_EQ(0, PendingLoadCount());
}

}  // namespace
