// Drawing a key-input field as an ordinary one-line text field: the text, the selection on a
// highlight, a blinking cursor, and while the input method composes, the composition at the
// cursor with its clauses marked as the input method reports them and the candidates under it.
// A field given a width scrolls sideways so the cursor stays inside it, and its text is clipped
// to it.
//
// The display colours (slots of ImeState.displayColors) are used as follows:
//   1 text, candidate text          2 composition text            3 cursor
//   4 underline of converted clauses, candidate numbers
//   5 underline of the clause being converted (with 13/14)
//   7 selection highlight, selected candidate       8 selected text, selected candidate's text
//   9 text edge, 10 composition edge                11 composition cursor
//   12 candidate list background    13 highlight of the clause being converted
//   14 text of the clause being converted
//   15 underline of raw input, frame of the candidate list and its page count
//   (6 is not used.)
#include <windows.h>
#include <imm.h>

#include <cstring>

#include "LmLib.h"
#include "core/log_lines.h"
#include "core/text.h"
#include "graphics/draw_target.h"
#include "textinput/ime_state.h"
#include "textinput/key_input_record.h"
#include "textinput/text_run.h"

namespace LmLib {

namespace {

constexpr int kCursorWidth = 2;
constexpr int kUnderline = 2;
constexpr int kNoRight = 0x7FFFFFFF;

int Color(int slot) { return ImeState.displayColors[slot]; }

// Width of the first count bytes of text (-1: all); a glyph that could not be made counts 0.
int Width(const char* text, int count, int font) {
  const int width = TextWidthWithFont(text, count, font);
  return width > 0 ? width : 0;
}

int StepAt(const char* text, int i, int length) {
  return IsLeadByte(static_cast<unsigned char>(text[i]), LibraryCharSet()) && i + 1 < length ? 2
                                                                                             : 1;
}

bool CursorShown() {
  if (!ImeState.cursorVisible || ImeState.cursorPeriod <= 0) return true;
  const int sinceInput = (ClockMilliseconds() - ImeState.lastInputTime) & 0x7FFFFFFF;
  return (sinceInput / ImeState.cursorPeriod) % 2 == 0;
}

bool IsTargetClause(unsigned char attribute) {
  return attribute == ATTR_TARGET_CONVERTED || attribute == ATTR_TARGET_NOTCONVERTED;
}

// Pixels from the composition's start to its own cursor (counted in characters).
int CompositionCursorOffset(int font) {
  const char* text = ImeState.composition;
  const int length = static_cast<int>(std::strlen(text));
  int i = 0;
  for (int c = 0; c < ImeState.compositionCursor && i < length; ++c) i += StepAt(text, i, length);
  return Width(text, i, font);
}

// Width of text[from, length), counted only until it passes limit.
int TailWidth(const KeyInputRecord* field, int from, int limit, int font) {
  int width = 0;
  for (int i = from; i < field->length && width <= limit;) {
    const int step = CharLengthAt(field, i);
    width += Width(field->text + i, step, font);
    i += step;
  }
  return width;
}

// Moves the field's display start so that its cursor - while composing, the composition's
// cursor, caret pixels after it - stands inside width, and so that no room is left empty
// before the end of the text while text is hidden on the left. Returns how many pixels the
// display start lies left of the field: only a composition wider than the field needs that.
int ScrollToCursor(KeyInputRecord* field, int font, int width, int caret, int compositionWidth) {
  const int room = width - kCursorWidth;  // the cursor's own pixels stay inside too
  const int cursor = field->cursor;
  int start = CharBoundaryAtOrBefore(field, field->displayStart);
  if (start > cursor) start = cursor;
  int before = Width(field->text + start, cursor - start, font);
  while (start < cursor && before + caret > room) {
    const int step = CharLengthAt(field, start);
    before -= Width(field->text + start, step, font);
    start += step;
  }
  int used = before + compositionWidth + TailWidth(field, cursor, room, font);
  while (start > 0) {
    const int previous = CharStartBefore(field, start);
    const int step = Width(field->text + previous, start - previous, font);
    if (used + step > room) break;
    used += step;
    before += step;
    start = previous;
  }
  field->displayStart = start;
  return before + caret > room ? before + caret - room : 0;
}

// The composition at (x, y), each clause in the look of its attribute. Returns the x after it;
// *targetX gets where the clause being converted begins (the composition's start without one).
int DrawComposition(int x, int y, int height, int font, int right, int* targetX) {
  const char* text = ImeState.composition;
  const int length = static_cast<int>(std::strlen(text));
  *targetX = x;
  bool targetFound = false;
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
    const int width = Width(text + start, end - start, font);
    if (IsTargetClause(attribute)) {
      if (!targetFound) *targetX = x;
      targetFound = true;
      DrawFilledBox(x, y, x + width, y + height, Color(13));
      DrawTextRun(x, y, text, start, end, Color(14), Color(10), font, right);
      DrawFilledBox(x, y + height - kUnderline, x + width, y + height, Color(5));
    } else {
      DrawTextRun(x, y, text, start, end, Color(2), Color(10), font, right);
      const int underline = attribute == ATTR_CONVERTED ? Color(4) : Color(15);
      DrawFilledBox(x + 1, y + height - kUnderline, x + width - 1, y + height, underline);
    }
    x += width;
    start = end;
  }
  return x;
}

// The field's text from its display start at left, the composition standing at the cursor until
// it becomes text itself. Returns where the candidates belong.
int DrawComposingField(const KeyInputRecord* field, int left, int y, int height, int font,
                       int right, int caret) {
  const char* text = field->text;
  const int composition = DrawTextRun(left, y, text, field->displayStart, field->cursor, Color(1),
                                      Color(9), font, right);
  int targetX = composition;
  const int after = DrawComposition(composition, y, height, font, right, &targetX);
  DrawTextRun(after, y, text, field->cursor, field->length, Color(1), Color(9), font, right);
  // Last, so that no glyph cell covers it.
  const int cursorX = composition + caret;
  DrawFilledBox(cursorX, y, cursorX + kCursorWidth, y + height, Color(11));
  return targetX;
}

void DrawPlainField(const KeyInputRecord* field, int handle, int left, int y, int height, int font,
                    int right, bool cursorShown) {
  const char* text = field->text;
  const int from = field->displayStart;
  int start = -1, end = -1;
  GetKeyInputSelection(handle, &start, &end);
  if (start == -1) start = end = field->cursor;
  if (start < from) start = from;
  if (end < from) end = from;
  int next = DrawTextRun(left, y, text, from, start, Color(1), Color(9), font, right);
  if (end > start) {
    const int width = Width(text + start, end - start, font);
    DrawFilledBox(next, y, next + width, y + height, Color(7));
    next = DrawTextRun(next, y, text, start, end, Color(8), Color(9), font, right);
  }
  DrawTextRun(next, y, text, end, field->length, Color(1), Color(9), font, right);
  if (cursorShown) {
    const int cursorX = left + Width(text + from, field->cursor - from, font);
    DrawFilledBox(cursorX, y, cursorX + kCursorWidth, y + height, Color(3));
  }
}

// Narrows the drawing area to the columns [left, right) within the area the program set;
// false when nothing of it is left.
bool ClipColumns(int left, int right) {
  const IntRect& area = ScreenState.requestedArea;
  const int areaLeft = area.left < area.right ? area.left : area.right;
  const int areaRight = area.left < area.right ? area.right : area.left;
  if (left < areaLeft) left = areaLeft;
  if (right > areaRight) right = areaRight;
  if (right <= left) return false;
  return SetDrawingArea(left, area.top, right, area.bottom) == 0;
}

}  // namespace

int DrawTextRun(int x, int y, const char* text, int from, int to, int color, int edgeColor,
                int font, int right) {
  // The font needs a zero-terminated text, so long runs go in pieces that end on whole
  // characters.
  char piece[257];
  while (from < to && x < right) {
    const int count = WholeCharBytes(text + from, to - from, 256);
    if (count == 0) break;
    std::memcpy(piece, text + from, static_cast<size_t>(count));
    piece[count] = '\0';
    DrawTextWithFont(x, y, piece, color, font, edgeColor);
    x += Width(piece, count, font);
    from += count;
  }
  return x;
}

int DrawKeyInputText(int x, int y, int handle, int fontHandle, int width) {
  ClearLastError();
  KeyInputRecord* field = KeyInputAt(handle);
  if (field == nullptr || width < 0) return -1;
  const int font = fontHandle == -1 ? DefaultFontHandle() : fontHandle;
  if (!FontHandleValid(font)) return -1;
  const int height = FontLineHeight(font);
  const bool active = GetActiveKeyInput() == handle;
  const bool composing = active && ImeState.composition[0] != '\0';
  // The blink phase of this frame, before the glyphs take their time.
  const bool cursorShown = active && CursorShown();
  const int caret = composing ? CompositionCursorOffset(font) : 0;

  // Without a width the whole text shows; with one, the display start kept from the last frame
  // moves only as far as the cursor needs, so the text does not jump while it is edited.
  int left = x;
  int right = kNoRight;
  if (width == 0) {
    field->displayStart = 0;
  } else {
    const int compositionWidth = composing ? Width(ImeState.composition, -1, font) : 0;
    left = x - ScrollToCursor(field, font, width, caret, compositionWidth);
    right = x + width;
  }

  int candidateX = left;
  const IntRect kept = ScreenState.requestedArea;
  if (width == 0 || ClipColumns(x, right)) {
    if (composing)
      candidateX = DrawComposingField(field, left, y, height, font, right, caret);
    else
      DrawPlainField(field, handle, left, y, height, font, right, cursorShown);
  }
  if (width > 0) SetDrawingArea(kept.left, kept.top, kept.right, kept.bottom);
  // The candidates are a list that opens over whatever lies below the field, not part of it.
  if (composing) DrawCandidateList(candidateX < x ? x : candidateX, y + height, font);
  return 0;
}

}  // namespace LmLib
