#pragma once
// What the sound system asks of the window and the library's lifecycle, which sit above it. The
// window fills these slots (InstallSoundHooks, window/) before the library starts; while a slot
// is null the sound system does without it as noted.
#include "platform/thread.h"

namespace LmLib {

struct SoundHooksRecord {
  int (*processMessages)();     // one message pass; -1 when quitting (null: nothing is pumped)
  void (*waitWhileInactive)();  // (null: no wait)
  void (*fatalError)(const char* text);  // never returns (null: log the text and abort)
  int (*logicalProcessors)();            // the loading-thread setting (null: 1, no stream thread)
  void* (*mainWindow)();                 // the window that gets MIDI notifications (null: none)
};
extern SoundHooksRecord SoundHooks;

// Sound's own platform part: the stream thread at time-critical priority. Null on failure.
PlatformThread SoundStartServiceThread(PlatformThreadProc proc, void* argument);

// Helpers over the slots.
int SoundProcessMessages();
void SoundWaitWhileInactive();
[[noreturn]] void SoundFatalError(const char* text);
int SoundLogicalProcessors();
void* SoundMainWindow();

}  // namespace LmLib
