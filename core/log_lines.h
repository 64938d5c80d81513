#pragma once
// The log's lines as the program sees them: GetLastErrorText and SetLogCallback are public
// (LmLib.h).
#include <cstddef>

#include "LmLib.h"

namespace LmLib {

// Takes a piece of log text as it is written (CP932); each line it completes goes to the
// callback and, when it reports a failure, becomes the last error.
void LogLinesTake(const char* text, size_t length);
// True for a line that reports a failure.
bool IsFailureLine(const char* cp932Line);
// Set while a failure's text is kept; public operations clear it first, so the text belongs to
// the last call. Inline and a plain flag: the drawing operations run thousands of times a frame.
extern int LastErrorSet;
inline void ClearLastError() {
  if (LastErrorSet) LastErrorSet = 0;
}

}  // namespace LmLib
