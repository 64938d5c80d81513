// What the loading threads need beyond threads, events, locks and the clock: a lower
// scheduling priority for the workers and the fatal end of the program.
#include "core/log.h"
#include "file/async_state.h"
#include "platform/clock.h"

#if defined(LM_WIN32)
#include <windows.h>

#include "base/clock.h"
#include "base/lifecycle.h"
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

uint32_t AsyncNow() {
  const int now = ClockMilliseconds();
  return now >= 0 ? static_cast<uint32_t>(now) : PlatformMilliseconds();
}

#else

namespace {

[[noreturn]] void AbortWithLine(const char* text) {
  LogAdd(text);
  LogAdd("\n");
  std::abort();
}

}  // namespace

void (*AsyncFatalHook)(const char* text) = AbortWithLine;

uint32_t AsyncNow() { return PlatformMilliseconds(); }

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
