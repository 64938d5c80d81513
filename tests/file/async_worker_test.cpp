// The worker pool: results match synchronous runs, requests are served oldest first, the awake
// limit holds, and stopping with requests queued leaves nothing behind.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/file/async_fixture.h"

using namespace LmLib;
using asynctest::Gate;
using asynctest::MakeRequest;
using asynctest::UnpackContext;

namespace {

// A small deterministic piece of work: a checksum over a text derived from the value.
uint32_t Work(int value) {
  uint32_t hash = 2166136261u;
  for (int i = 0; i < 200 + value % 50; ++i) {
    hash = (hash ^ static_cast<uint32_t>(value * 31 + i)) * 16777619u;
  }
  return hash;
}

struct Results {
  std::mutex mutex;
  std::vector<uint32_t> values;
  std::vector<int> order;
  std::vector<uint32_t> threads;
  std::atomic<int> done{0};
};

void RecordWork(AsyncRequest* request) {
  int offset = 0;
  Results* results = UnpackContext<Results>(request, &offset);
  const int value = UnpackInt(request, &offset);
  const uint32_t hash = Work(value);
  {
    std::lock_guard<std::mutex> hold(results->mutex);
    results->values[value] = hash;
    results->order.push_back(value);
    results->threads.push_back(PlatformCurrentThreadId());
  }
  results->done.fetch_add(1);
}

void WaitAtGate(AsyncRequest* request) {
  int offset = 0;
  Gate* gates = UnpackContext<Gate>(request, &offset);
  gates[0].Open();      // started
  gates[1].WaitOpen();  // let go
}

using AsyncWorkers = asynctest::LoaderTest;

TEST_F(AsyncWorkers, AllowedAwakeFollowsTheProcessorCount) {
  const int cases[][2] = {{1, 1}, {0, 1}, {2, 1}, {8, 7}};
  for (const auto& pair : cases) {
    ASSERT_EQ(0, AsyncLoaderInit(PlatformCurrentThreadId()));
    ASSERT_EQ(0, AsyncLoaderStart(pair[0]));
    EXPECT_EQ(pair[1], AsyncLoader.allowedAwake) << pair[0] << " processors";
    EXPECT_EQ(0, AsyncLoader.awake);
    EXPECT_EQ(0, AsyncLoaderStart(pair[0]));  // already started
    EXPECT_EQ(-1, AsyncLoaderInit(PlatformCurrentThreadId()));
    EXPECT_EQ(0, AsyncLoaderEnd());
    EXPECT_EQ(-1, AsyncLoaderEnd());
  }
}

TEST_F(AsyncWorkers, ManyRequestsGiveTheSynchronousResults) {
  StartLoader(4);
  const int count = 600;
  Results results;
  results.values.assign(count, 0);
  for (int i = 0; i < count; ++i) {
    AsyncRequest* request = MakeRequest(RecordWork, &results, i);
    ASSERT_NE(nullptr, request);
    ASSERT_EQ(0, AsyncRequestAdd(request));
  }
  WaitForPendingLoads();
  EXPECT_EQ(0, PendingLoadCount());
  ASSERT_EQ(count, results.done.load());
  for (int i = 0; i < count; ++i) EXPECT_EQ(Work(i), results.values[i]) << i;
}

TEST_F(AsyncWorkers, OneWorkerServesOldestFirst) {
  StartLoader(1);
  Gate gates[2];
  ASSERT_EQ(0, AsyncRequestAdd(MakeRequest(WaitAtGate, gates, 0)));
  // A request queued while every worker sleeps wakes one at once, without a main-thread pass.
  ASSERT_TRUE(gates[0].WaitOpen());
  Results results;
  const int count = 12;
  results.values.assign(count, 0);
  for (int i = 0; i < count; ++i) {
    // A later clock value for each: oldest first is then the queueing order.
    for (const uint32_t now = AsyncNow(); AsyncNow() == now;) PlatformSleep(1);
    ASSERT_EQ(0, AsyncRequestAdd(MakeRequest(RecordWork, &results, i)));
  }
  EXPECT_EQ(count + 1, PendingLoadCount());
  gates[1].Open();
  WaitForPendingLoads();
  ASSERT_EQ(count, results.done.load());
  std::vector<int> expected(count);
  for (int i = 0; i < count; ++i) expected[i] = i;
  EXPECT_EQ(expected, results.order);
  // One processor: one worker at a time, and the one that was awake kept going.
  EXPECT_EQ(count, std::count(results.threads.begin(), results.threads.end(), results.threads[0]));
}

TEST_F(AsyncWorkers, NoMoreThanTheAllowedWorkersRunAtOnce) {
  StartLoader(3);  // two awake
  Gate first[2], second[2], third[2];
  ASSERT_EQ(0, AsyncRequestAdd(MakeRequest(WaitAtGate, first, 0)));
  ASSERT_EQ(0, AsyncRequestAdd(MakeRequest(WaitAtGate, second, 0)));
  ASSERT_TRUE(first[0].WaitOpen());
  ASSERT_TRUE(second[0].WaitOpen());
  ASSERT_EQ(0, AsyncRequestAdd(MakeRequest(WaitAtGate, third, 0)));
  for (int i = 0; i < 5; ++i) RunMainThreadCalls();
  EXPECT_FALSE(third[0].WaitOpen(100)) << "a third worker woke";
  first[1].Open();
  ASSERT_TRUE(third[0].WaitOpen());
  second[1].Open();
  third[1].Open();
  WaitForPendingLoads();
  EXPECT_EQ(0, PendingLoadCount());
}

TEST_F(AsyncWorkers, StopWithRequestsQueuedEndsCleanly) {
  StartLoader(2);
  Gate gates[2];
  ASSERT_EQ(0, AsyncRequestAdd(MakeRequest(WaitAtGate, gates, 0)));
  ASSERT_TRUE(gates[0].WaitOpen());
  Results results;
  const int count = 200;
  results.values.assign(count, 0);
  for (int i = 0; i < count; ++i) {
    ASSERT_EQ(0, AsyncRequestAdd(MakeRequest(RecordWork, &results, i)));
  }
  // Let the running request finish a moment after the stop began.
  std::thread opener([&] {
    PlatformSleep(30);
    gates[1].Open();
  });
  AsyncLoaderStop();
  opener.join();
  EXPECT_EQ(0, PendingLoadCount());
  EXPECT_LT(results.done.load(), count);  // the stop does not drain the queue
  for (const AsyncWorker& worker : AsyncLoader.workers) EXPECT_EQ(nullptr, worker.thread);
  // A stopped loader can start again.
  ASSERT_EQ(0, AsyncLoaderStart(2));
  const int before = results.done.load();
  ASSERT_EQ(0, AsyncRequestAdd(MakeRequest(RecordWork, &results, 0)));
  WaitForPendingLoads();
  EXPECT_EQ(before + 1, results.done.load());
  // End while requests sit queued (the fixture counts the blocks afterwards).
  Gate held[2];
  ASSERT_EQ(0, AsyncRequestAdd(MakeRequest(WaitAtGate, held, 0)));
  ASSERT_TRUE(held[0].WaitOpen());
  for (int i = 0; i < 50; ++i) AsyncRequestAdd(MakeRequest(RecordWork, &results, i));
  held[1].Open();
  EXPECT_EQ(0, AsyncLoaderEnd());
  EXPECT_EQ(0, PendingLoadCount());
}

TEST_F(AsyncWorkers, StopFromAnotherThreadDoesNotWaitForTheWorkers) {
  StartLoader(2);
  Gate gates[2];
  ASSERT_EQ(0, AsyncRequestAdd(MakeRequest(WaitAtGate, gates, 0)));
  ASSERT_TRUE(gates[0].WaitOpen());
  int ended = 0;
  std::thread other([&] {
    AsyncLoaderStop();  // returns although a request is still running
    ended = AsyncLoaderEnd();
  });
  other.join();
  EXPECT_EQ(-1, ended);
  EXPECT_EQ(1, AsyncLoader.initialised);
  gates[1].Open();
  EXPECT_EQ(0, AsyncLoaderEnd());  // the main thread collects the workers
}

}  // namespace
