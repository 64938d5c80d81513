/*
 * Sends debug text to the optional hook first, then always to the debugger output.
 */
#include "platform/debug.h"

#include <windows.h>

namespace LmLib {

void (*PlatformDebugOutputHook)(const char* text) = nullptr;

void PlatformDebugOutput(const char* text) {
  if (PlatformDebugOutputHook) PlatformDebugOutputHook(text);
  OutputDebugStringA(text);
}

}  // namespace LmLib
