// The stream thread: on machines with more than one logical processor it feeds the streams
// every 30 ms at time-critical priority; elsewhere the message processing does it.
#include "sound/soft_sound.h"
#include "sound/sound_capture.h"
#include "sound/sound_hooks.h"
#include "sound/sound_state.h"

namespace LmLib {

namespace {

unsigned LM_THREAD_CALL StreamThreadMain(void*) {
  while (SoundState.streamThreadState == 0 && SoundState.started) {
    RunSoundServices();
    PlatformSleep(30);
  }
  SoundState.streamThreadState = 2;
  return 0;
}

}  // namespace

void RunSoundServices() {
  StreamLockEnter();
  ServiceStreams();
  PlatformLockEnter(&SoundState.playerLock);
  ServiceSoftPlayers();
  // The capture mixes what the services just wrote, under both locks (stream first).
  ServiceCapture();
  PlatformLockLeave(&SoundState.playerLock);
  StreamLockLeave();
}

int StartStreamThread() {
  if (SoundLogicalProcessors() <= 1) return 0;
  SoundState.streamThreadState = 0;
  SoundState.streamThread = SoundStartServiceThread(StreamThreadMain, nullptr);
  return SoundState.streamThread ? 0 : -1;
}

void StopStreamThread() {
  if (!SoundState.streamThread) return;
  SoundState.streamThreadState = 1;
  // The message processing keeps running meanwhile: a stream refill may wait on the window.
  while (SoundState.streamThreadState != 2) {
    if (SoundProcessMessages() != 0) {
      // The window is gone: nothing more to pump, just wait for the thread.
      while (SoundState.streamThreadState != 2) PlatformSleep(2);
      break;
    }
    PlatformSleep(2);
  }
  PlatformThreadJoin(SoundState.streamThread);
  SoundState.streamThread = nullptr;
}

// Message processing on single-processor machines: the streams advance only while it runs.
void SoundFrameServices() {
  if (!SoundState.started || SoundState.streamThread) return;
  RunSoundServices();
}

}  // namespace LmLib
