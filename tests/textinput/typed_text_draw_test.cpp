// A key-input field drawn on the back screen under Wine and read back: the selection on its
// highlight, the blinking cursor, and the composition with its clauses.
#include <gtest/gtest.h>
#include <windows.h>
#include <imm.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "LmLib.h"
#include "base/lifecycle.h"
#include "graphics/draw_target.h"
#include "image/color_format.h"
#include "textinput/ime_state.h"
#include "window/window.h"
#include "tests/support/screen_readback.h"

using namespace LmLib;

namespace {

constexpr int kX = 20, kY = 20;   // where the field is drawn
constexpr int kW = 300, kH = 40;  // the area read back, from (kX, kY)
constexpr int kWhite = 0xFFFFFF, kYellow = 0xFFFF00, kHighlight = 0xFFFF14, kGrey = 0x808080;

class FieldDrawing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QuitRequested = 0;
    DrawingStopped = 0;
    WindowModeFlag = 1;
    SetScreenMode(640, 480, 32, 60);
    ASSERT_EQ(InitLibrary(), 0);
    SetDrawTarget(kBackScreen);
    font = CreateFontToHandle(nullptr, 16, -1);
    ASSERT_NE(font, -1);
    DrawTextWithFont(0, 0, "abcdxyz", 0xFFFFFF, font);  // the glyphs are made once, here
  }
  static void TearDownTestSuite() {
    DeleteFont(font);
    EndLibrary();
  }
  void SetUp() override {
    field = MakeKeyInput(32, 0, 0, 0);
    ASSERT_NE(field, -1);
    ASSERT_EQ(SetActiveKeyInput(field), 0);
    DrawFilledBox(0, 0, 640, 480, 0);
  }
  void TearDown() override {
    DeleteKeyInput(field);
    ImeState.composition[0] = '\0';
    ImeState.clauseCount = ImeState.attributeCount = 0;
  }

  // The read-back area as 0xRRGGBB.
  static std::vector<uint32_t> ReadBack() { return lmtest::ReadBackScreen(kX, kY, kW, kH); }

  // Pixels of a colour in columns [from, to) (relative to kX) over the whole height.
  static int Count(const std::vector<uint32_t>& pixels, uint32_t color, int from, int to) {
    int count = 0;
    for (int y = 0; y < kH; y++)
      for (int x = from < 0 ? 0 : from; x < to && x < kW; x++) count += pixels[y * kW + x] == color;
    return count;
  }

  static int Width(const char* text) { return TextWidthWithFont(text, -1, font); }

  static int font;
  int field = -1;
};
int FieldDrawing::font = -1;

TEST_F(FieldDrawing, SelectionIsHighlightedAndTheCursorStandsAtItsEnd) {
  SetKeyInputText(field, "abcd");
  SetKeyInputSelection(field, 1, 3);
  ImeState.lastInputTime = ClockMilliseconds();  // the cursor shows right after typing
  ASSERT_EQ(DrawKeyInputText(kX, kY, field, font), 0);
  const std::vector<uint32_t> pixels = ReadBack();
  const int a = Width("a"), abc = Width("abc"), abcd = Width("abcd");
  const int height = FontLineHeight(font);
  ASSERT_GT(a, 0);
  // The highlight fills the selection's cell except where the selected letters are drawn.
  EXPECT_GT(Count(pixels, kHighlight, a, abc), (abc - a) * height / 2);
  EXPECT_EQ(Count(pixels, kHighlight, 0, a) + Count(pixels, kHighlight, abc, kW), 0);
  EXPECT_GT(Count(pixels, kWhite, 0, a), 0);           // "a"
  EXPECT_GT(Count(pixels, kWhite, abc + 2, abcd), 0);  // "d"
  EXPECT_EQ(Count(pixels, kWhite, a, abc), 0);         // the selected letters are dark
  EXPECT_EQ(Count(pixels, kYellow, abc, abc + 2), 2 * height);
  EXPECT_EQ(Count(pixels, kYellow, 0, abc) + Count(pixels, kYellow, abc + 2, kW), 0);
}

TEST_F(FieldDrawing, CursorBlinksEveryHalfSecond) {
  SetKeyInputText(field, "ab");
  const int ab = Width("ab");
  ImeState.lastInputTime = ClockMilliseconds() - 600;  // in the hidden half of the period
  DrawKeyInputText(kX, kY, field, font);
  EXPECT_EQ(Count(ReadBack(), kYellow, 0, kW), 0);
  DrawFilledBox(0, 0, 640, 480, 0);
  ImeState.lastInputTime = ClockMilliseconds() - 1050;  // shown again
  DrawKeyInputText(kX, kY, field, font);
  EXPECT_EQ(Count(ReadBack(), kYellow, ab, ab + 2), 2 * FontLineHeight(font));
  // A field that is not active shows no cursor at all.
  DrawFilledBox(0, 0, 640, 480, 0);
  SetActiveKeyInput(-1);
  DrawKeyInputText(kX, kY, field, font);
  EXPECT_EQ(Count(ReadBack(), kYellow, 0, kW), 0);
}

TEST_F(FieldDrawing, CompositionStandsAtTheCursorWithItsClausesMarked) {
  SetKeyInputText(field, "ab");
  SetKeyInputCursor(field, 1);
  // "x" is the clause being converted, "yz" raw input.
  std::strcpy(ImeState.composition, "xyz");
  ImeState.clauses[0] = 0;
  ImeState.clauses[1] = 1;
  ImeState.clauses[2] = 3;
  ImeState.clauseCount = 3;
  const unsigned char attributes[] = {ATTR_TARGET_CONVERTED, ATTR_INPUT, ATTR_INPUT};
  std::memcpy(ImeState.attributes, attributes, sizeof attributes);
  ImeState.attributeCount = 3;
  ImeState.compositionCursor = 3;
  ASSERT_EQ(DrawKeyInputText(kX, kY, field, font), 0);
  const std::vector<uint32_t> pixels = ReadBack();
  const int a = Width("a"), ax = a + Width("x"), axyz = a + Width("xyz");
  const int height = FontLineHeight(font);
  // The converted clause on a white cell, the raw input underlined in grey.
  EXPECT_GT(Count(pixels, kWhite, a, ax), (ax - a) * height / 2);
  EXPECT_GT(Count(pixels, kGrey, ax, axyz), 0);
  EXPECT_EQ(Count(pixels, kGrey, 0, ax), 0);
  // The composition's own cursor after its last character; the field's cursor is not drawn.
  EXPECT_EQ(Count(pixels, kYellow, axyz, axyz + 2), 2 * height);
  EXPECT_EQ(Count(pixels, kYellow, 0, axyz), 0);
  // "b" follows the composition.
  EXPECT_GT(Count(pixels, kWhite, axyz + 2, kW), 0);
}

TEST_F(FieldDrawing, BadHandlesDrawNothing) {
  EXPECT_EQ(DrawKeyInputText(kX, kY, -1, font), -1);
  EXPECT_EQ(DrawKeyInputText(kX, kY, field, 12345), -1);
  const int deleted = MakeKeyInput(4, 0, 0, 0);
  DeleteKeyInput(deleted);
  EXPECT_EQ(DrawKeyInputText(kX, kY, deleted, font), -1);
  EXPECT_EQ(DrawKeyInputText(kX, kY, field, -1), 0);  // the default font
}

}  // namespace
