// Key-input fields in the library's window under Wine, drawn on the back screen and read back:
// the input method's candidates under the composition, and a long entry scrolling inside a
// field of a given width. Wine has no input method: the candidate list one would hand over is
// fed through the IMM call that reads it (PlatformApis.ImmGetCandidateListA); the messages go
// to the window, and everything from the window procedure on is the library's own.
#include <gtest/gtest.h>
#include <windows.h>
#include <imm.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "LmLib.h"
#include "base/lifecycle.h"
#include "base/platform_apis.h"
#include "tests/support/screen_readback.h"
#include "tests/textinput/candidate_list_fixture.h"
#include "textinput/ime_state.h"
#include "window/window.h"

using namespace LmLib;

namespace {

constexpr int kX = 40, kY = 40;  // where the field is drawn
constexpr int kScreenW = 640, kScreenH = 480;
constexpr int kWhite = 0xFFFFFF, kYellow = 0xFFFF00, kCyan = 0x00FFFF, kHighlight = 0xFFFF14,
              kGrey = 0x808080;

// What the input method offers; read by the library through the IMM call.
std::vector<unsigned char> Offered;
DWORD WINAPI OfferCandidates(HIMC, DWORD index, LPCANDIDATELIST list, DWORD size) {
  if (index != 0 || Offered.empty()) return 0;
  const DWORD bytes = static_cast<DWORD>(Offered.size());
  if (size == 0) return bytes;
  if (size < bytes) return 0;
  std::memcpy(list, Offered.data(), bytes);
  return bytes;
}

struct Picture {
  int x, y, w, h;
  std::vector<uint32_t> pixels;
  // Pixels of a colour in [left, right) x [top, bottom), screen coordinates.
  int Count(uint32_t color, int left, int top, int right, int bottom) const {
    int count = 0;
    for (int py = top < y ? y : top; py < bottom && py < y + h; ++py)
      for (int px = left < x ? x : left; px < right && px < x + w; ++px)
        count += pixels[static_cast<size_t>(py - y) * w + (px - x)] == color;
    return count;
  }
  uint32_t At(int px, int py) const { return pixels[static_cast<size_t>(py - y) * w + (px - x)]; }
};

Picture Read(int x, int y, int w, int h) {
  return {x, y, w, h, lmtest::ReadBackScreen(x, y, w, h)};
}

int Differences(const Picture& a, const Picture& b) {
  int count = 0;
  for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
    count += a.pixels[i] != b.pixels[i];
  return count;
}

class FieldOnScreen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QuitRequested = 0;
    DrawingStopped = 0;
    WindowModeFlag = 1;
    SetScreenMode(kScreenW, kScreenH, 32, 60);
    ASSERT_EQ(InitLibrary(), 0);
    SetDrawTarget(kBackScreen);
    // Xvfb has no window manager and now and then leaves the window inactive: frames go on.
    SetRunWhenInactive(1);
    font = CreateFontToHandle(nullptr, 16, -1);
    ASSERT_NE(font, -1);
    height = FontLineHeight(font);
  }
  static void TearDownTestSuite() {
    DeleteFont(font);
    EndLibrary();
  }
  void SetUp() override {
    field = MakeKeyInput(256, 0, 0, 0);
    ASSERT_NE(field, -1);
    ASSERT_EQ(SetActiveKeyInput(field), 0);
    Clear();
  }
  void TearDown() override {
    HIMC context = ImmGetContext(Window());
    ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
    ImmReleaseContext(Window(), context);
    Pump();
    DeleteKeyInput(field);
  }

  static HWND Window() { return WindowState.mainWindow; }
  static void Pump() {
    for (int i = 0; i < 3; ++i) PumpMessages();
  }
  static void Clear() { DrawFilledBox(0, 0, kScreenW, kScreenH, 0); }
  // Typed as the window receives it: a double-byte character as two WM_CHAR, lead byte first.
  static void Type(const std::string& text) {
    for (char c : text) SendMessageA(Window(), WM_CHAR, static_cast<unsigned char>(c), 1);
    Pump();
  }
  static void Key(int virtualKey, int times = 1) {
    for (int i = 0; i < times; ++i) SendMessageA(Window(), WM_KEYDOWN, virtualKey, 1);
    Pump();
  }
  // The composition set in the window's input context, as an input method would.
  static void Compose(const wchar_t* text) {
    HIMC context = ImmGetContext(Window());
    ImmSetOpenStatus(context, TRUE);
    ImmSetCompositionStringW(context, SCS_SETSTR, const_cast<wchar_t*>(text),
                             static_cast<DWORD>(wcslen(text) * sizeof(wchar_t)), nullptr, 0);
    ImmReleaseContext(Window(), context);
  }
  static int Width(const std::string& text) {
    return text.empty() ? 0 : TextWidthWithFont(text.c_str(), -1, font);
  }
  // The cursor shows (it blinks from the last input).
  static void ShowCursor() { ImeState.lastInputTime = ClockMilliseconds(); }

  static int font;
  static int height;
  int field = -1;
};
int FieldOnScreen::font = -1;
int FieldOnScreen::height = 0;

// ---- Candidates ------------------------------------------------------------------------------

const std::vector<std::string> kKanji = {"漢字", "感じ", "幹事", "監事", "完治", "寛治",
                                         "官事", "完了", "換字", "莞爾", "冠辞", "神"};

class Candidates : public FieldOnScreen {
 protected:
  void SetUp() override {
    FieldOnScreen::SetUp();
    realGetCandidateList = PlatformApis.ImmGetCandidateListA;
    PlatformApis.ImmGetCandidateListA = OfferCandidates;
  }
  void TearDown() override {
    SendMessageA(Window(), WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1);
    PlatformApis.ImmGetCandidateListA = realGetCandidateList;
    Offered.clear();
    FieldOnScreen::TearDown();
  }
  static void Offer(lmtest::CandidateListFields fields, WPARAM notification) {
    Offered = lmtest::MakeCandidateList(kKanji, fields);
    ASSERT_EQ(SendMessageA(Window(), WM_IME_NOTIFY, notification, 1), 0);
  }

  // The list as it is meant to look, drawn with public calls at (left, top): a black box framed
  // in grey, 2 pixels inside it one row per candidate of the page - its number 1-9 in cyan, its
  // text in white, the selected one in black on the highlight - and the place of the selection
  // in grey when there are more pages.
  static void DrawExpectedList(int left, int top, int boxWidth, int first, int rows, int selected,
                               const char* place) {
    const int bottom = top + 4 + (rows + (place != nullptr)) * height;
    DrawFilledBox(left, top, left + boxWidth, bottom, 0);
    DrawBox(left, top, left + boxWidth, bottom, kGrey, 0);
    const int textX = left + 2 + Width("9 ");
    for (int row = 0; row < rows; ++row) {
      const int rowY = top + 2 + row * height;
      const bool isSelected = first + row == selected;
      if (isSelected) DrawFilledBox(left + 1, rowY, left + boxWidth - 1, rowY + height, kHighlight);
      const char number[2] = {static_cast<char>('1' + row), '\0'};
      DrawTextWithFont(left + 2, rowY, number, isSelected ? 0 : kCyan, font);
      DrawTextWithFont(textX, rowY, kKanji[first + row].c_str(), isSelected ? 0 : kWhite, font);
    }
    if (place != nullptr) DrawTextWithFont(left + 2, top + 2 + rows * height, place, kGrey, font);
  }

  // Draws the field and checks the list under it against the expected look; the box's width
  // is taken from its frame as drawn.
  void ExpectList(int left, int first, int rows, int selected, const char* place) {
    Clear();
    ShowCursor();
    ASSERT_EQ(DrawKeyInputText(kX, kY, field, font), 0);
    const int top = kY + height;
    const Picture drawn = Read(0, top, kScreenW, 12 * height);
    int boxWidth = 0;
    while (left + boxWidth < kScreenW && drawn.At(left + boxWidth, top) == kGrey) ++boxWidth;
    ASSERT_GT(boxWidth, Width("9 ") + Width("漢字")) << "no list frame under the composition";
    // The selected row is on the highlight; the others are not.
    for (int row = 0; row < rows; ++row) {
      const int rowY = top + 2 + row * height;
      const int lit = drawn.Count(kHighlight, left, rowY, left + boxWidth, rowY + height);
      if (first + row == selected)
        EXPECT_GT(lit, boxWidth * height / 2) << "row " << row;
      else
        EXPECT_EQ(lit, 0) << "row " << row;
    }
    Clear();
    DrawExpectedList(left, top, boxWidth, first, rows, selected, place);
    const Picture expected = Read(0, top, kScreenW, 12 * height);
    EXPECT_EQ(Differences(drawn, expected), 0) << "the list differs from its expected look";
  }

  DWORD(WINAPI* realGetCandidateList)(HIMC, DWORD, LPCANDIDATELIST, DWORD) = nullptr;
};

TEST_F(Candidates, OfferedCandidatesAreReadableAndListedUnderTheComposition) {
  Type("ab");
  ASSERT_EQ(GetKeyInputCursor(field), 2);
  Compose(L"kanji");
  ASSERT_STREQ(ImeState.composition, "kanji");
  EXPECT_EQ(GetImeCandidateCount(), 0);
  Offer({1, 0, 9}, IMN_OPENCANDIDATE);
  ASSERT_EQ(GetImeCandidateCount(), 12);
  char text[32];
  for (int i = 0; i < 12; ++i) {
    ASSERT_EQ(GetImeCandidate(i, text, sizeof text), static_cast<int>(kKanji[i].size())) << i;
    EXPECT_STREQ(text, kKanji[i].c_str());
  }
  // The first page under the composition, which stands after "ab"; the second candidate
  // selected, and the place shown because a second page follows.
  ExpectList(kX + Width("ab"), 0, 9, 1, "2/12");
}

TEST_F(Candidates, ChangedSelectionTurnsThePage) {
  Compose(L"kanji");
  Offer({1, 0, 9}, IMN_OPENCANDIDATE);
  Offer({10, 9, 9}, IMN_CHANGECANDIDATE);
  ExpectList(kX, 9, 3, 10, "11/12");
  // A page of 4 the input method chose itself.
  Offer({5, 4, 4}, IMN_CHANGECANDIDATE);
  ExpectList(kX, 4, 4, 5, "6/12");
}

TEST_F(Candidates, NoListOnceClosedOrWithoutComposition) {
  Compose(L"kanji");
  Offer({0, 0, 9}, IMN_OPENCANDIDATE);
  const int top = kY + height;
  // The composition ends without the list being closed: nothing is listed under the field.
  HIMC context = ImmGetContext(Window());
  ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
  ImmReleaseContext(Window(), context);
  ASSERT_EQ(CheckImeComposing(), 0);
  Clear();
  DrawKeyInputText(kX, kY, field, font);
  Picture below = Read(0, top, kScreenW, 12 * height);
  EXPECT_EQ(below.Count(0, 0, top, kScreenW, top + 12 * height), kScreenW * 12 * height);
  // An input method that reports no list any more leaves none to read.
  Compose(L"kanji");
  Offer({0, 0, 9}, IMN_OPENCANDIDATE);
  ASSERT_EQ(GetImeCandidateCount(), 12);
  Offered.clear();
  ASSERT_EQ(SendMessageA(Window(), WM_IME_NOTIFY, IMN_CHANGECANDIDATE, 1), 0);
  EXPECT_EQ(GetImeCandidateCount(), 0);
  // Closed: nothing to read, nothing listed.
  Offer({0, 0, 9}, IMN_OPENCANDIDATE);
  ASSERT_EQ(SendMessageA(Window(), WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1), 0);
  EXPECT_EQ(GetImeCandidateCount(), 0);
  EXPECT_EQ(GetImeCandidate(0, nullptr, 0), -1);
  Clear();
  DrawKeyInputText(kX, kY, field, font);
  below = Read(0, top, kScreenW, 12 * height);
  EXPECT_EQ(below.Count(0, 0, top, kScreenW, top + 12 * height), kScreenW * 12 * height);
}

// ---- Scrolling -------------------------------------------------------------------------------

constexpr int kFieldWidth = 100;

bool Lead(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The character boundaries of a CP932 text, 0 and its length included.
std::vector<int> Boundaries(const std::string& text) {
  std::vector<int> at = {0};
  for (size_t i = 0; i < text.size();) {
    i += Lead(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    at.push_back(static_cast<int>(i));
  }
  return at;
}

class ScrolledField : public FieldOnScreen {
 protected:
  // The first character shown when the cursor stands at the right end: as many whole
  // characters before the cursor as fit beside the cursor's 2 pixels.
  static int StartShowingEnd(const std::string& text, int cursor) {
    for (int start : Boundaries(text))
      if (start <= cursor && Width(text.substr(start, cursor - start)) + 2 <= kFieldWidth)
        return start;
    return cursor;
  }

  // Draws the field 100 pixels wide and checks it against the text from start drawn into the
  // same columns with the cursor after it; nothing may show outside the field's columns.
  void ExpectView(const std::string& text, int start, const char* step) {
    const int cursor = GetKeyInputCursor(field);
    Clear();
    ShowCursor();
    ASSERT_EQ(DrawKeyInputText(kX, kY, field, font, kFieldWidth), 0);
    const Picture drawn = Read(0, kY, kScreenW, height);
    // The cursor, 2 pixels by the line's height, stands inside the field.
    EXPECT_EQ(drawn.Count(kYellow, kX, kY, kX + kFieldWidth, kY + height), 2 * height) << step;
    const int outside = kScreenW * height - drawn.Count(0, 0, kY, kX, kY + height) -
                        drawn.Count(0, kX + kFieldWidth, kY, kScreenW, kY + height) -
                        kFieldWidth * height;
    EXPECT_EQ(outside, 0) << step << ": drawn outside the field";
    Clear();
    SetDrawingArea(kX, 0, kX + kFieldWidth, kScreenH);
    DrawTextWithFont(kX, kY, text.substr(start).c_str(), kWhite, font);
    const int cursorX = kX + Width(text.substr(start, cursor - start));
    DrawFilledBox(cursorX, kY, cursorX + 2, kY + height, kYellow);
    SetDrawingArea(0, 0, kScreenW, kScreenH);
    EXPECT_EQ(Differences(drawn, Read(0, kY, kScreenW, height)), 0)
        << step << ": not the text from byte " << start;
  }
};

std::string Repeat(const std::string& piece, size_t bytes) {
  std::string text;
  while (text.size() + piece.size() <= bytes) text += piece;
  return text;
}

TEST_F(ScrolledField, LongEntryKeepsTheCursorInsideTheField) {
  const struct {
    const char* name;
    std::string text;
  } entries[] = {
      {"200 letters", Repeat("abcdefghijklmnopqrstuvwxyz0123456789", 200).substr(0, 200)},
      {"100 kanji", Repeat("名前", 200)},
      {"letters and kana", Repeat("aかb", 200)},
  };
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.name);
    const std::string& text = entry.text;
    const int length = static_cast<int>(text.size());
    SetKeyInputText(field, "");
    Type(text);
    ASSERT_EQ(GetKeyInputCursor(field), length);
    ASSERT_GT(Width(text), 10 * kFieldWidth);
    const int endStart = StartShowingEnd(text, length);
    ExpectView(text, endStart, "typed to the end");
    Key(VK_HOME);
    ExpectView(text, 0, "Home");
    Key(VK_END);
    ExpectView(text, endStart, "End");
    // Moving inside what is shown does not move the text.
    Key(VK_LEFT, 3);
    ExpectView(text, endStart, "three characters left");
    // Deleting to a few characters brings the whole rest back into the field.
    Key(VK_END);
    const std::vector<int> at = Boundaries(text);
    const std::string rest = text.substr(0, at[5]);
    for (size_t n = at.size() - 1; n > 5; --n) SendMessageA(Window(), WM_CHAR, 8, 1);
    Pump();
    ASSERT_EQ(GetKeyInputCursor(field), static_cast<int>(rest.size()));
    ExpectView(rest, 0, "deleted to five characters");
  }
}

TEST_F(ScrolledField, CompositionWiderThanTheFieldKeepsItsCursorInside) {
  Type("xy");
  Compose(L"abcdefghijklmnopqrstuvwxyz");
  ASSERT_STREQ(ImeState.composition, "abcdefghijklmnopqrstuvwxyz");
  for (int cursor : {26, 13, 0}) {
    ImeState.compositionCursor = cursor;
    Clear();
    ASSERT_EQ(DrawKeyInputText(kX, kY, field, font, kFieldWidth), 0);
    const Picture drawn = Read(0, kY, kScreenW, height);
    EXPECT_EQ(drawn.Count(kYellow, kX, kY, kX + kFieldWidth, kY + height), 2 * height) << cursor;
    EXPECT_EQ(drawn.Count(0, 0, kY, kX, kY + height), kX * height) << cursor;
    const int right = kX + kFieldWidth;
    EXPECT_EQ(drawn.Count(0, right, kY, kScreenW, kY + height), (kScreenW - right) * height)
        << cursor;
  }
}

TEST_F(ScrolledField, TheProgramsDrawingAreaIsKeptAndANegativeWidthRefused) {
  Type(Repeat("abc", 150));
  SetDrawingArea(0, 0, kX + 50, kScreenH);  // the program's own area cuts the field
  Clear();
  ShowCursor();
  ASSERT_EQ(DrawKeyInputText(kX, kY, field, font, kFieldWidth), 0);
  Picture drawn = Read(0, kY, kScreenW, height);
  EXPECT_GT(drawn.Count(kWhite, kX, kY, kX + 50, kY + height), 0);
  EXPECT_EQ(drawn.Count(0, kX + 50, kY, kScreenW, kY + height), (kScreenW - kX - 50) * height);
  // The area is the program's again after the field.
  DrawFilledBox(0, 0, kScreenW, kScreenH, kCyan);
  drawn = Read(0, kY, kScreenW, height);
  EXPECT_EQ(drawn.Count(kCyan, 0, kY, kX + 50, kY + height), (kX + 50) * height);
  EXPECT_EQ(drawn.Count(kCyan, kX + 50, kY, kScreenW, kY + height), 0);
  SetDrawingArea(0, 0, kScreenW, kScreenH);
  EXPECT_EQ(DrawKeyInputText(kX, kY, field, font, -1), -1);
}

}  // namespace
