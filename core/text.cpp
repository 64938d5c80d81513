// Text and memory routines. Walks that look at characters step over double-byte characters
// whole, by the library's character set.
#include "core/text.h"

#include <cstdio>
#include <cstring>

namespace LmLib {

namespace {

// Bytes in the character that starts at text (1 or 2); a lead byte at the very end counts as 1
// so that no walk steps over the terminator.
int CharBytes(const unsigned char* text, int charSet) {
  // Because of the && order, text[1] is read only after a lead byte, and a lead byte is never the
  // terminator, so the read never runs past the end of the string.
  return IsLeadByte(*text, charSet) && text[1] != 0 ? 2 : 1;
}

}  // namespace

void TextCopy(char* destination, const char* source) { std::strcpy(destination, source); }

// A count of 0 or less copies nothing and leaves an empty text. The loop also stops at the
// source's terminator, so a shorter source is copied whole.
void TextCopyBounded(char* destination, const char* source, int count) {
  int i = 0;
  for (; i < count && source[i] != 0; ++i) destination[i] = source[i];
  destination[i] = 0;
}

int TextLength(const char* text) { return static_cast<int>(std::strlen(text)); }

// Only single-byte characters can match, so a trail byte that equals byte is stepped over. Asking
// for byte 0 returns the terminator, as strchr does.
char* TextFindChar(const char* text, int byte) {
  const int charSet = LibraryCharSet();
  const unsigned char wanted = static_cast<unsigned char>(byte);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  for (;;) {
    const int step = CharBytes(p, charSet);
    // The match is tested before the end, which is what lets byte 0 find the terminator.
    if (step == 1 && *p == wanted) return const_cast<char*>(reinterpret_cast<const char*>(p));
    if (*p == 0) return nullptr;
    p += step;
  }
}

int TextEqual(const char* a, const char* b) { return std::strcmp(a, b) == 0 ? 0 : 1; }

int TextEqualBounded(const char* a, const char* b, int count) {
  // A count of 0 or less compares as equal without calling strncmp.
  if (count <= 0) return 0;
  return std::strncmp(a, b, static_cast<size_t>(count)) == 0 ? 0 : 1;
}

void TextUpper(char* text) {
  const int charSet = LibraryCharSet();
  unsigned char* p = reinterpret_cast<unsigned char*>(text);
  while (*p != 0) {
    const int step = CharBytes(p, charSet);
    if (step == 1 && *p >= 'a' && *p <= 'z') *p = static_cast<unsigned char>(*p - 'a' + 'A');
    p += step;
  }
}

int TextFormat(char* destination, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int written = TextFormatList(destination, format, arguments);
  va_end(arguments);
  return written;
}

int TextFormatList(char* destination, const char* format, va_list arguments) {
  return std::vsprintf(destination, format, arguments);
}

// Digits are stored lowest first and written out in reverse. For example, 26 in base 16 stores 'a'
// and then '1', giving "1a"; -26 gives "-1a".
char* IntToText(int value, char* destination, int base) {
  if (base < 2 || base > 36) {
    destination[0] = 0;
    return destination;
  }
  // The magnitude as unsigned, so the most negative int needs no special case.
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  char digits[33];
  int count = 0;
  // A do-while loop, so that a value of 0 still writes the single digit "0".
  do {
    const unsigned digit = magnitude % static_cast<unsigned>(base);
    digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
    magnitude /= static_cast<unsigned>(base);
  } while (magnitude != 0);
  char* out = destination;
  if (value < 0) *out++ = '-';
  while (count > 0) *out++ = digits[--count];
  *out = 0;
  return destination;
}

int MemFill(void* buffer, int byte, size_t count) {
  // Returns byte, not buffer. A zero count never reaches memset.
  if (count != 0) std::memset(buffer, byte, count);
  return byte;
}

void IntFill(int* ints, int value, size_t count) {
  for (size_t i = 0; i < count; ++i) ints[i] = value;
}

int MemEqual(const void* a, const void* b, size_t count) {
  // A zero count reports equal without reading either pointer.
  return count == 0 || std::memcmp(a, b, count) == 0 ? 0 : 1;
}

size_t MemMove(void* destination, const void* source, size_t count) {
  // A zero count skips memmove and still returns 0.
  if (count != 0) std::memmove(destination, source, count);
  return count;
}

}  // namespace LmLib
