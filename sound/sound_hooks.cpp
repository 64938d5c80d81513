// The slots the window fills for the sound system, and their fall-backs.
#include "sound/sound_hooks.h"

#include <cstdio>
#include <cstdlib>

#include "core/log.h"

namespace LmLib {

SoundHooksRecord SoundHooks = {};

int SoundProcessMessages() {
  if (SoundHooks.ProcessMessages) return SoundHooks.ProcessMessages();
  PlatformSleep(1);
  return 0;
}

void SoundWaitWhileInactive() {
  if (SoundHooks.WaitWhileInactive) SoundHooks.WaitWhileInactive();
}

void SoundFatalError(const char* text) {
  if (SoundHooks.FatalError) SoundHooks.FatalError(text);
  LogAddFormat("%s", text);
  std::fprintf(stderr, "%s\n", text);
  std::abort();
}

int SoundLogicalProcessors() {
  return SoundHooks.LogicalProcessors ? SoundHooks.LogicalProcessors() : 1;
}

}  // namespace LmLib
