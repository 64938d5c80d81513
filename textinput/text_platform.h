#pragma once
// What typed-text processing needs from the platform: the clipboard, the Shift keys, the
// millisecond clock and the input method's per-frame work. The Windows build answers from the
// system (text_platform_win32.cpp); the host build from a stand-in that tests drive
// (text_platform_host.h).

namespace LmLib {

// Puts count bytes of text on the clipboard. Returns 0, or -1.
int ClipboardWriteText(const char* bytes, int count);
// Stocks every byte of the clipboard's text in the character buffer, where it is typed, except
// Ctrl+V's own code (PastedByteIsTyped). Returns the number of bytes of the clipboard's text, or
// -1 when the clipboard holds no text.
int ClipboardPasteText();
// Another program's text may hold any byte: a Ctrl+V code (22) among it, typed, would paste the
// same text again and again and never let the frame end.
inline bool PastedByteIsTyped(unsigned char byte) { return byte != 22; }
// 1 while a Shift key is held (scan codes 42 and 54).
int ShiftKeyDown();
int TypedTextMilliseconds();
// Before the typed characters of a frame: the input method's reset steps after reactivation,
// then the composition limit for the active field with `room` bytes left.
void ImeRunResetSteps();
void ImeLimitComposition(int room);
// SetImeUse (key_input.h) is also answered here: the input method's switch.

}  // namespace LmLib
