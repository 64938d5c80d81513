#pragma once
// The sanitizer build's leak checker, asked between inputs or cases so that a leak is put down to
// the one that caused it. A build without it (ThreadSanitizer, no sanitizers) checks nothing.
#include <sanitizer/lsan_interface.h>

namespace fuzzreplay {

// 0, or nonzero after LeakSanitizer reported blocks nothing points to any more.
inline int LeakCheck() {
#if defined(__SANITIZE_ADDRESS__)
  return __lsan_do_recoverable_leak_check();
#else
  return 0;
#endif
}

}  // namespace fuzzreplay
