// A key-input field fed with pasted text and typed keys: the clipboard holds outside bytes
// (whatever another program put there), Ctrl+V types them into the field, and editing keys,
// Shift selections, copies and cuts go on around them. After every frame the field must hold
// at most its maximum length of whole characters, keep its cursor and selection on its text,
// and keep its restrictions.
// Input: flags (bit 0 Escape allowed, 1 single-byte only, 2 numbers only, 3 double-byte only,
// 4 Shift-JIS as the character set, 5 Shift held on odd frames), the maximum length (0 means 1),
// the clipboard's text up to the first zero byte (the clipboard's text ends there), then the
// keys, eight to a frame.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/lifecycle.h"
#include "core/text.h"
#include "textinput/char_buffer.h"
#include "textinput/key_input.h"
#include "textinput/key_input_record.h"
#include "textinput/text_platform_host.h"

using namespace LmLib;

namespace {

constexpr size_t kKeysPerFrame = 8;

bool IsNumberByte(char byte) { return (byte >= '0' && byte <= '9') || byte == '-' || byte == '.'; }

void Check(const KeyInputRecord* f) {
  if (f->length < 0 || f->length > f->maxLength || f->text[f->length] != '\0') __builtin_trap();
  if (f->cursor < 0 || f->cursor > f->length) __builtin_trap();
  if (CharBoundaryAtOrBefore(f, f->cursor) != f->cursor) __builtin_trap();
  for (int edge : {f->selectStart, f->selectEnd})
    if (edge < -1 || edge > f->length) __builtin_trap();
  for (int i = 0; i < f->length;) {
    const int step = CharLengthAt(f, i);
    if (f->singleByteOnly && step != 1) __builtin_trap();
    if (f->doubleByteOnly && step != 2 && i + 1 < f->length) __builtin_trap();
    if (f->numbersOnly && !IsNumberByte(f->text[i])) __builtin_trap();
    i += step;
  }
}

// What a game reads back: zero-terminated, whole characters, never more than the buffer holds.
void ReadBack(int handle, const KeyInputRecord* f) {
  for (int size : {1, 2, 3, f->length + 1}) {
    char buffer[260];
    memset(buffer, 0x55, sizeof buffer);
    const int length = GetKeyInputText(handle, buffer, size);
    if (length < 0 || length >= size || buffer[length] != '\0' || buffer[size] != 0x55)
      __builtin_trap();
    if (WholeCharBytes(f->text, f->length, length) != length) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  const uint8_t flags = data[0];
  const int maxLength = data[1] == 0 ? 1 : data[1];
  const uint8_t* end = data + size;
  const uint8_t* text = data + 2;
  const uint8_t* zero = static_cast<const uint8_t*>(memchr(text, 0, size_t(end - text)));
  const uint8_t* keys = zero ? zero + 1 : end;

  SetLibraryCharSet(flags & 16 ? kCharSetShiftJis : kCharSetDefault);
  TypedTextHost = {};
  TypedTextHost.clipboard.assign(reinterpret_cast<const char*>(text),
                                 size_t((zero ? zero : end) - text));
  TypedTextHost.clipboardHasText = true;
  InitCharInput();
  LmLib::LibraryInitialised = 1;  // fields are made while the library runs
  const int handle =
      MakeKeyInput(maxLength, flags & 1, (flags >> 1) & 1, (flags >> 2) & 1, (flags >> 3) & 1);
  if (handle == -1 || SetActiveKeyInput(handle) != 0) __builtin_trap();
  const KeyInputRecord* field = KeyInputAt(handle);
  int frame = 0;
  for (const uint8_t* k = keys; k < end; k += kKeysPerFrame, ++frame) {
    TypedTextHost.shiftDown = (flags & 32) && (frame & 1);
    for (const uint8_t* b = k; b < end && b < k + kKeysPerFrame; ++b) PushInputChar(*b);
    ProcessKeyInput();
    Check(field);
    if (field->ended) SetActiveKeyInput(handle);  // typing goes on after Enter or Escape
  }
  ProcessKeyInput();
  Check(field);
  ReadBack(handle, field);
  ResetKeyInput();
  ClearCharBuffer();
  return 0;
}
