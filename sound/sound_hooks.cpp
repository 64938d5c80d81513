// The slots the window fills for the sound system, and their fall-backs.
#include "sound/sound_hooks.h"

#include <cstdio>
#include <cstdlib>

#include "core/log.h"

namespace LmLib {

// Every slot starts null, so each helper below takes its fall-back until the window installs its
// hooks.
SoundHooksRecord SoundHooks = {};

int SoundProcessMessages() {
  if (SoundHooks.processMessages) return SoundHooks.processMessages();
  // With no hook, a short sleep and a result of 0 keep polling loops such as WaitUntilSilent
  // waiting instead of spinning.
  PlatformSleep(1);
  return 0;
}

void SoundWaitWhileInactive() {
  if (SoundHooks.waitWhileInactive) SoundHooks.waitWhileInactive();
}

void SoundFatalError(const char* text) {
  // A hook that does return still falls through to the log line, stderr and abort, so this
  // function never returns.
  if (SoundHooks.fatalError) SoundHooks.fatalError(text);
  LogAddFormat("%s", text);
  std::fprintf(stderr, "%s\n", text);
  std::abort();
}

void* SoundMainWindow() { return SoundHooks.mainWindow ? SoundHooks.mainWindow() : nullptr; }

int SoundLogicalProcessors() {
  return SoundHooks.logicalProcessors ? SoundHooks.logicalProcessors() : 1;
}

}  // namespace LmLib
