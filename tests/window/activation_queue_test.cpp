/*
 * Tests the activation queue, a fixed-size ring of entries that each hold a wParam and whether the
 * entry came from an application-level message. Push returns 0, or -1 once kActivationQueueSize
 * entries wait; Pop returns 1 with the oldest entry, or 0 when the queue is empty.
 * ActivationQueueTakeNet empties the queue and reports at most one change, and only when the state
 * the queue ends in differs from the window's current state.
 */
#include <gtest/gtest.h>

#include <vector>

#include "window/activation_queue.h"

using namespace LmLib;

TEST(ActivationQueue, OldestFirstAndRefusesTheFiveHundredThirteenth) {
  static ActivationQueue queue;  // large: keep it off the stack
  // A static keeps its contents between repeated runs of the test, so it is emptied first.
  queue = ActivationQueue{};
  ActivationEntry entry;
  EXPECT_EQ(ActivationQueuePop(&queue, &entry), 0);
  for (int i = 0; i < kActivationQueueSize; ++i)
    ASSERT_EQ(ActivationQueuePush(&queue, static_cast<uintptr_t>(i), i & 1), 0);
  EXPECT_EQ(ActivationQueuePush(&queue, 9999u, 0), -1);
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(ActivationQueuePop(&queue, &entry), 1);
    EXPECT_EQ(entry.wParam, static_cast<uintptr_t>(i));
    EXPECT_EQ(entry.fromActivateApp, i & 1);
  }
  // Wrap around the end of the ring.
  for (int i = 0; i < 300; ++i) ASSERT_EQ(ActivationQueuePush(&queue, 1000u + i, 0), 0);
  // After 300 pops and 300 pushes the ring is full again, with the new entries in the slots freed
  // at its front.
  EXPECT_EQ(ActivationQueuePush(&queue, 1u, 0), -1);
  for (int i = 300; i < kActivationQueueSize; ++i) {
    ASSERT_EQ(ActivationQueuePop(&queue, &entry), 1);
    EXPECT_EQ(entry.wParam, static_cast<uintptr_t>(i));
  }
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(ActivationQueuePop(&queue, &entry), 1);
    EXPECT_EQ(entry.wParam, 1000u + i);
  }
  EXPECT_EQ(ActivationQueuePop(&queue, &entry), 0);
  EXPECT_EQ(queue.count, 0);
}

// What a queue of activation changes comes to for a window in a given state now.
TEST(ActivationQueue, TakeNetGivesTheLastStateOnceAndOnlyWhenItDiffers) {
  struct Case {
    const char* name;
    std::vector<ActivationEntry> entries;
    int activeNow;
    int expected;  // 1: one change to make
    ActivationEntry change;
  };
  constexpr uintptr_t kMinimisedActive = (1u << 16) | 1u;  // WA_ACTIVE with the minimised flag
  // The low word of wParam is the state (0 inactive), and a nonzero high word marks a minimised
  // window, which counts as inactive. Of the entries giving the final state, the last one with
  // fromActivateApp 0 is reported; an application entry is reported only when no window entry
  // gives that state.
  const Case cases[] = {
      {"empty", {}, 1, 0, {}},
      {"one deactivation", {{0, 0}}, 1, 1, {0, 0}},
      {"the state it is in", {{2, 0}}, 1, 0, {}},
      {"a restore's burst ending active", {{1, 0}, {1, 0}, {0, 0}, {0, 1}, {1, 0}}, 0, 1, {1, 0}},
      {"came and went", {{0, 0}, {0, 1}, {1, 0}}, 1, 0, {}},
      {"minimised activation is none", {{1, 0}, {kMinimisedActive, 0}}, 0, 0, {}},
      {"the message that calls back is kept", {{0, 0}, {0, 1}}, 1, 1, {0, 0}},
      {"only the application message", {{1, 0}, {0, 1}}, 1, 1, {0, 1}},
      {"the last window message", {{1, 0}, {2, 0}, {1, 1}}, 0, 1, {2, 0}},
  };
  static ActivationQueue queue;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    queue = ActivationQueue{};
    for (const ActivationEntry& e : c.entries)
      ASSERT_EQ(ActivationQueuePush(&queue, e.wParam, e.fromActivateApp), 0);
    // A sentinel unlike any expected entry, so a reported change must really have been written.
    ActivationEntry change = {9999, 7};
    EXPECT_EQ(ActivationQueueTakeNet(&queue, c.activeNow, &change), c.expected);
    EXPECT_EQ(queue.count, 0);
    if (c.expected) {
      EXPECT_EQ(change.wParam, c.change.wParam);
      EXPECT_EQ(change.fromActivateApp, c.change.fromActivateApp);
    }
  }
}
