// Key-input handles: a fixed table of records, with handle values laid out like every other
// handle of the library (type 9, check number, slot index) so a stale handle is refused.
#include <cstring>

#include "base/lifecycle.h"
#include "core/log_lines.h"
#include "core/handle.h"
#include "core/log.h"
#include "core/memory.h"
#include "textinput/char_buffer.h"
#include "textinput/key_input.h"
#include "textinput/key_input_record.h"
#include "textinput/text_platform.h"

namespace LmLib {

// No field is active at start, and check numbers begin at 0.
KeyInputTableRecord KeyInputTable = {{}, 0, -1};

namespace {

// The handle packs the type bits, the check number shifted left 16, and the slot. For example,
// slot 3 with check 5 gives 0x24050003.
int HandleOf(int slot) {
  return kKeyInputTypeBits | (KeyInputTable.records[slot].checkNumber << 16) | slot;
}

// Zeroing clears inUse, so KeyInputAt refuses every old handle of the slot. The check number alone
// survives.
void FreeRecord(KeyInputRecord* field) {
  TrackedFree(field->text);
  const int checkNumber = field->checkNumber;
  std::memset(field, 0, sizeof *field);
  field->checkNumber = checkNumber;
}

// Negative positions go to 0 and positions past the text go to its length. A position inside a
// two-byte character goes to that character's start.
int ClampToText(const KeyInputRecord* field, int position) {
  if (position < 0) return 0;
  return CharBoundaryAtOrBefore(field, position > field->length ? field->length : position);
}

}  // namespace

// A handle passes only with the key-input type bits, a slot below kKeyInputSlots, a record in use
// and matching check bits. A handle kept from a slot that was since reused with another check
// number is refused.
KeyInputRecord* KeyInputAt(int handle) {
  if (handle < 0 || (handle & kHandleTypeMask) != kKeyInputTypeBits) return nullptr;
  const int slot = handle & kHandleIndexMask;
  if (slot >= kKeyInputSlots) return nullptr;
  KeyInputRecord* field = &KeyInputTable.records[slot];
  if (!field->inUse || (field->checkNumber << 16) != (handle & kHandleCheckMask)) return nullptr;
  return field;
}

int KeyInputCount() {
  int count = 0;
  for (const KeyInputRecord& field : KeyInputTable.records) count += field.inUse;
  return count;
}

int MakeKeyInput(int maxLength, int escapeAllowed, int singleByteOnly, int numbersOnly,
                 int doubleByteOnly) {
  ClearLastError();
  // Fields live while the library does: one made before InitLibrary or after EndLibrary would
  // outlive the shut-down that deletes them.
  if (!LibraryInitialised) return -1;
  // The accepted range is 1 to 0x7FFFFFF bytes.
  if (maxLength <= 0 || maxLength > 0x7FFFFFF) {
    LogAddFormat("キー入力ハンドルの最大文字数が不正です( %d バイト )", maxLength);
    return -1;
  }
  int slot = 0;
  while (slot < kKeyInputSlots && KeyInputTable.records[slot].inUse) ++slot;
  if (slot == kKeyInputSlots) {
    LogAdd("キー入力ハンドルの数が上限に達しています\n");
    return -1;
  }
  // The extra byte holds the terminator. Zeroed memory makes the new text empty and terminated.
  char* text = static_cast<char*>(TrackedAllocZeroed(static_cast<uint32_t>(maxLength) + 1, "", 0));
  if (text == nullptr) {
    LogAdd("キー入力ハンドルの文字列バッファの確保に失敗しました\n");
    return -1;
  }
  KeyInputRecord* field = &KeyInputTable.records[slot];
  // Clears whatever a freed record left behind before the new values go in.
  std::memset(field, 0, sizeof *field);
  field->inUse = 1;
  field->checkNumber = KeyInputTable.nextCheck;
  // The counter wraps at kHandleCheckLimit, so a reused slot's handle differs from its previous
  // one unless the counter has come round to the same number.
  KeyInputTable.nextCheck = (KeyInputTable.nextCheck + 1) % kHandleCheckLimit;
  field->maxLength = maxLength;
  field->selectStart = field->selectEnd = -1;
  field->text = text;
  field->escapeAllowed = escapeAllowed != 0;
  field->singleByteOnly = singleByteOnly != 0;
  field->numbersOnly = numbersOnly != 0;
  field->doubleByteOnly = doubleByteOnly != 0;
  // A field is where a player types names: let the input method reach it.
  SetImeUse(1);
  return HandleOf(slot);
}

int DeleteKeyInput(int handle) {
  ClearLastError();
  KeyInputRecord* field = KeyInputAt(handle);
  if (field == nullptr) return -1;
  // Drops the active handle first, so it never names a freed record.
  if (KeyInputTable.activeHandle == handle) KeyInputTable.activeHandle = -1;
  FreeRecord(field);
  // The input method is switched off with the last field.
  if (KeyInputCount() == 0) SetImeUse(0);
  return 0;
}

void ResetKeyInput() {
  for (int slot = 0; slot < kKeyInputSlots; ++slot)
    if (KeyInputTable.records[slot].inUse) FreeRecord(&KeyInputTable.records[slot]);
  KeyInputTable.activeHandle = -1;
  SetImeUse(0);
}

int SetActiveKeyInput(int handle) {
  ClearLastError();
  // Deactivating leaves the character buffer as it is.
  if (handle == -1) {
    KeyInputTable.activeHandle = -1;
    return 0;
  }
  KeyInputRecord* field = KeyInputAt(handle);
  if (field == nullptr) return -1;
  // Keys pressed while no field (or another one) was listening are not meant for this one.
  if (KeyInputTable.activeHandle != handle) ClearCharBuffer();
  // A field made active again reports 0 to CheckKeyInput until Enter or Escape ends it anew.
  field->ended = 0;
  field->cancelled = 0;
  KeyInputTable.activeHandle = handle;
  return 0;
}

int GetActiveKeyInput() {
  ClearLastError();
  return KeyInputTable.activeHandle;
}

int CheckKeyInput(int handle) {
  ClearLastError();
  const KeyInputRecord* field = KeyInputAt(handle);
  if (field == nullptr) return -1;
  if (!field->ended) return 0;
  return field->cancelled ? 2 : 1;
}

int GetKeyInputText(int handle, char* buffer, int bufferSize) {
  ClearLastError();
  const KeyInputRecord* field = KeyInputAt(handle);
  if (field == nullptr || buffer == nullptr || bufferSize <= 0) return -1;
  // The copy is cut at a character boundary within bufferSize-1 bytes. A bufferSize of 1 gives an
  // empty string and returns 0.
  const int count = WholeCharBytes(field->text, field->length, bufferSize - 1);
  std::memcpy(buffer, field->text, static_cast<size_t>(count));
  buffer[count] = '\0';
  return count;
}

int SetKeyInputText(int handle, const char* text) {
  ClearLastError();
  KeyInputRecord* field = KeyInputAt(handle);
  if (field == nullptr || text == nullptr) return -1;
  const int length = static_cast<int>(std::strlen(text));
  const int count = WholeCharBytes(text, length, field->maxLength);
  // Text longer than maxLength is cut on a whole character. memmove still copies correctly when
  // the source overlaps the field's own buffer.
  std::memmove(field->text, text, static_cast<size_t>(count));
  field->text[count] = '\0';
  field->length = count;
  field->cursor = count;
  field->displayStart = 0;
  field->selectStart = field->selectEnd = -1;
  return 0;
}

int GetKeyInputCursor(int handle) {
  ClearLastError();
  const KeyInputRecord* field = KeyInputAt(handle);
  return field == nullptr ? -1 : field->cursor;
}

int SetKeyInputCursor(int handle, int position) {
  ClearLastError();
  KeyInputRecord* field = KeyInputAt(handle);
  if (field == nullptr) return -1;
  // The position is snapped to a character boundary inside the text, and any selection is dropped.
  field->cursor = ClampToText(field, position);
  field->selectStart = field->selectEnd = -1;
  return 0;
}

int GetKeyInputSelection(int handle, int* start, int* end) {
  ClearLastError();
  const KeyInputRecord* field = KeyInputAt(handle);
  if (field == nullptr) return -1;
  int first = -1, last = -1;
  // The ends are returned in order. When there is no selection, both are -1. Either pointer may be
  // null.
  if (field->selectStart != -1 && field->selectEnd != -1 &&
      field->selectStart != field->selectEnd) {
    first = field->selectStart < field->selectEnd ? field->selectStart : field->selectEnd;
    last = field->selectStart < field->selectEnd ? field->selectEnd : field->selectStart;
  }
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = last;
  return 0;
}

int SetKeyInputSelection(int handle, int start, int end) {
  ClearLastError();
  KeyInputRecord* field = KeyInputAt(handle);
  if (field == nullptr) return -1;
  if (start == -1 || end == -1) {
    field->selectStart = field->selectEnd = -1;
    return 0;
  }
  // Both ends are clamped and the cursor goes to the end. For example, on "abc" with start 5 and
  // end 2, the start becomes 3, the end and cursor 2. Equal ends clear the selection.
  field->selectStart = ClampToText(field, start);
  field->selectEnd = ClampToText(field, end);
  field->cursor = field->selectEnd;
  if (field->selectStart == field->selectEnd) field->selectStart = field->selectEnd = -1;
  return 0;
}

}  // namespace LmLib
