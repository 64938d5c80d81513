// The platform-independent half of sound start-up and shut-down: handle types, locks, the
// stream list and the stream thread.
#include <cstring>

#include "core/log.h"
#include "sound/sound.h"
#include "sound/sound_state.h"

namespace LmLib {

SoundStateRecord SoundState;
int SoundMode = 0;
int SoftwareMixing = 0;
int SoftwareBuffers = 0;
SoundLoadSettingsRecord SoundLoadSettings = {0, 0, 2, 0};

int SoundTableStart();

// Step one of the start: the handle types and the locks.
int StartSoundTables() {
  if (SoundTableStart() != 0) return -1;
  PlatformLockInit(&SoundState.streamLock);
  PlatformLockInit(&SoundState.playerLock);
  return 0;
}

void EndSoundTables() {
  HandleTableTerm(&SoundTable);
  PlatformLockTerm(&SoundState.streamLock);
  PlatformLockTerm(&SoundState.playerLock);
}

// The last steps: load settings, an empty stream list, started, and the stream thread.
void FinishSoundStart() {
  SoundLoadSettings.loadType = 0;
  SoundLoadSettings.bytesPerSample = 2;
  HandleListInit(&SoundState.streamHead, &SoundState.streamTail);
  SoundState.started = 1;
  StartStreamThread();
}

void EndSoundHandles() {
  StopStreamThread();
  HandleDeleteAll(&SoundTable, nullptr);
  SoundState.started = 0;
  EndSoundTables();
}

// DirectMusic (mode 1) is not part of this build: only mode 0 is accepted.
int SetSoundMode(int mode) {
  if (SoundState.started || mode != 0) return -1;
  SoundMode = mode;
  return 0;
}

int SetSoftwareMixing(int flag) {
  if (SoundState.started) return -1;
  SoftwareMixing = flag ? 1 : 0;
  return 0;
}

int SetSoftwareSoundBuffers(int flag) {
  if (SoundState.started) return -1;
  SoftwareBuffers = flag ? 1 : 0;
  return 0;
}

int SetSoundLoadType(int type) {
  if (type != 0 && type != 2 && type != 3) return -1;
  SoundLoadSettings.loadType = type;
  return 0;
}

int SetSoundExcludedFormats(int bits) {
  SoundLoadSettings.excludedFormats = bits;
  return 0;
}

int SetSoundBytesPerSample(int bytes) {
  if (bytes != 1 && bytes != 2) return -1;
  SoundLoadSettings.bytesPerSample = bytes;
  return 0;
}

}  // namespace LmLib
