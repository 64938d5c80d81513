// Drawing a key-input field as an ordinary one-line text field: the text, the selection on a
// highlight, a blinking cursor, and while the input method composes, the composition at the
// cursor with its clauses marked as the input method reports them.
//
// The display colours (slots of ImeState.displayColors) are used as follows:
//   1 text                          2 composition text            3 cursor
//   4 underline of converted clauses  5 underline of the clause being converted (with 13/14)
//   7 selection highlight           8 selected text               9 text edge, 10 composition edge
//   11 composition cursor           13 highlight of the clause being converted
//   14 text of the clause being converted                         15 underline of raw input
//   (6 and 12 are not used.)
#include <windows.h>
#include <imm.h>

#include <cstring>

#include "LmLib.h"
#include "core/log_lines.h"
#include "core/text.h"
#include "textinput/ime_state.h"
#include "textinput/key_input_record.h"

namespace LmLib {

namespace {

constexpr int kCursorWidth = 2;
constexpr int kUnderline = 2;

int Color(int slot) { return ImeState.displayColors[slot]; }

// Draws text[from, to) at (x, y) and returns the x after it. The font needs a zero-terminated
// text, so long runs go in pieces that end on whole characters.
int DrawRun(int x, int y, const char* text, int from, int to, int color, int edgeColor, int font) {
  char piece[257];
  while (from < to) {
    const int count = WholeCharBytes(text + from, to - from, 256);
    if (count == 0) break;
    std::memcpy(piece, text + from, static_cast<size_t>(count));
    piece[count] = '\0';
    DrawTextWithFont(x, y, piece, color, font, edgeColor);
    x += TextWidthWithFont(piece, count, font);
    from += count;
  }
  return x;
}

bool CursorShown() {
  if (!ImeState.cursorVisible || ImeState.cursorPeriod <= 0) return true;
  const int sinceInput = (ClockMilliseconds() - ImeState.lastInputTime) & 0x7FFFFFFF;
  return (sinceInput / ImeState.cursorPeriod) % 2 == 0;
}

bool IsTargetClause(unsigned char attribute) {
  return attribute == ATTR_TARGET_CONVERTED || attribute == ATTR_TARGET_NOTCONVERTED;
}

// The composition at (x, y), each clause in the look of its attribute. Returns the x after it;
// *compositionCursorX gets where the composition's own cursor stands.
int DrawComposition(int x, int y, int height, int font, int* compositionCursorX) {
  const char* text = ImeState.composition;
  const int length = static_cast<int>(std::strlen(text));
  int cursorX = x;
  int charIndex = 0;
  int start = 0;
  int clause = 1;
  while (start < length) {
    // A clause runs to the next offset of the clause table (the whole text without one).
    int end = length;
    while (clause < ImeState.clauseCount) {
      const int offset = static_cast<int>(ImeState.clauses[clause++]);
      if (offset > start && offset <= length) {
        end = offset;
        break;
      }
    }
    const unsigned char attribute =
        start < ImeState.attributeCount ? ImeState.attributes[start] : ATTR_INPUT;
    const int width = TextWidthWithFont(text + start, end - start, font);
    if (IsTargetClause(attribute)) {
      DrawFilledBox(x, y, x + width, y + height, Color(13));
      DrawRun(x, y, text, start, end, Color(14), Color(10), font);
      DrawFilledBox(x, y + height - kUnderline, x + width, y + height, Color(5));
    } else {
      DrawRun(x, y, text, start, end, Color(2), Color(10), font);
      const int underline = attribute == ATTR_CONVERTED ? Color(4) : Color(15);
      DrawFilledBox(x + 1, y + height - kUnderline, x + width - 1, y + height, underline);
    }
    // Where the composition cursor (counted in characters) falls inside this clause.
    for (int i = start; i < end; ++charIndex) {
      if (charIndex == ImeState.compositionCursor)
        cursorX = x + TextWidthWithFont(text + start, i - start, font);
      i += IsLeadByte(static_cast<unsigned char>(text[i]), LibraryCharSet()) && i + 1 < end ? 2 : 1;
    }
    x += width;
    start = end;
  }
  if (ImeState.compositionCursor >= charIndex) cursorX = x;
  *compositionCursorX = cursorX;
  return x;
}

}  // namespace

int DrawKeyInputText(int x, int y, int handle, int fontHandle) {
  ClearLastError();
  const KeyInputRecord* field = KeyInputAt(handle);
  if (field == nullptr) return -1;
  const int font = fontHandle == -1 ? DefaultFontHandle() : fontHandle;
  if (!FontHandleValid(font)) return -1;
  const int height = FontLineHeight(font);
  const char* text = field->text;
  const bool active = GetActiveKeyInput() == handle;
  const bool composing = active && ImeState.composition[0] != '\0';
  // The blink phase of this frame, before the glyphs take their time.
  const bool cursorShown = active && CursorShown();

  if (composing) {
    // The composition stands in the text at the cursor until it becomes text itself.
    int after = DrawRun(x, y, text, 0, field->cursor, Color(1), Color(9), font);
    int cursorX = after;
    after = DrawComposition(after, y, height, font, &cursorX);
    DrawRun(after, y, text, field->cursor, field->length, Color(1), Color(9), font);
    // Last, so that no glyph cell covers it.
    DrawFilledBox(cursorX, y, cursorX + kCursorWidth, y + height, Color(11));
    return 0;
  }

  int start = -1, end = -1;
  GetKeyInputSelection(handle, &start, &end);
  if (start == -1) start = end = field->cursor;
  int next = DrawRun(x, y, text, 0, start, Color(1), Color(9), font);
  if (end > start) {
    const int width = TextWidthWithFont(text + start, end - start, font);
    DrawFilledBox(next, y, next + width, y + height, Color(7));
    next = DrawRun(next, y, text, start, end, Color(8), Color(9), font);
  }
  DrawRun(next, y, text, end, field->length, Color(1), Color(9), font);
  if (cursorShown) {
    const int cursorX = x + TextWidthWithFont(text, field->cursor, font);
    DrawFilledBox(cursorX, y, cursorX + kCursorWidth, y + height, Color(3));
  }
  return 0;
}

}  // namespace LmLib
