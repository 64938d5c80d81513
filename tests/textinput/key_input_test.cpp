// Key-input fields edited through the character buffer, on the host build: the platform side
// (clipboard, Shift keys, input-method switch) is the stand-in of text_platform_host.h.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "tests/support/log_capture.h"
#include "textinput/char_buffer.h"
#include "base/lifecycle.h"
#include "textinput/key_input.h"
#include "textinput/text_platform_host.h"

using namespace LmLib;

namespace {

// One step of typing: bytes stocked as the window procedure would, with Shift held or not.
struct Key {
  // bytes are pushed in one frame; shift is the value of TypedTextHost.shiftDown during that
  // frame.
  std::string bytes;
  int shift;
};
// T types text; C and S push a single code without and with Shift. Codes above 127 wrap in the
// char cast and come back whole through the unsigned char cast in Type.
Key T(const std::string& bytes) { return {bytes, 0}; }
Key C(int code) { return {std::string(1, static_cast<char>(code)), 0}; }
Key S(int code) { return {std::string(1, static_cast<char>(code)), 1}; }

// ASCII control codes: Ctrl+C, Ctrl+X and Ctrl+V are 3, 24 and 22, Ctrl+P and Ctrl+A are 16 and 1.
constexpr int kBackspace = 8, kEnter = 13, kEscape = 27, kCopy = 3, kCut = 24, kPaste = 22;
constexpr int kCtrlP = 16, kCtrlA = 1;

// MakeKeyInput's arguments in their order; the default is a 32-byte field with no limits, and a
// row like {32, 0, 0, 1, 0} turns on numbersOnly alone.
struct Field {
  int maxLength = 32;
  int escapeAllowed = 0, singleByteOnly = 0, numbersOnly = 0, doubleByteOnly = 0;
};

class KeyInput : public ::testing::Test {
 protected:
  // Log capture starts first, so lines written by MakeKeyInput land in it; the Shift-JIS set lets
  // lead bytes be recognised; the host is reset so each test starts with an empty clipboard.
  void SetUp() override {
    lmtest::StartCapturedLog();
    SetLibraryCharSet(kCharSetShiftJis);
    TypedTextHost = {};
    InitCharInput();
    LibraryInitialised = 1;  // fields are made while the library runs
  }
  void TearDown() override {
    LibraryInitialised = 0;
    ResetKeyInput();
    lmtest::StopCapturedLog();
  }

  // Returns the handle after setting its text and making it active, so the cursor starts at the
  // text's end; a non-void helper cannot use ASSERT, hence EXPECT.
  static int MakeActive(const Field& f, const std::string& text = "") {
    const int handle = MakeKeyInput(f.maxLength, f.escapeAllowed, f.singleByteOnly, f.numbersOnly,
                                    f.doubleByteOnly);
    EXPECT_NE(handle, -1);
    EXPECT_EQ(SetKeyInputText(handle, text.c_str()), 0);
    EXPECT_EQ(SetActiveKeyInput(handle), 0);
    return handle;
  }

  // Each step is taken in a frame of its own, so Shift applies to that step only.
  static void Type(const std::vector<Key>& keys) {
    for (const Key& key : keys) {
      TypedTextHost.shiftDown = key.shift;
      for (char byte : key.bytes) PushInputChar(static_cast<unsigned char>(byte));
      // Processing after each step consumes what it pushed, so a lead byte and its partner typed
      // as separate steps arrive in separate frames.
      ProcessKeyInput();
    }
    // Shift is released after the last step so it does not leak into later calls.
    TypedTextHost.shiftDown = 0;
  }

  static std::string Text(int handle) {
    char buffer[256];
    const int length = GetKeyInputText(handle, buffer, sizeof buffer);
    // A refused handle shows as "<invalid>", so a failing comparison says why.
    return length < 0 ? "<invalid>" : std::string(buffer, static_cast<size_t>(length));
  }
};

// cursor is a byte offset: with "名前" (4 bytes) the cursor starts at 4 and one Left brings it to 2.
struct EditCase {
  const char* name;
  Field field;
  std::string start;  // the cursor starts at its end
  std::vector<Key> keys;
  std::string text;
  int cursor;
};

// The texts are CP932 at run time: 名 82 bytes... each kanji here is two bytes.
const std::vector<EditCase>& EditCases() {
  // Length rows, traced: in a 4-byte field "abc" plus 名 would be 5 bytes, so c goes and the text
  // is "ab名" with the cursor at 4; in a 3-byte field, x typed at the start makes "xabc", c is
  // dropped and the cursor stays at 1; a 1-byte field can never hold 名 but takes a. Minus: "5"
  // then Home and "-" gives "-5", and the second "-" at offset 1 is refused.
  static const std::vector<EditCase> cases = {
      {"InsertIntoEmpty", {}, "", {T("Taro")}, "Taro", 4},
      {"InsertInTheMiddle", {}, "ac", {C(kCodeLeft), T("b")}, "abc", 2},
      {"BackspaceRemovesADoubleByteCharacter", {}, "a名", {C(kBackspace)}, "a", 1},
      {"BackspaceAtTheStartDoesNothing", {}, "ab", {C(kCodeHome), C(kBackspace)}, "ab", 0},
      {"DeleteAtTheEndDoesNothing", {}, "abc", {C(kCodeDelete)}, "abc", 3},
      {"DeleteRemovesADoubleByteCharacter", {}, "名a", {C(kCodeHome), C(kCodeDelete)}, "a", 0},
      {"CtrlPDeletesLikeDelete", {}, "abc", {C(kCodeHome), C(kCtrlP)}, "bc", 0},
      {"ShiftHomeSelectsThenTypingReplaces", {}, "abc", {S(kCodeHome), T("x")}, "x", 1},
      {"ShiftEndFromTheMiddleThenBackspace",
       {},
       "abcd",
       {C(kCodeLeft), C(kCodeLeft), S(kCodeEnd), C(kBackspace)},
       "ab",
       2},
      {"LeftStepsOverADoubleByteCharacter", {}, "名前", {C(kCodeLeft)}, "名前", 2},
      {"LeftTwiceReachesTheStart",
       {},
       "名前",
       {C(kCodeLeft), C(kCodeLeft), C(kCodeLeft)},
       "名前",
       0},
      {"RightStepsOverADoubleByteCharacter",
       {},
       "名前",
       {C(kCodeHome), C(kCodeRight), T("x")},
       "名x前",
       3},
      // 0x5C as a trail byte (表) is not a character of its own.
      {"TrailByteThatLooksLikeBackslash",
       {},
       "表a",
       {C(kCodeLeft), C(kCodeLeft), C(kCodeDelete)},
       "a",
       0},
      {"ShiftRightSelectsAcrossDoubleByte",
       {},
       "名前x",
       {C(kCodeHome), S(kCodeRight), S(kCodeRight), T("y")},
       "yx",
       1},
      {"RightWithoutShiftDropsTheSelection",
       {},
       "abc",
       {S(kCodeLeft), C(kCodeRight), T("d")},
       "abcd",
       4},
      {"UpDownAndTabAreIgnored", {}, "ab", {C(kCodeUp), C(kCodeDown), C(9)}, "ab", 2},
      {"PageUpPageDownAndCtrlAAreInserted",
       {},
       "",
       {C(kCodePageUp), C(kCodePageDown), C(kCtrlA)},
       "\x17\x15\x01",
       3},
      {"NumbersOnlyRefusesASecondPoint", {32, 0, 0, 1, 0}, "", {T("1.5.2")}, "1.52", 4},
      {"NumbersOnlyRefusesLettersAndDoubleByte", {32, 0, 0, 1, 0}, "", {T("4a名2")}, "42", 2},
      {"NumbersOnlyTakesMinusOnlyAtTheStart",
       {32, 0, 0, 1, 0},
       "",
       {T("5-"), C(kCodeHome), T("-"), T("-")},
       "-5",
       1},
      {"SingleByteOnlyRefusesDoubleByte", {32, 0, 1, 0, 0}, "", {T("a名b")}, "ab", 2},
      {"DoubleByteOnlyRefusesSingleByte", {32, 0, 0, 0, 1}, "", {T("a名b")}, "名", 2},
      {"MaximumLengthDropsWholeCharactersFromTheEnd", {5}, "ab名", {T("前")}, "ab前", 4},
      {"MaximumLengthDropsASingleByteForADoubleByte", {4}, "abc", {T("名")}, "ab名", 4},
      {"MaximumLengthWithTheCursorInsideKeepsIt", {3}, "abc", {C(kCodeHome), T("x")}, "xab", 1},
      {"CharacterLongerThanTheFieldIsDropped", {1}, "", {T("名a")}, "a", 1},
      {"TextBehindEnterStaysUntyped", {}, "", {T("ab\rcd")}, "ab", 2},
  };
  return cases;
}

TEST_F(KeyInput, EditingTable) {
  for (const EditCase& c : EditCases()) {
    SCOPED_TRACE(c.name);
    // The buffer is emptied so bytes left by one row cannot reach the next row's field.
    ClearCharBuffer();
    const int handle = MakeActive(c.field, c.start);
    Type(c.keys);
    EXPECT_EQ(Text(handle), c.text);
    EXPECT_EQ(GetKeyInputCursor(handle), c.cursor);
    // Each row deletes its field, so rows do not pile up fields.
    DeleteKeyInput(handle);
  }
}

// Five Shift+Right select "hello", so the cut leaves " world"; two pastes at the end give 6 + 5 +
// 5 = 16 bytes with the cursor after them.
TEST_F(KeyInput, CutAndPasteGoThroughTheClipboard) {
  const int handle = MakeActive({}, "hello world");
  Type({C(kCodeHome), S(kCodeRight), S(kCodeRight), S(kCodeRight), S(kCodeRight), S(kCodeRight),
        C(kCut)});
  EXPECT_EQ(Text(handle), " world");
  EXPECT_EQ(TypedTextHost.clipboard, "hello");
  Type({C(kCodeEnd), C(kPaste), C(kPaste)});
  EXPECT_EQ(Text(handle), " worldhellohello");
  EXPECT_EQ(GetKeyInputCursor(handle), 16);
}

TEST_F(KeyInput, CopyKeepsTheTextAndShiftDeleteCuts) {
  const int handle = MakeActive({}, "名前です");
  // Two Shift+Right steps select two double-byte characters, four bytes.
  Type({C(kCodeHome), S(kCodeRight), S(kCodeRight), C(kCopy)});
  EXPECT_EQ(TypedTextHost.clipboard, "名前");
  EXPECT_EQ(Text(handle), "名前です");
  // Clearing the clipboard shows the next check comes from Shift+Delete rather than the earlier
  // copy.
  TypedTextHost.clipboard.clear();
  Type({S(kCodeDelete)});
  EXPECT_EQ(TypedTextHost.clipboard, "名前");
  EXPECT_EQ(Text(handle), "です");
  // Delete without Shift removes a selection without touching the clipboard.
  Type({S(kCodeEnd), C(kCodeDelete)});
  EXPECT_EQ(Text(handle), "");
  EXPECT_EQ(TypedTextHost.clipboard, "名前");
}

TEST_F(KeyInput, PasteOfAnEmptyClipboardTypesNothing) {
  const int handle = MakeActive({}, "ab");
  // Holds only because SetUp resets the host state.
  ASSERT_FALSE(TypedTextHost.clipboardHasText);
  Type({C(kPaste), T("c")});
  EXPECT_EQ(Text(handle), "abc");
  // Copy and cut without a selection leave the clipboard alone.
  Type({C(kCopy), C(kCut)});
  EXPECT_FALSE(TypedTextHost.clipboardHasText);
  EXPECT_EQ(Text(handle), "abc");
}

// Escape is dropped in a field that does not allow it, and the field keeps taking text.
// CheckKeyInput gives 0 while editing, 1 after Enter and 2 after an allowed Escape; either ending
// leaves no active field.
TEST_F(KeyInput, EnterEndsAndEscapeCancelsOnlyWhenAllowed) {
  const int plain = MakeActive({}, "");
  Type({T("ab"), C(kEscape), T("c")});
  EXPECT_EQ(CheckKeyInput(plain), 0);
  EXPECT_EQ(Text(plain), "abc");
  Type({C(kEnter)});
  EXPECT_EQ(CheckKeyInput(plain), 1);
  EXPECT_EQ(GetActiveKeyInput(), -1);

  Field escaping;
  escaping.escapeAllowed = 1;
  const int escape = MakeActive(escaping, "x");
  Type({C(kEscape)});
  EXPECT_EQ(CheckKeyInput(escape), 2);
  EXPECT_EQ(GetActiveKeyInput(), -1);
  // Activating it again makes it editable.
  ASSERT_EQ(SetActiveKeyInput(escape), 0);
  EXPECT_EQ(CheckKeyInput(escape), 0);
  Type({T("y")});
  EXPECT_EQ(Text(escape), "xy");
}

// One byte per frame: the lead byte of 名 is held until its trail byte arrives.
TEST_F(KeyInput, AResultStringArrivesByteByByte) {
  const int handle = MakeActive({}, "");
  const std::string result = "名前a";
  Type({T(result.substr(0, 1))});
  EXPECT_EQ(Text(handle), "");  // the lead byte waits for its partner
  Type({T(result.substr(1, 1))});
  EXPECT_EQ(Text(handle), "名");
  Type({T(result.substr(2, 1)), T(result.substr(3, 1)), T(result.substr(4, 1))});
  EXPECT_EQ(Text(handle), "名前a");
}

TEST_F(KeyInput, NothingIsTypedWithoutAnActiveField) {
  // The field is made but never activated, so typed bytes have nowhere to go.
  const int handle = MakeKeyInput(8, 0, 0, 0);
  Type({T("lost")});
  EXPECT_EQ(Text(handle), "");
  // Keys pressed before the field listened do not pour into it.
  ASSERT_EQ(SetActiveKeyInput(handle), 0);
  Type({T("ok")});
  EXPECT_EQ(Text(handle), "ok");
}

TEST_F(KeyInput, InvalidAndDeletedHandlesAreRefused) {
  const int handle = MakeKeyInput(8, 0, 0, 0);
  ASSERT_NE(handle, -1);
  // The bits masked by 0x7C000000 carry a fixed pattern; the bad handles below flip one of those
  // bits or fill the low 16 bits.
  EXPECT_EQ(handle & 0x7C000000, 0x24000000);
  ASSERT_EQ(DeleteKeyInput(handle), 0);
  const int again = MakeKeyInput(8, 0, 0, 0);  // same slot, new check number
  ASSERT_NE(again, handle);
  char buffer[8];
  // Each call must refuse every bad handle; only SetActiveKeyInput(-1) succeeds, since -1 there
  // means no active field.
  for (int bad : {handle, -1, 0, again ^ 0x04000000, again | 0xFFFF}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(DeleteKeyInput(bad), -1);
    EXPECT_EQ(SetActiveKeyInput(bad), bad == -1 ? 0 : -1);
    EXPECT_EQ(CheckKeyInput(bad), -1);
    EXPECT_EQ(GetKeyInputText(bad, buffer, sizeof buffer), -1);
    EXPECT_EQ(SetKeyInputText(bad, "x"), -1);
    EXPECT_EQ(GetKeyInputCursor(bad), -1);
    EXPECT_EQ(SetKeyInputCursor(bad, 0), -1);
    EXPECT_EQ(SetKeyInputSelection(bad, 0, 1), -1);
  }
  // After all the refused calls the live handle still works.
  EXPECT_EQ(Text(again), "");
}

// Exactly one matching line is expected, though two sizes are refused.
TEST_F(KeyInput, FieldOfLengthZeroIsRefusedWithALine) {
  EXPECT_EQ(MakeKeyInput(0, 0, 0, 0), -1);
  EXPECT_EQ(MakeKeyInput(-5, 1, 0, 0), -1);
  const std::vector<std::string> lines = lmtest::CapturedLines();
  int found = 0;
  for (const std::string& line : lines)
    found += line == "キー入力ハンドルの最大文字数が不正です( 0 バイト )";
  EXPECT_EQ(found, 1);
}

// The input method stays on while any field exists and goes off once the last is deleted.
TEST_F(KeyInput, TheLastDeletedFieldTurnsTheInputMethodOff) {
  const int a = MakeKeyInput(4, 0, 0, 0);
  const int b = MakeKeyInput(4, 0, 0, 0);
  EXPECT_EQ(TypedTextHost.imeUse, 1);
  DeleteKeyInput(a);
  EXPECT_EQ(TypedTextHost.imeUse, 1);
  DeleteKeyInput(b);
  EXPECT_EQ(TypedTextHost.imeUse, 0);
}

TEST_F(KeyInput, TextCursorAndSelectionStayOnWholeCharacters) {
  const int handle = MakeKeyInput(5, 0, 0, 0);
  // 名前 is 4 bytes and す would make 6, so only 名前 fits in 5.
  ASSERT_EQ(SetKeyInputText(handle, "名前です"), 0);  // 8 bytes into 5
  EXPECT_EQ(Text(handle), "名前");
  char small[4];
  // A 4-byte buffer holds 名 and its terminator but not 前 as well, so 2 is returned.
  EXPECT_EQ(GetKeyInputText(handle, small, sizeof small), 2);
  EXPECT_EQ(std::string(small), "名");
  // Offset 3 falls inside 前 and moves back to 2; 99 is cut to the end, 4.
  ASSERT_EQ(SetKeyInputCursor(handle, 3), 0);
  EXPECT_EQ(GetKeyInputCursor(handle), 2);
  ASSERT_EQ(SetKeyInputCursor(handle, 99), 0);
  EXPECT_EQ(GetKeyInputCursor(handle), 4);
  int start = 0, end = 0;
  // A reversed selection ending inside 前 comes back ordered, from 0 to 2.
  ASSERT_EQ(SetKeyInputSelection(handle, 3, 0), 0);
  ASSERT_EQ(GetKeyInputSelection(handle, &start, &end), 0);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 2);
  // -1, -1 drops the selection, read back as a start of -1.
  ASSERT_EQ(SetKeyInputSelection(handle, -1, -1), 0);
  ASSERT_EQ(GetKeyInputSelection(handle, &start, &end), 0);
  EXPECT_EQ(start, -1);
}

}  // namespace
