#pragma once
// The records behind key-input handles and the state of typed text, shared by the files of
// this folder.
#include <cstdint>

namespace LmLib {

constexpr int kKeyInputTypeBits = 0x24000000;  // handle type 9
constexpr int kKeyInputSlots = 256;

struct KeyInputRecord {
  int inUse;
  int checkNumber;
  int ended;                   // Enter or Escape was pressed
  int cancelled;               // Escape
  int maxLength;               // bytes
  int selectStart, selectEnd;  // -1: no selection; start may lie after end
  int displayStart;
  int cursor;  // byte index
  int length;
  char* text;  // maxLength + 1 bytes, always zero-terminated
  int escapeAllowed;
  int singleByteOnly;
  int numbersOnly;
  int doubleByteOnly;
};

struct KeyInputTableRecord {
  KeyInputRecord records[kKeyInputSlots];
  int nextCheck;
  int activeHandle;  // -1: none
};
extern KeyInputTableRecord KeyInputTable;

// The record of a valid handle, or null.
KeyInputRecord* KeyInputAt(int handle);
int KeyInputCount();

// Editing operations on a record (key_input_edit.cpp).
// Length in bytes (1 or 2) of the character that starts at position.
int CharLengthAt(const KeyInputRecord* field, int position);
// Start of the character that ends at position (position > 0).
int CharStartBefore(const KeyInputRecord* field, int position);
// The nearest character boundary at or before position.
int CharBoundaryAtOrBefore(const KeyInputRecord* field, int position);
void DeleteSelection(KeyInputRecord* field);
// Applies one character taken from the character buffer (count 1 or 2 bytes).
void ApplyInputChar(KeyInputRecord* field, const char bytes[2], int count);
// Bytes of the text that fit in limit bytes without splitting a character.
int WholeCharBytes(const char* text, int length, int limit);

}  // namespace LmLib
