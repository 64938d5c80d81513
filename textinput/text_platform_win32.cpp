// The platform side of typed text on Windows: the system clipboard, the Shift keys of the
// keyboard state and the library's millisecond clock.
#include <windows.h>

#include <cstring>

#include "base/clock.h"
#include "input/input.h"
#include "textinput/char_buffer.h"
#include "textinput/text_platform.h"
#include "window/window.h"

namespace LmLib {

namespace {

constexpr int kScanLeftShift = 42;
constexpr int kScanRightShift = 54;

}  // namespace

int ClipboardWriteText(const char* bytes, int count) {
  if (count < 0) return -1;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(count) + 1);
  if (memory == nullptr) return -1;
  char* text = static_cast<char*>(GlobalLock(memory));
  if (text == nullptr) {
    GlobalFree(memory);
    return -1;
  }
  std::memcpy(text, bytes, static_cast<size_t>(count));
  text[count] = '\0';
  GlobalUnlock(memory);
  if (!OpenClipboard(WindowState.mainWindow)) {
    GlobalFree(memory);
    return -1;
  }
  EmptyClipboard();
  // Once the clipboard has taken the memory it owns it.
  const bool placed = SetClipboardData(CF_TEXT, memory) != nullptr;
  CloseClipboard();
  if (!placed) {
    GlobalFree(memory);
    return -1;
  }
  return 0;
}

int ClipboardPasteText() {
  if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(WindowState.mainWindow)) return -1;
  int count = -1;
  HANDLE memory = GetClipboardData(CF_TEXT);
  const char* text = memory != nullptr ? static_cast<const char*>(GlobalLock(memory)) : nullptr;
  if (text != nullptr) {
    // Another program filled this memory: never read past its size, terminated or not.
    const SIZE_T size = GlobalSize(memory);
    count = 0;
    while (static_cast<SIZE_T>(count) < size && text[count] != '\0') {
      const unsigned char byte = static_cast<unsigned char>(text[count]);
      if (PastedByteIsTyped(byte)) PushInputChar(byte);
      ++count;
    }
    GlobalUnlock(memory);
  }
  CloseClipboard();
  return count;
}

int ShiftKeyDown() { return IsKeyDown(kScanLeftShift) || IsKeyDown(kScanRightShift) ? 1 : 0; }

int TypedTextMilliseconds() { return ClockMilliseconds(); }

}  // namespace LmLib
