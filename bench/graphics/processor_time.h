#pragma once
// Processor time of the whole process, the driver's threads included: the work a frame costs,
// which other programs on the machine do not stretch the way they stretch the clock. Shared by
// the sprite benchmark and its plain Direct3D reference, which uses nothing else of ours.
#include <windows.h>

#include <cstdint>

inline double ProcessorSeconds() {
  FILETIME created, ended, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
  auto value = [](const FILETIME& t) {
    return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
  };
  return value(kernel) + value(user);
}
