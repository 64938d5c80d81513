#include "platform/text.h"

#include <windows.h>

#include <cstring>

namespace LmLib {

namespace {

// Room from the platform heap: the memory manager logs, and the log converts through here.
void* Room(size_t bytes) { return HeapAlloc(GetProcessHeap(), 0, bytes); }
void Free(void* block) { HeapFree(GetProcessHeap(), 0, block); }

}  // namespace

size_t PlatformCp932ToUtf8(const char* text, size_t length, char* out, size_t outSize) {
  if (outSize == 0) return 0;
  out[0] = '\0';
  if (length == 0 || length > 0x7FFFFFFF) return 0;
  const int inCount = static_cast<int>(length);
  const int wideCount = MultiByteToWideChar(932, 0, text, inCount, nullptr, 0);
  if (wideCount <= 0) return 0;
  wchar_t* wide = static_cast<wchar_t*>(Room(static_cast<size_t>(wideCount) * sizeof(wchar_t)));
  if (wide == nullptr) return 0;
  MultiByteToWideChar(932, 0, text, inCount, wide, wideCount);
  const int utf8Count =
      WideCharToMultiByte(CP_UTF8, 0, wide, wideCount, nullptr, 0, nullptr, nullptr);
  char* utf8 = utf8Count > 0 ? static_cast<char*>(Room(static_cast<size_t>(utf8Count))) : nullptr;
  size_t written = 0;
  if (utf8 != nullptr) {
    WideCharToMultiByte(CP_UTF8, 0, wide, wideCount, utf8, utf8Count, nullptr, nullptr);
    written = static_cast<size_t>(utf8Count);
    if (written > outSize - 1) {
      // Cut before the character that does not fit: back up over continuation bytes.
      written = outSize - 1;
      while (written > 0 && (static_cast<unsigned char>(utf8[written]) & 0xC0) == 0x80) --written;
    }
    memcpy(out, utf8, written);
    Free(utf8);
  }
  Free(wide);
  out[written] = '\0';
  return written;
}

}  // namespace LmLib
