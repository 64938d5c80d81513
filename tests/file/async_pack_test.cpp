// Packed request parameters: measuring and filling agree, every item reads back as written,
// and items that cannot be represented are refused.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/memory.h"
#include "file/async_loader.h"
#include "tests/support/log_capture.h"

using namespace LmLib;

namespace {

// One sequence of items, run once to measure and once to fill.
int PackAll(AsyncRequest* request, const std::vector<unsigned char>& block) {
  int offset = 0;
  int failures = 0;
  failures += PackInt(request, &offset, 0x12345678);
  failures += PackText(request, &offset, "読み込み\\data\\表.png");
  failures += PackInt(request, &offset, INT_MIN);
  failures += PackText(request, &offset, nullptr);
  failures += PackBlock(request, &offset, block.data(), static_cast<int>(block.size()));
  failures += PackText(request, &offset, "");
  failures += PackBlock(request, &offset, nullptr, 0);
  failures += PackInt(request, &offset, -1);
  return failures == 0 ? offset : -1;
}

TEST(AsyncPack, MeasuredSequenceFillsAndReadsBackInOrder) {
  const int32_t blocks = AllocCount();
  std::vector<unsigned char> block(301);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 7);
  const int size = PackAll(nullptr, block);
  ASSERT_GT(size, 0);
  AsyncRequest* request = AsyncRequestAlloc(size);
  ASSERT_NE(nullptr, request);
  EXPECT_EQ(size, request->parameterBytes);
  ASSERT_EQ(size, PackAll(request, block));

  int offset = 0;
  EXPECT_EQ(0x12345678, UnpackInt(request, &offset));
  EXPECT_STREQ("読み込み\\data\\表.png", UnpackText(request, &offset));
  EXPECT_EQ(INT_MIN, UnpackInt(request, &offset));
  EXPECT_EQ(nullptr, UnpackText(request, &offset));
  int bytes = -1;
  const void* data = UnpackBlock(request, &offset, &bytes);
  ASSERT_EQ(301, bytes);
  EXPECT_EQ(0, std::memcmp(data, block.data(), block.size()));
  const char* empty = UnpackText(request, &offset);
  ASSERT_NE(nullptr, empty);
  EXPECT_STREQ("", empty);
  EXPECT_NE(nullptr, UnpackBlock(request, &offset, &bytes));
  EXPECT_EQ(0, bytes);
  EXPECT_EQ(-1, UnpackInt(request, &offset));
  EXPECT_EQ(size, offset);
  // Past the end nothing is read and the offset stays.
  EXPECT_EQ(0, UnpackInt(request, &offset));
  EXPECT_EQ(nullptr, UnpackText(request, &offset));
  EXPECT_EQ(size, offset);
  AsyncRequestFree(request);
  EXPECT_EQ(blocks, AllocCount());
}

TEST(AsyncPack, ItemLengthsAreTheDocumentedLayout) {
  int offset = 0;
  PackInt(nullptr, &offset, 5);
  EXPECT_EQ(4, offset);
  PackText(nullptr, &offset, nullptr);
  EXPECT_EQ(6, offset);
  PackText(nullptr, &offset, "abc");
  EXPECT_EQ(12, offset);  // 2 + "abc" + zero
  PackBlock(nullptr, &offset, "xy", 2);
  EXPECT_EQ(16, offset);

  AsyncRequest* request = AsyncRequestAlloc(16);
  ASSERT_NE(nullptr, request);
  offset = 0;
  PackInt(request, &offset, 5);
  PackText(request, &offset, nullptr);
  PackText(request, &offset, "abc");
  PackBlock(request, &offset, "xy", 2);
  const unsigned char expected[16] = {5, 0, 0, 0, 2, 0, 6, 0, 'a', 'b', 'c', 0, 4, 0, 'x', 'y'};
  EXPECT_EQ(0, std::memcmp(expected, AsyncRequestParameters(request), 16));
  AsyncRequestFree(request);
}

TEST(AsyncPack, RefusesWhatDoesNotFit) {
  // The 2-byte length counts itself: 65533 data bytes is the most an item holds.
  std::vector<char> big(65534, 'a');
  int offset = 0;
  EXPECT_EQ(0, PackBlock(nullptr, &offset, big.data(), 65533));
  EXPECT_EQ(65535, offset);
  offset = 0;
  EXPECT_EQ(-1, PackBlock(nullptr, &offset, big.data(), 65534));
  EXPECT_EQ(-1, PackBlock(nullptr, &offset, nullptr, 4));
  EXPECT_EQ(-1, PackBlock(nullptr, &offset, big.data(), -1));
  big.back() = '\0';  // a text of 65533 characters needs 65534 bytes with its zero
  EXPECT_EQ(-1, PackText(nullptr, &offset, big.data()));
  EXPECT_EQ(0, offset);

  // Filling past the measured room is refused and leaves the offset.
  AsyncRequest* request = AsyncRequestAlloc(6);
  ASSERT_NE(nullptr, request);
  offset = 0;
  EXPECT_EQ(0, PackInt(request, &offset, 1));
  EXPECT_EQ(-1, PackInt(request, &offset, 2));
  EXPECT_EQ(-1, PackText(request, &offset, "a"));
  EXPECT_EQ(0, PackText(request, &offset, nullptr));
  EXPECT_EQ(6, offset);

  AsyncRequestFree(request);

  // A block that is not a zero-terminated text is not handed out as one.
  request = AsyncRequestAlloc(4);
  ASSERT_NE(nullptr, request);
  offset = 0;
  PackBlock(request, &offset, "ab", 2);
  offset = 0;
  EXPECT_EQ(nullptr, UnpackText(request, &offset));
  EXPECT_EQ(0, offset);
  char small[1];
  EXPECT_EQ(-1, UnpackBlockInto(request, &offset, small, 1));
  char room[2];
  EXPECT_EQ(2, UnpackBlockInto(request, &offset, room, 2));
  EXPECT_EQ(0, std::memcmp(room, "ab", 2));
  AsyncRequestFree(request);
}

TEST(AsyncPack, AllocationFailureIsLogged) {
  lmtest::StartCapturedLog();
  EXPECT_EQ(nullptr, AsyncRequestAlloc(-1));
  lmtest::StopCapturedLog();
  const std::string expected = "非同期読み込みデータを格納するメモリ領域 " +
                               std::to_string(-1 + static_cast<int>(sizeof(AsyncRequest))) +
                               "Byte の確保に失敗しました";
  const auto lines = lmtest::CapturedLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(expected, lines.back());
}

}  // namespace
