// The platform-independent half of sound start-up and shut-down: handle types, locks, the
// stream list and the stream thread.
#include <cstring>

#include "core/log.h"
#include "core/log_lines.h"
#include "sound/music.h"
#include "sound/soft_sound.h"
#include "sound/sound_capture.h"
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
  if (SoftSoundTableStart() != 0 || MusicTableStart() != 0) {
    HandleTableTerm(&SoundTable);
    HandleTableTerm(&SoftSoundTable);
    return -1;
  }
  PlatformLockInit(&SoundState.streamLock);
  PlatformLockInit(&SoundState.playerLock);
  return 0;
}

void EndSoundTables() {
  HandleTableTerm(&SoundTable);
  HandleTableTerm(&SoftSoundTable);
  HandleTableTerm(&MusicTable);
  PlatformLockTerm(&SoundState.streamLock);
  PlatformLockTerm(&SoundState.playerLock);
}

// The last steps: load settings, an empty stream list, started, and the stream thread.
void FinishSoundStart() {
  SoundLoadSettings.loadType = 0;
  SoundLoadSettings.bytesPerSample = 2;
  HandleListInit(&SoundState.streamHead, &SoundState.streamTail);
  HandleListInit(&SoundState.playerHead, &SoundState.playerTail);
  SoundState.started = 1;
  StartStreamThread();
}

void EndSoundHandles() {
  StopStreamThread();
  CompleteCaptureFile();
  HandleDeleteAll(&SoundTable, nullptr);
  DeleteAllSoftSoundsForEnd();
  HandleDeleteAll(&MusicTable, nullptr);
  StopPlayingMusic();  // the temporary MIDI file goes with the last piece
  SoundState.started = 0;
  EndSoundTables();
}

// DirectMusic (mode 1) is not part of this build: only mode 0 is accepted. (Wine 8, where the
// library is tested, creates the DirectMusic objects but loads a MIDI segment with length 0 and
// never plays it, so a mode-1 path could not be shown to work.)
int SetSoundMode(int mode) {
  ClearLastError();
  if (SoundState.started || mode != 0) return -1;
  SoundMode = mode;
  return 0;
}

int SetSoftwareMixing(int flag) {
  ClearLastError();
  if (SoundState.started) return -1;
  SoftwareMixing = flag ? 1 : 0;
  return 0;
}

int SetSoftwareSoundBuffers(int flag) {
  ClearLastError();
  if (SoundState.started) return -1;
  SoftwareBuffers = flag ? 1 : 0;
  return 0;
}

int SetSoundLoadType(int type) {
  ClearLastError();
  if (type != 0 && type != 2 && type != 3) return -1;
  SoundLoadSettings.loadType = type;
  return 0;
}

int SetSoundExcludedFormats(int bits) {
  ClearLastError();
  SoundLoadSettings.excludedFormats = bits;
  return 0;
}

int SetSoundBytesPerSample(int bytes) {
  ClearLastError();
  if (bytes != 1 && bytes != 2) return -1;
  SoundLoadSettings.bytesPerSample = bytes;
  return 0;
}

}  // namespace LmLib
