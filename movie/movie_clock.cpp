// The clock movies without a sound track run by.
#include <chrono>

#include "movie/movie.h"

namespace LmLib {

namespace {
int64_t LibraryMicroseconds() {
#if defined(LM_WIN32)
  return ClockMicroseconds(0);
#else
  // The library's microsecond clock is part of the Windows build; elsewhere the steady clock.
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
#endif
}
}  // namespace

int64_t (*MovieClock)() = LibraryMicroseconds;

}  // namespace LmLib
