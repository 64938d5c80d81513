#pragma once
// The debugger output channel (OutputDebugStringA on Windows).

namespace LmLib {

void PlatformDebugOutput(const char* text);
// Tests install a hook to see what reaches the debugger; null by default.
extern void (*PlatformDebugOutputHook)(const char* text);

}  // namespace LmLib
