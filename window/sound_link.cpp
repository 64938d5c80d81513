// What the sound system asks of the window and the lifecycle: the message pass it runs while it
// waits, the wait while inactive, the fatal exit and the processor count.
#include "base/lifecycle.h"
#include "base/system_facts.h"
#include "sound/sound_hooks.h"
#include "window/window.h"

namespace LmLib {

namespace {

void WaitIfInactive() {
  if (!WindowState.windowActive) WaitWhileInactive();
}

void Fatal(const char* text) { FatalError(text); }

int LoadingThreads() { return SystemFacts.loadingThreads; }

void* MainWindow() { return WindowState.mainWindow; }

}  // namespace

void InstallSoundHooks() {
  SoundHooks.processMessages = PumpMessagesBody;
  SoundHooks.waitWhileInactive = WaitIfInactive;
  SoundHooks.fatalError = Fatal;
  SoundHooks.logicalProcessors = LoadingThreads;
  SoundHooks.mainWindow = MainWindow;
}

}  // namespace LmLib
