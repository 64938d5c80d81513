// Text and memory helpers, especially the walks over double-byte characters.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "core/text.h"

using namespace LmLib;

namespace {

// SetUp makes Shift-JIS the library character set, so the helpers called without a set argument
// walk Shift-JIS pairs. TearDown puts back the default set and code page 0, so every test starts
// from the same global state.
class TextTest : public testing::Test {
 protected:
  void SetUp() override { SetLibraryCharSet(kCharSetShiftJis); }
  void TearDown() override {
    SetLibraryCharSet(kCharSetDefault);
    SetLibraryCodePage(0);
  }
};

TEST_F(TextTest, LeadByteRulePerCharacterSet) {
  // The default set, Shift-JIS and an unknown value (99) all follow one rule: 0x81–0x9F and
  // 0xE0–0xFC lead a pair, while 0x80, 0xA0–0xDF and 0xFD stand alone.
  for (int charSet : {kCharSetDefault, kCharSetShiftJis, 99}) {
    EXPECT_EQ(IsLeadByte(0x80, charSet), 0);
    EXPECT_EQ(IsLeadByte(0x81, charSet), 1);
    EXPECT_EQ(IsLeadByte(0x9F, charSet), 1);
    EXPECT_EQ(IsLeadByte(0xA0, charSet), 0);  // half-width katakana
    EXPECT_EQ(IsLeadByte(0xDF, charSet), 0);
    EXPECT_EQ(IsLeadByte(0xE0, charSet), 1);
    EXPECT_EQ(IsLeadByte(0xFC, charSet), 1);
    EXPECT_EQ(IsLeadByte(0xFD, charSet), 0);
  }
  // These three sets treat every byte from 0x80 up as a lead byte.
  for (int charSet : {kCharSetKorean, kCharSetBig5, kCharSetGb2312}) {
    EXPECT_EQ(IsLeadByte(0x7F, charSet), 0);
    EXPECT_EQ(IsLeadByte(0x80, charSet), 1);
    EXPECT_EQ(IsLeadByte(0xA0, charSet), 1);
    EXPECT_EQ(IsLeadByte(0xFF, charSet), 1);
  }
}

TEST_F(TextTest, CharKindAtWalksFromTheStart) {
  const char* text =
      "\x82\xA0"
      "A";
  // Kinds are 0 for a single byte, 1 for a lead byte, 2 for a trail byte, and -1 at the terminator
  // or at a negative index.
  EXPECT_EQ(CharKindAt(text, 0, kCharSetShiftJis), 1);
  EXPECT_EQ(CharKindAt(text, 1, kCharSetShiftJis), 2);
  EXPECT_EQ(CharKindAt(text, 2, kCharSetShiftJis), 0);
  EXPECT_EQ(CharKindAt(text, 3, kCharSetShiftJis), -1);
  EXPECT_EQ(CharKindAt(text, -1, kCharSetShiftJis), -1);
  // "表" ends in 0x5C: its second byte is no separator.
  const char* path = "a表\\b";
  ASSERT_EQ(std::strlen(path), 5u);
  EXPECT_EQ(CharKindAt(path, 2, kCharSetShiftJis), 2);
  EXPECT_EQ(CharKindAt(path, 3, kCharSetShiftJis), 0);
  // A trail-looking byte after a lead byte: 0x95 0x95 is one character.
  EXPECT_EQ(CharKindAt("\x95\x95\x95\x5C", 2, kCharSetShiftJis), 1);
  // Walking from the start pairs bytes 0–1 and 2–3, so the 0x5C at index 3 is a trail byte.
  // Looking only at the byte before it would not show that pairing.
  EXPECT_EQ(CharKindAt("\x95\x95\x95\x5C", 3, kCharSetShiftJis), 2);
  // A lead byte cut off by the terminator.
  EXPECT_EQ(CharKindAt("a\x95", 1, kCharSetShiftJis), 1);
  // The terminator after a cut-off lead byte is still -1, not a trail byte.
  EXPECT_EQ(CharKindAt("a\x95", 2, kCharSetShiftJis), -1);
  // Korean: 0xA0 leads.
  EXPECT_EQ(CharKindAt("\xA0\x41", 1, kCharSetKorean), 2);
  // Under Shift-JIS, 0xA0 is a single byte, so 0x41 stands alone.
  EXPECT_EQ(CharKindAt("\xA0\x41", 1, kCharSetShiftJis), 0);
}

TEST_F(TextTest, FindCharSkipsDoubleByteCharacters) {
  const char* path = "ソ表\\x";  // both double-byte characters end in 0x5C
  // The two double-byte characters fill indexes 0–3, so the first real backslash is at index 4.
  EXPECT_EQ(TextFindChar(path, '\\'), path + 4);
  EXPECT_EQ(TextFindChar("ソ表", '\\'), nullptr);
  EXPECT_EQ(TextFindChar("abc", 'c'), static_cast<const char*>("abc") + 2);
  const char* text = "abc";
  // Searching for 0 returns the terminator rather than null.
  EXPECT_EQ(TextFindChar(text, 0), text + 3);
  EXPECT_EQ(TextFindChar("a\x95", 'x'), nullptr);  // no walk past a cut-off lead byte
  // Under the Korean set, 0xB0 pairs with the first backslash, so the match is the second one at
  // index 2.
  SetLibraryCharSet(kCharSetKorean);
  const char* korean = "\xB0\\\\";
  EXPECT_EQ(TextFindChar(korean, '\\'), korean + 2);
}

TEST_F(TextTest, UpperLeavesTrailBytesAlone) {
  char text[] =
      "ab\x83\x61z\x81\x7A"
      "q";
  // Only single-byte letters are raised: the trail bytes 0x61 and 0x7A lie in 'a'–'z' but stay as
  // they are.
  TextUpper(text);
  EXPECT_STREQ(text,
               "AB\x83\x61Z\x81\x7A"
               "Q");
  char cut[] = "a\x95";
  TextUpper(cut);
  EXPECT_STREQ(cut, "A\x95");
}

TEST_F(TextTest, CopyLengthAndCompare) {
  char buffer[16];
  TextCopy(buffer, "hello");
  EXPECT_STREQ(buffer, "hello");
  EXPECT_EQ(TextLength(buffer), 5);
  std::memset(buffer, 'x', sizeof buffer);
  // The buffer was filled with 'x' first, so this result shows that a terminator is written after
  // the three copied bytes.
  TextCopyBounded(buffer, "abcdef", 3);
  EXPECT_STREQ(buffer, "abc");
  TextCopyBounded(buffer, "ab", 10);
  EXPECT_STREQ(buffer, "ab");
  // A zero or negative count still leaves an empty, terminated string.
  for (int count : {0, -5}) {
    std::memset(buffer, 'x', sizeof buffer);
    TextCopyBounded(buffer, "abc", count);
    EXPECT_STREQ(buffer, "");
  }
  // The result is 0 when equal and 1 for any difference, with no sign.
  EXPECT_EQ(TextEqual("abc", "abc"), 0);
  EXPECT_EQ(TextEqual("abc", "abd"), 1);
  EXPECT_EQ(TextEqual("abd", "abc"), 1);  // no ordering
  EXPECT_EQ(TextEqual("ab", "abc"), 1);
  EXPECT_EQ(TextEqualBounded("abcX", "abcY", 3), 0);
  EXPECT_EQ(TextEqualBounded("abcX", "abcY", 4), 1);
  EXPECT_EQ(TextEqualBounded("ab", "ab", 10), 0);
  // A count of 0 compares nothing, so the texts count as equal.
  EXPECT_EQ(TextEqualBounded("x", "y", 0), 0);
  // The return value is the number of characters written: "12-ab" gives 5.
  EXPECT_EQ(TextFormat(buffer, "%d-%s", 12, "ab"), 5);
  EXPECT_STREQ(buffer, "12-ab");
}

TEST_F(TextTest, IntToText) {
  struct Case {
    int value, base;
    const char* text;
  } cases[] = {
      {-255, 16, "-ff"},
      {0, 10, "0"},
      {0, 2, "0"},
      {INT_MIN, 10, "-2147483648"},
      {INT_MIN, 16, "-80000000"},
      {INT_MAX, 2, "1111111111111111111111111111111"},
      {35, 36, "z"},
      {123456, 10, "123456"},
      {5, 1, ""},
      {5, 37, ""},
  };
  // Bases outside 2–36 give an empty string. INT_MIN is written in full even though its magnitude
  // does not fit in an int. The return value is always the buffer passed in.
  for (const Case& c : cases) {
    char buffer[40];
    EXPECT_EQ(IntToText(c.value, buffer, c.base), buffer);
    EXPECT_STREQ(buffer, c.text) << c.value << " base " << c.base;
  }
}

TEST_F(TextTest, MemoryHelpers) {
  unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The fill value is returned, and only the first count bytes change.
  EXPECT_EQ(MemFill(bytes, 0xAB, 3), 0xAB);
  EXPECT_EQ(bytes[2], 0xAB);
  EXPECT_EQ(bytes[3], 4);
  EXPECT_EQ(MemFill(nullptr, 7, 0), 7);
  int ints[4] = {};
  IntFill(ints, -9, 3);
  EXPECT_EQ(ints[2], -9);
  EXPECT_EQ(ints[3], 0);
  EXPECT_EQ(MemEqual("abc", "abd", 2), 0);
  EXPECT_EQ(MemEqual("abc", "abd", 3), 1);
  EXPECT_EQ(MemEqual(nullptr, nullptr, 0), 0);
  char overlap[] = "abcdefgh";
  // Overlapping copies act like memmove: five bytes from index 0 go to index 2, giving "ababcdeh".
  // The count is returned.
  EXPECT_EQ(MemMove(overlap + 2, overlap, 5), 5u);
  EXPECT_STREQ(overlap, "ababcdeh");
  EXPECT_EQ(MemMove(overlap, overlap + 3, 4), 4u);
  EXPECT_STREQ(overlap, "bcdecdeh");
}

TEST_F(TextTest, CharSetFromOemCodePage) {
  struct Case {
    int oem, charSet, codePage;
  } cases[] = {{932, 1, 932}, {949, 2, 949}, {950, 3, 950}, {936, 4, 936}, {437, 1, 0}};
  for (const Case& c : cases) {
    SetLibraryCharSet(kCharSetDefault);
    ChooseLibraryCharSet(c.oem);
    EXPECT_EQ(LibraryCharSet(), c.charSet) << c.oem;
    EXPECT_EQ(LibraryCodePage(), c.codePage) << c.oem;
  }
  // The loop ends with set 1 (from 437), so a later choice does not replace a set that is already
  // non-default.
  ChooseLibraryCharSet(949);  // already chosen: kept
  EXPECT_EQ(LibraryCharSet(), kCharSetShiftJis);
}

}  // namespace
