// The library's character set and the lead-byte rule every text walk follows.
#include "core/text.h"

namespace LmLib {

namespace {
int gCharSet = kCharSetDefault;
int gCodePage = 0;
}  // namespace

void SetLibraryCharSet(int charSet) { gCharSet = charSet; }
int LibraryCharSet() { return gCharSet; }
void SetLibraryCodePage(int codePage) { gCodePage = codePage; }
int LibraryCodePage() { return gCodePage; }

// Only the first choice sticks: once the character set is no longer the default, later calls
// change nothing. Code pages 932, 949, 950 and 936 each pick their own set and keep that page. Any
// other code page picks Shift JIS with code page 0.
void ChooseLibraryCharSet(int oemCodePage) {
  if (gCharSet != kCharSetDefault) return;
  switch (oemCodePage) {
    case 932:
      gCharSet = kCharSetShiftJis;
      gCodePage = 932;
      break;
    case 949:
      gCharSet = kCharSetKorean;
      gCodePage = 949;
      break;
    case 950:
      gCharSet = kCharSetBig5;
      gCodePage = 950;
      break;
    case 936:
      gCharSet = kCharSetGb2312;
      gCodePage = 936;
      break;
    default:
      gCharSet = kCharSetShiftJis;
      gCodePage = 0;
      break;
  }
}

int IsLeadByte(unsigned char byte, int charSet) {
  // Korean, Big5 and GB2312 take every byte from 0x80 up as a lead byte. Every other code, the
  // default included, falls through to the Shift JIS ranges.
  if (charSet == kCharSetKorean || charSet == kCharSetBig5 || charSet == kCharSetGb2312) {
    return byte >= 0x80 ? 1 : 0;
  }
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC) ? 1 : 0;
}

int CharKindAt(const char* text, int position, int charSet) {
  if (position < 0) return -1;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  // The walk starts at the beginning because a byte on its own cannot tell a lead from a trail. In
  // "A", lead, trail, position 2 is reached as i + 1 after the lead at 1, so the answer is 2.
  for (int i = 0;;) {
    if (bytes[i] == 0) return -1;
    if (!IsLeadByte(bytes[i], charSet)) {
      if (i == position) return 0;
      i += 1;
      continue;
    }
    if (i == position) return 1;
    if (bytes[i + 1] == 0) return -1;  // a lead byte cut off by the end
    if (i + 1 == position) return 2;
    i += 2;
  }
}

}  // namespace LmLib
