// Frame pacing on the simulated device: an event query after each present, and the next present
// waiting for it by sleeping, so that at most one frame is queued.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/draw_graphic.h"
#include "pipe_fixture.h"
#include "tests/support/window_answers.h"

using namespace LmLib;
using namespace lmtest;

namespace {

class PipePacing : public SimGraphicsTest {
 protected:
  void SetUp() override {
    HostPresent = HostPresentRecord{};
    HostPresent.windowActive = 1;
    HostPresent.scaleX = HostPresent.scaleY = 1.0;
    SimGraphicsTest::SetUp();
    ASSERT_EQ(SetDrawTarget(kBackScreen), 0);
    // A display whose blank wait waits (as on Windows), so the flips' only sleeps are the
    // pacing's; the clock-paced flips of a display without one are tested with the device start.
    DeviceState.blankWaitBlocks = 1;
  }
  // The ids of the recorded calls that pacing is about, in order.
  std::vector<DevCallId> Sequence() {
    std::vector<DevCallId> out;
    for (int i = 0; i < SimDevice.callCount; i++) {
      DevCallId id = SimDevice.calls[i].id;
      if (id == kCallSwapChainPresent || id == kCallQueryIssueEnd || id == kCallQueryGetDataFlush ||
          id == kCallSleep || id == kCallCreateEventQuery)
        out.push_back(id);
    }
    return out;
  }
};

TEST_F(PipePacing, NextPresentSleepsUntilThePreviousFrameIsDone) {
  SimDevice.queryBusyPolls = 2;
  ClearCalls();
  ASSERT_EQ(FlipScreen(), 0);
  ASSERT_EQ(FlipScreen(), 0);
  const std::vector<DevCallId> expected = {
      kCallSwapChainPresent,  kCallCreateEventQuery,
      kCallQueryIssueEnd,  // first frame marked
      kCallQueryGetDataFlush, kCallSleep,
      kCallQueryGetDataFlush, kCallSleep,
      kCallQueryGetDataFlush,  // done: the second frame goes out
      kCallSwapChainPresent,  kCallQueryIssueEnd};
  EXPECT_EQ(Sequence(), expected);
}

TEST_F(PipePacing, DeviceWithoutEventQueriesPresentsUnpaced) {
  SimFailCall(kCallCreateEventQuery, -1);
  ClearCalls();
  for (int i = 0; i < 3; i++) ASSERT_EQ(FlipScreen(), 0);
  EXPECT_EQ(SimCountCalls(kCallSwapChainPresent), 3);
  EXPECT_EQ(SimCountCalls(kCallCreateEventQuery), 1);  // asked once, not every frame
  EXPECT_EQ(SimCountCalls(kCallQueryGetDataFlush), 0);
  EXPECT_EQ(SimCountCalls(kCallSleep), 0);
}

TEST_F(PipePacing, QueryThatNeverEndsStopsWaitingAfterASecond) {
  SimDevice.queryBusyPolls = 1 << 30;
  ASSERT_EQ(FlipScreen(), 0);
  int64_t before = SimDevice.now;
  ClearCalls();
  ASSERT_EQ(FlipScreen(), 0);
  EXPECT_EQ(SimCountCalls(kCallSwapChainPresent), 1);
  int64_t waited = SimDevice.now - before;
  EXPECT_GE(waited, 1000000);
  EXPECT_LT(waited, 1100000);
}

TEST_F(PipePacing, FailedQueryDoesNotHoldThePresent) {
  ASSERT_EQ(FlipScreen(), 0);
  SimFailCall(kCallQueryGetDataFlush, -1);
  ClearCalls();
  ASSERT_EQ(FlipScreen(), 0);
  EXPECT_EQ(SimCountCalls(kCallSleep), 0);
  EXPECT_EQ(SimCountCalls(kCallSwapChainPresent), 1);
}

}  // namespace
