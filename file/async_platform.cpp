// What the loading threads need beyond threads, events, locks and the clock: a lower
// scheduling priority for the workers and the fatal end of the program.
#include "core/log.h"
#include "file/async_state.h"

#if defined(LM_WIN32)
#include <windows.h>

#include "system/lifecycle.h"
#else
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

namespace LmLib {

#if defined(LM_WIN32)

void (*AsyncFatalHook)(const char* text) = FatalError;

void AsyncLowerOwnPriority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST); }

#else

namespace {

[[noreturn]] void AbortWithLine(const char* text) {
  LogAdd(text);
  LogAdd("\n");
  std::abort();
}

}  // namespace

void (*AsyncFatalHook)(const char* text) = AbortWithLine;

// Two steps below the others, like the lowest priority of a normal Windows process. Failing
// (no permission, no such call) leaves the thread as it is.
void AsyncLowerOwnPriority() {
#if defined(SYS_gettid)
  const id_t thread = static_cast<id_t>(syscall(SYS_gettid));
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, thread);
  if (errno == 0) setpriority(PRIO_PROCESS, thread, nice + 2);
#endif
}

#endif

void AsyncFatal(const char* text) {
  if (AsyncFatalHook != nullptr) AsyncFatalHook(text);
}

}  // namespace LmLib
