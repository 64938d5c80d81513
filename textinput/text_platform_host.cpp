// Host build: the platform side of typed text as a stand-in the tests set directly.
#include "textinput/text_platform_host.h"
#include "core/log_lines.h"

#include "textinput/char_buffer.h"
#include "textinput/key_input.h"
#include "textinput/text_platform.h"

namespace LmLib {

// The single record every host function reads or writes; tests set its fields directly.
TypedTextHostRecord TypedTextHost;

// Keeps exactly count bytes, zero bytes included, and always reports success.
int ClipboardWriteText(const char* bytes, int count) {
  TypedTextHost.clipboard.assign(bytes, static_cast<size_t>(count));
  TypedTextHost.clipboardHasText = true;
  return 0;
}

// Each stored byte except Ctrl+V's code goes to the character buffer in order, yet the returned
// count still includes any skipped bytes.
int ClipboardPasteText() {
  if (!TypedTextHost.clipboardHasText) return -1;
  for (char c : TypedTextHost.clipboard) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (PastedByteIsTyped(byte)) PushInputChar(byte);
  }
  return static_cast<int>(TypedTextHost.clipboard.size());
}

int ShiftKeyDown() { return TypedTextHost.shiftDown; }
int TypedTextMilliseconds() { return TypedTextHost.milliseconds; }
void ImeRunResetSteps() {}
void ImeLimitComposition(int) {}

// Clears the last error, then only records whether the input method is on: any nonzero flag counts
// as on.
int SetImeUse(int flag) {
  ClearLastError();
  TypedTextHost.imeUse = flag != 0;
  return 0;
}

}  // namespace LmLib
