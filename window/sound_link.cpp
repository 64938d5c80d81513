// What the sound system asks of the window and the lifecycle: the message pass it runs while it
// waits, the wait while inactive, the fatal exit and the processor count.
#include "base/lifecycle.h"
#include "base/system_facts.h"
#include "sound/sound_hooks.h"
#include "window/window.h"

namespace LmLib {

namespace {

void WaitIfInactive() {
  if (!WindowState.WindowActive) WaitWhileInactive();
}

void Fatal(const char* text) { FatalError(text); }

int LoadingThreads() { return SystemFacts.loadingThreads; }

}  // namespace

void InstallSoundHooks() {
  SoundHooks.ProcessMessages = PumpMessagesBody;
  SoundHooks.WaitWhileInactive = WaitIfInactive;
  SoundHooks.FatalError = Fatal;
  SoundHooks.LogicalProcessors = LoadingThreads;
}

}  // namespace LmLib
