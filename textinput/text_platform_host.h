#pragma once
// The host build's stand-in for the platform side of typed text: a clipboard in memory, a
// Shift key that tests press, and a record of the input method's switch.
#include <string>

namespace LmLib {

struct TypedTextHostRecord {
  bool clipboardHasText;
  std::string clipboard;
  int shiftDown;
  int imeUse;
  int milliseconds;
};
extern TypedTextHostRecord TypedTextHost;

}  // namespace LmLib
