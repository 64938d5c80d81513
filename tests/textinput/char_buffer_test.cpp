// The character buffer between the window procedure and the per-frame processing.
#include <gtest/gtest.h>

#include "core/text.h"
#include "textinput/char_buffer.h"

using namespace LmLib;

namespace {

// Each test begins with Shift-JIS as the library's character set, so bytes such as 0x82 and 0x96
// lead a two-byte character, and with the buffer emptied, since the buffer keeps its bytes from
// one test to the next.
class CharBuffer : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLibraryCharSet(kCharSetShiftJis);
    ClearCharBuffer();
  }
};

TEST_F(CharBuffer, Holds1024BytesAndDropsTheNext) {
  // All 1024 pushes succeed; the 1025th returns -1 and is lost rather than overwriting the oldest
  // byte.
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(PushInputChar('a' + i % 26), 0) << i;
  EXPECT_EQ(CharBufferFull(), 1);
  EXPECT_EQ(PushInputChar('!'), -1);
  char out[2];
  for (int i = 0; i < 1024; ++i) {
    // With 1 as the second argument, one whole character is removed and its byte count returned; 0
    // means nothing is ready.
    ASSERT_EQ(TakeInputChar(out, 1), 1) << i;
    ASSERT_EQ(out[0], 'a' + i % 26) << i;
  }
  EXPECT_EQ(TakeInputChar(out, 1), 0);  // the dropped '!' never arrives
}

TEST_F(CharBuffer, KeepsOrderAcrossTheWrap) {
  char out[2];
  for (int round = 0; round < 3; ++round) {
    // Three rounds of 700 bytes, 2100 in all, wrap the 1024-slot ring twice.
    for (int i = 0; i < 700; ++i) ASSERT_EQ(PushInputChar('0' + i % 10), 0);
    for (int i = 0; i < 700; ++i) {
      ASSERT_EQ(TakeInputChar(out, 1), 1);
      ASSERT_EQ(out[0], '0' + i % 10);
    }
  }
  EXPECT_EQ(TakeInputChar(out, 1), 0);
}

TEST_F(CharBuffer, LeadByteWaitsForItsTrailByteAtTheEndOfTheRing) {
  char out[2];
  // Move both indices to the last slot, so the lead byte is stored there and its partner
  // wraps round to slot 0.
  for (int i = 0; i < 1024; ++i) PushInputChar('x');
  for (int i = 0; i < 1024; ++i) TakeInputChar(out, 1);
  ASSERT_EQ(PushInputChar(0x96), 0);  // lead byte of 名
  // A lone lead byte is not handed out: two calls return 0 and it stays buffered until its trail
  // byte arrives.
  EXPECT_EQ(TakeInputChar(out, 1), 0);
  EXPECT_EQ(TakeInputChar(out, 1), 0);
  ASSERT_EQ(PushInputChar(0xBC), 0);
  ASSERT_EQ(TakeInputChar(out, 1), 2);
  EXPECT_EQ(static_cast<unsigned char>(out[0]), 0x96);
  EXPECT_EQ(static_cast<unsigned char>(out[1]), 0xBC);
  EXPECT_EQ(TakeInputChar(out, 1), 0);
}

TEST_F(CharBuffer, LookingWithoutConsumingLeavesTheBytes) {
  char out[2];
  PushInputChar(0x82);
  PushInputChar(0xA0);
  PushInputChar('z');
  // With 0 as the second argument the call only looks: it returns 2 for the pair 0x82 0xA0 and
  // leaves it in place.
  EXPECT_EQ(TakeInputChar(out, 0), 2);
  EXPECT_EQ(TakeInputChar(out, 0), 2);
  EXPECT_EQ(TakeInputChar(out, 1), 2);
  EXPECT_EQ(TakeInputChar(out, 0), 1);
  EXPECT_EQ(out[0], 'z');
  EXPECT_EQ(TakeInputChar(out, 1), 1);
  EXPECT_EQ(TakeInputChar(out, 1), 0);
}

TEST_F(CharBuffer, EditingCodesAndKanaAreSingleBytes) {
  char out[2];
  // Codes below 0x20 and the half-width kana byte 0xB1 are not lead bytes, so each comes out
  // alone.
  const int bytes[] = {0x10, 0x1D, 0x1C, 0x1E, 0x1F, 0x1A, 0x19, 0x17, 0x15, 0xB1 /* ｱ */};
  for (int byte : bytes) PushInputChar(byte);
  for (int byte : bytes) {
    ASSERT_EQ(TakeInputChar(out, 1), 1);
    EXPECT_EQ(static_cast<unsigned char>(out[0]), byte);
  }
}

}  // namespace
