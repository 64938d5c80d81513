// The fatal exit every floor may take: the line goes to the log, the start-up sequence above
// undoes what it can (through LifecycleHooks), and the process ends.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "base/lifecycle.h"
#include "core/log.h"

#if defined(LM_WIN32)
#include <windows.h>

#include "base/library_lock.h"
#endif

namespace LmLib {

void FatalError(const char* text) {
  LogAdd(text);
  LogAdd("\n");
  if (LifecycleHooks.shutDownForFatal) LifecycleHooks.shutDownForFatal();
#if defined(LM_WIN32)
  TearDownLibraryLock();
  ExitProcess(static_cast<UINT>(-1));
#else
  fprintf(stderr, "fatal: %s\n", text);
  abort();
#endif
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
