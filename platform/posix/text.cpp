#include "platform/text.h"

#include <iconv.h>

namespace LmLib {

size_t PlatformCp932ToUtf8(const char* text, size_t length, char* out, size_t outSize) {
  if (outSize == 0) return 0;
  out[0] = '\0';
  iconv_t converter = iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) return 0;
  char* in = const_cast<char*>(text);
  size_t inLeft = length;
  char* write = out;
  size_t outLeft = outSize - 1;
  // iconv stops before a character that does not fit or cannot be converted: what came before
  // stays, which is what a cut line should show.
  iconv(converter, &in, &inLeft, &write, &outLeft);
  iconv_close(converter);
  *write = '\0';
  return static_cast<size_t>(write - out);
}

}  // namespace LmLib
