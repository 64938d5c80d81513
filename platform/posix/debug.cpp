#include "platform/debug.h"

namespace LmLib {

void (*PlatformDebugOutputHook)(const char* text) = nullptr;

// The host build has no debugger channel; tests watch it through the hook.
void PlatformDebugOutput(const char* text) {
  if (PlatformDebugOutputHook) PlatformDebugOutputHook(text);
}

}  // namespace LmLib
