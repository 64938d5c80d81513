/*
 * Millisecond tick count from GetTickCount, which wraps after about 49.7 days.
 */
#include "platform/clock.h"

#include <windows.h>

namespace LmLib {

uint32_t PlatformMilliseconds() { return GetTickCount(); }

}  // namespace LmLib
