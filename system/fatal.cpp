#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/log.h"
#include "system/library.h"
#include "system/library_lock.h"
#include "system/lifecycle.h"

namespace LmLib {

void FatalError(const char* text) {
  LogAdd(text);
  LogAdd("\n");
  if (LibraryInitialised || LibraryStarting) ShutDownSequence();
  TearDownLibraryLock();
  ExitProcess(static_cast<UINT>(-1));
}

void FatalErrorFormat(const char* format, ...) {
  char buffer[1024];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  FatalError(buffer);
}

}  // namespace LmLib
