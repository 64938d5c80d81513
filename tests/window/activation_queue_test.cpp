#include <gtest/gtest.h>

#include "window/activation_queue.h"

using namespace LmLib;

TEST(ActivationQueue, OldestFirstAndRefusesTheFiveHundredThirteenth) {
  static ActivationQueue queue;  // large: keep it off the stack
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
