// Editing a key-input field with one character or editing code taken from the character
// buffer. Positions are byte indices that always sit on a character boundary: every walk over
// the text starts at 0, because a trail byte can look like a lead byte.
#include <cstring>

#include "core/text.h"
#include "textinput/char_buffer.h"
#include "textinput/key_input_record.h"
#include "textinput/text_platform.h"

namespace LmLib {

namespace {

constexpr int kCodeCopy = 3;  // Ctrl+C
constexpr int kCodeBackspace = 8;
constexpr int kCodeTab = 9;
constexpr int kCodeEnter = 13;
constexpr int kCodePaste = 22;  // Ctrl+V
constexpr int kCodeCut = 24;    // Ctrl+X
constexpr int kCodeEscape = 27;

// Both ends must be set and must differ. An empty range counts as no selection: for example,
// Shift+Home with the cursor at 0 leaves the anchor and the end both at 0.
bool HasSelection(const KeyInputRecord* field) {
  return field->selectStart != -1 && field->selectEnd != -1 &&
         field->selectStart != field->selectEnd;
}

void ClearSelection(KeyInputRecord* field) {
  field->selectStart = -1;
  field->selectEnd = -1;
}

// selectStart is the anchor and stays where Shift was first held, so after moving left it lies
// after selectEnd; the pair is put in order before any byte range is taken.
void OrderedSelection(const KeyInputRecord* field, int* start, int* end) {
  *start = field->selectStart < field->selectEnd ? field->selectStart : field->selectEnd;
  *end = field->selectStart < field->selectEnd ? field->selectEnd : field->selectStart;
}

// Shifts the tail down over [start, start+count) and re-terminates the text. Cursor and selection
// are left to the caller. A count of 0, as from Delete at the end of the text, moves nothing.
void RemoveBytes(KeyInputRecord* field, int start, int count) {
  std::memmove(field->text + start, field->text + start + count,
               static_cast<size_t>(field->length - start - count));
  field->length -= count;
  field->text[field->length] = '\0';
  if (field->displayStart > field->length) field->displayStart = field->length;
}

void CopySelection(const KeyInputRecord* field) {
  if (!HasSelection(field)) return;
  int start, end;
  OrderedSelection(field, &start, &end);
  ClipboardWriteText(field->text + start, end - start);
}

// Moves the cursor to target; with Shift the selection grows from its start (or the cursor).
void MoveCursor(KeyInputRecord* field, int target) {
  // The anchor is set only on the first Shift move; later moves change only selectEnd. For
  // example, cursor 4 then Shift+Left twice over one-byte characters gives anchor 4 and end 2.
  if (ShiftKeyDown()) {
    if (field->selectStart == -1) field->selectStart = field->cursor;
    field->selectEnd = target;
  } else {
    ClearSelection(field);
  }
  field->cursor = target;
}

bool IsDigit(unsigned char byte) { return byte >= '0' && byte <= '9'; }

// A numbers-only field takes single bytes only. Digits go anywhere. '-' goes only at position 0
// and only when the text does not already begin with one. '.' goes only while the text has none.
bool Allowed(const KeyInputRecord* field, const char bytes[2], int count) {
  if (field->singleByteOnly && count != 1) return false;
  if (field->doubleByteOnly && count != 2) return false;
  if (!field->numbersOnly) return true;
  if (count != 1) return false;
  const unsigned char byte = static_cast<unsigned char>(bytes[0]);
  if (IsDigit(byte)) return true;
  if (byte == '-') return field->cursor == 0 && (field->length == 0 || field->text[0] != '-');
  if (byte == '.')
    return std::memchr(field->text, '.', static_cast<size_t>(field->length)) == nullptr;
  return false;
}

void InsertChar(KeyInputRecord* field, const char bytes[2], int count) {
  // The selection is removed before the checks, so even a refused character replaces it with
  // nothing.
  DeleteSelection(field);
  if (!Allowed(field, bytes, count)) return;
  // A character that cannot fit even into an empty field is dropped.
  if (count > field->maxLength) return;
  // A full field loses characters from its end until the new one fits. For example, maxLength 4,
  // "abcd" with the cursor at 1, typing x: 'd' goes, then the insert gives "axbc". A cursor at the
  // end follows the removed character back.
  while (field->length + count > field->maxLength) {
    const int start = CharStartBefore(field, field->length);
    if (field->cursor == field->length) field->cursor = start;
    RemoveBytes(field, start, field->length - start);
  }
  // Keeps the insert point inside the text before the tail is shifted.
  if (field->cursor > field->length) field->cursor = field->length;
  std::memmove(field->text + field->cursor + count, field->text + field->cursor,
               static_cast<size_t>(field->length - field->cursor));
  std::memcpy(field->text + field->cursor, bytes, static_cast<size_t>(count));
  field->cursor += count;
  field->length += count;
  field->text[field->length] = '\0';
}

// CheckKeyInput reads ended and cancelled. Clearing the active handle stops further characters
// from reaching this field.
void EndField(KeyInputRecord* field, int cancelled) {
  field->ended = 1;
  field->cancelled = cancelled;
  KeyInputTable.activeHandle = -1;
}

}  // namespace

int CharLengthAt(const KeyInputRecord* field, int position) {
  // Returns 0 at or past the end. A lead byte that is the last byte counts as one byte, so no step
  // leaves the text.
  if (position >= field->length) return 0;
  const unsigned char byte = static_cast<unsigned char>(field->text[position]);
  return IsLeadByte(byte, LibraryCharSet()) && position + 1 < field->length ? 2 : 1;
}

int CharStartBefore(const KeyInputRecord* field, int position) {
  // For example, bytes [lead, trail, 'a'] with position 3: start becomes 0, then 2, and the walk
  // stops at 3, so the result is 2. Position 0 gives 0.
  int start = 0;
  for (int i = 0; i < position;) {
    start = i;
    i += CharLengthAt(field, i);
  }
  return start;
}

// A position inside a two-byte character falls back to that character's start: position 1 in
// [lead, trail] gives 0. Positions past the text give its length.
int CharBoundaryAtOrBefore(const KeyInputRecord* field, int position) {
  int i = 0;
  while (i < position && i < field->length) {
    const int next = i + CharLengthAt(field, i);
    if (next > position) break;
    i = next;
  }
  return i;
}

// Stops before a character that would cross limit. For example, "a" followed by a two-byte
// character with limit 2 gives 1, not 2.
int WholeCharBytes(const char* text, int length, int limit) {
  int i = 0;
  while (i < length) {
    const int step =
        IsLeadByte(static_cast<unsigned char>(text[i]), LibraryCharSet()) && i + 1 < length ? 2 : 1;
    if (i + step > limit) break;
    i += step;
  }
  return i;
}

void DeleteSelection(KeyInputRecord* field) {
  if (HasSelection(field)) {
    int start, end;
    OrderedSelection(field, &start, &end);
    RemoveBytes(field, start, end - start);
    field->cursor = start;
  }
  ClearSelection(field);
}

void ApplyInputChar(KeyInputRecord* field, const char bytes[2], int count) {
  // Two-byte characters map to -1, so they never match a control code and always reach InsertChar.
  const int code = count == 1 ? static_cast<unsigned char>(bytes[0]) : -1;
  switch (code) {
    case kCodeCopy: CopySelection(field); break;
    case kCodeBackspace:
      if (HasSelection(field)) {
        DeleteSelection(field);
      } else if (field->cursor > 0) {
        const int start = CharStartBefore(field, field->cursor);
        RemoveBytes(field, start, field->cursor - start);
        field->cursor = start;
        ClearSelection(field);  // an empty selection's anchor may now lie past the text
      }
      break;
    case kCodeTab:
    // These keys are swallowed, so they never enter the text.
    case kCodeUp:
    case kCodeDown: break;
    case kCodeEnter: EndField(field, 0); break;
    case kCodeDelete:  // also Ctrl+P
      if (!HasSelection(field)) {
        RemoveBytes(field, field->cursor, CharLengthAt(field, field->cursor));
        ClearSelection(field);  // an empty selection's anchor may now lie past the text
      } else {
        // Shift+Delete copies the selection before deleting it, as cut does.
        if (ShiftKeyDown()) CopySelection(field);
        DeleteSelection(field);
      }
      break;
    case kCodeCut:
      CopySelection(field);
      DeleteSelection(field);
      break;
    case kCodePaste: ClipboardPasteText(); break;
    case kCodeEnd: MoveCursor(field, field->length); break;
    case kCodeHome: MoveCursor(field, 0); break;
    case kCodeEscape:
      // Without escapeAllowed, Escape is swallowed and nothing is inserted.
      if (field->escapeAllowed) EndField(field, 1);
      break;
    case kCodeRight:
      // Right steps over a whole character. Like every move, without Shift it drops the selection.
      if (field->cursor < field->length)
        MoveCursor(field, field->cursor + CharLengthAt(field, field->cursor));
      break;
    case kCodeLeft:
      if (field->cursor > 0) MoveCursor(field, CharStartBefore(field, field->cursor));
      break;
    default: InsertChar(field, bytes, count); break;
  }
}

}  // namespace LmLib
