// The library lock: strict arrival order, re-entry by the owner, and the public operations
// serialised against start-up.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/library_lock.h"
#include "base/lifecycle.h"
#include "window/window.h"

namespace {

void WaitForQueueLength(int length) {
  for (int i = 0; i < 5000 && LmLib::LibraryLock.waiting != length; ++i) Sleep(1);
  ASSERT_EQ(LmLib::LibraryLock.waiting, length);
}

TEST(LibraryLock, WaitingThreadsAreServedInArrivalOrder) {
  LmLib::LockLibrary();
  std::vector<int> order;
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([i, &order] {
      LmLib::LockLibrary();
      order.push_back(i);
      Sleep(2);  // give a late thread every chance to overtake
      LmLib::UnlockLibrary();
    });
    WaitForQueueLength(i + 1);
  }
  LmLib::UnlockLibrary();
  for (auto& t : threads) t.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(LmLib::LibraryLock.waiting, 0);
  EXPECT_EQ(LmLib::LibraryLock.owned, 0);
}

TEST(LibraryLock, OwnerReentersAndOthersWaitForTheLastRelease) {
  LmLib::LockLibrary();
  LmLib::LockLibrary();
  EXPECT_EQ(LmLib::LibraryLock.depth, 2);
  std::atomic<bool> entered{false};
  std::thread other([&] {
    LmLib::LockLibrary();
    entered = true;
    LmLib::UnlockLibrary();
  });
  WaitForQueueLength(1);
  LmLib::UnlockLibrary();
  Sleep(50);
  EXPECT_FALSE(entered);  // still held once
  LmLib::UnlockLibrary();
  other.join();
  EXPECT_TRUE(entered);
}

TEST(LibraryLock, WorksAgainAfterTearDown) {
  LmLib::LockLibrary();
  LmLib::UnlockLibrary();
  LmLib::TearDownLibraryLock();
  EXPECT_EQ(LmLib::LibraryLock.ready, 0);
  EXPECT_EQ(LmLib::LibraryLock.queue[0].event, nullptr);
  LmLib::LockLibrary();
  EXPECT_EQ(LmLib::LibraryLock.ready, 1);
  EXPECT_NE(LmLib::LibraryLock.queue[4095].event, nullptr);
  LmLib::UnlockLibrary();
}

// EndLibrary's tear-down while another thread waits in PumpMessages (or was just handed the
// lock) leaves the guard and the events to that thread instead of deleting them under it.
TEST(LibraryLock, TearDownLeavesTheLockToAWaitingThread) {
  ASSERT_EQ(LmLib::InitLibrary(), 0);
  LmLib::LockLibrary();
  std::atomic<int> pumped{0};
  std::thread pumper([&] {
    LmLib::PumpMessages();
    pumped = 1;
  });
  WaitForQueueLength(1);
  EXPECT_EQ(LmLib::EndLibrary(), 0);  // inside the outer hold: the pumper is still waiting
  EXPECT_EQ(LmLib::LibraryLock.ready, 1);
  LmLib::UnlockLibrary();  // hands the lock to the pumper
  pumper.join();
  EXPECT_EQ(pumped, 1);
  EXPECT_EQ(LmLib::LibraryLock.waiting, 0);
  // Nobody waits any more: the lock works and a tear-down now goes through.
  LmLib::LockLibrary();
  LmLib::UnlockLibrary();
  LmLib::TearDownLibraryLock();
  EXPECT_EQ(LmLib::LibraryLock.ready, 0);
}

TEST(LibraryLock, PumpMessagesWaitsWhileAnotherThreadStartsTheLibrary) {
  std::atomic<int> initialisedWhenPumped{-1};
  std::thread pumper([&] {
    while (!LmLib::LibraryStarting) Sleep(0);
    LmLib::PumpMessages();
    initialisedWhenPumped = LmLib::LibraryInitialised;
  });
  ASSERT_EQ(LmLib::InitLibrary(), 0);
  pumper.join();
  EXPECT_EQ(initialisedWhenPumped, 1);
  EXPECT_EQ(LmLib::EndLibrary(), 0);
}

}  // namespace
