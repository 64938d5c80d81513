#pragma once
// A free-running millisecond counter for the portable modules (GetTickCount on Windows,
// CLOCK_MONOTONIC on POSIX). Wraps after 2^32 ms like the platform's.
#include <cstdint>

namespace LmLib {

uint32_t PlatformMilliseconds();

}  // namespace LmLib
