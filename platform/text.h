#pragma once
// Code-page conversion for the library's own texts, which are CP932.
#include <cstddef>

namespace LmLib {

// Converts length bytes of CP932 text to UTF-8 in out (room for outSize bytes, zero-terminated;
// a character that does not fit is left out whole). Returns the bytes written before the zero.
size_t PlatformCp932ToUtf8(const char* text, size_t length, char* out, size_t outSize);

}  // namespace LmLib
