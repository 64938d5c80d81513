/*
 * Turns a library path into POSIX form: each backslash becomes a slash, except the second byte of
 * a double-byte character, which is copied unchanged.
 */
#include "platform/posix/path.h"

namespace LmLib {

static bool IsShiftJisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

std::string PosixPath(const char* path) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p; ++p) {
    if (IsShiftJisLead(*p) && p[1]) {
      out += static_cast<char>(p[0]);
      out += static_cast<char>(p[1]);
      ++p;
    } else {
      out += *p == '\\' ? '/' : static_cast<char>(*p);
    }
  }
  return out;
}

}  // namespace LmLib
