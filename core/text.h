#pragma once
// Text and memory helpers that know double-byte character sets: walks over a text step over a
// lead byte and its partner together, so a trail byte (which may be 0x5C "\" or a letter) is
// never taken for a character of its own. Texts are zero-terminated byte strings.
#include <cstdarg>
#include <cstddef>

namespace LmLib {

// Character set codes.
constexpr int kCharSetDefault = 0;
constexpr int kCharSetShiftJis = 1;
constexpr int kCharSetKorean = 2;
constexpr int kCharSetBig5 = 3;
constexpr int kCharSetGb2312 = 4;

void SetLibraryCharSet(int charSet);
int LibraryCharSet();
void SetLibraryCodePage(int codePage);
int LibraryCodePage();
// Window start-up: unless a character set was chosen already, take it from the OEM code page.
void ChooseLibraryCharSet(int oemCodePage);

// 1 when byte begins a double-byte character in the character set, else 0.
int IsLeadByte(unsigned char byte, int charSet);
// 0: position starts a single-byte character; 1: a lead byte; 2: the second byte of a
// double-byte character; -1: the text ends before position.
int CharKindAt(const char* text, int position, int charSet);

void TextCopy(char* destination, const char* source);
// Copies at most count bytes and terminates: the destination needs count + 1 bytes.
void TextCopyBounded(char* destination, const char* source, int count);
int TextLength(const char* text);
// First single-byte character equal to byte (library character set), or null.
char* TextFindChar(const char* text, int byte);
// 0 when equal, 1 otherwise.
int TextEqual(const char* a, const char* b);
int TextEqualBounded(const char* a, const char* b, int count);
// "a"-"z" to "A"-"Z" in place, leaving double-byte characters whole.
void TextUpper(char* text);
// The C vsprintf rules; the caller provides room.
int TextFormat(char* destination, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
int TextFormatList(char* destination, const char* format, va_list arguments);
// Digits of value in base (2-36, lower-case letters above 9), "-" first when negative.
// Needs 34 bytes at most. Another base gives an empty text.
char* IntToText(int value, char* destination, int base);

// Memory.
int MemFill(void* buffer, int byte, size_t count);
void IntFill(int* ints, int value, size_t count);
// 0 when equal (also for count 0), 1 otherwise.
int MemEqual(const void* a, const void* b, size_t count);
// Overlapping areas allowed. Returns count.
size_t MemMove(void* destination, const void* source, size_t count);

}  // namespace LmLib
