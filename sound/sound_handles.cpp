// The sound handle type: creation of the record's defaults, the check, and deletion, which
// frees everything the record owns.
#include <cstring>

#include "core/memory.h"
#include "core/log_lines.h"
#include "sound/sound.h"
#include "sound/sound_state.h"

namespace LmLib {

// Holds every sound record; SoundCheck returns null for any handle while sound is not started.
HandleTable SoundTable;

namespace {

// -1 marks no borrowed stream buffer and no current user of this record's buffer.
void InitSoundRecord(HandleHeader* header) {
  auto* s = reinterpret_cast<SoundRecord*>(header);
  s->sharedBufferHandle = -1;
  s->bufferUser = -1;
  s->writeCursor = kWriteCursorUnset;
  s->volume = 0;
}

// Data shared between handles stays until the last of them is deleted.
void DropSharedData(SoundRecord* s) {
  // With an original and one duplicate the count is 2: the first delete drops it to 1 and leaves
  // the data in place. Uncounted data is freed directly.
  if (s->dataRefs) {
    if (--*s->dataRefs <= 0) {
      TrackedFree(s->dataRefs);
      if (s->data) TrackedFree(s->data);
    }
  } else if (s->data) {
    TrackedFree(s->data);
  }
  s->dataRefs = nullptr;
  s->data = nullptr;
  s->dataSize = 0;
}

// Runs under the stream lock, so the stream is stopped and taken off the stream list before its
// buffers go.
int DeleteSoundRecord(HandleHeader* header) {
  auto* s = reinterpret_cast<SoundRecord*>(header);
  StreamLockEnter();
  if (s->kind == kSoundStream) {
    StopStream(s);
    RemoveFromStreamList(s);
    ReleaseStreamPieces(s);
    // A handle borrowing another's stream buffer gives it back; the owner keeps it.
    if (s->sharedBufferHandle != -1) {
      SoundRecord* owner = SoundCheck(s->sharedBufferHandle);
      if (owner) {
        owner->sharerCount--;
        // Cleared only when this handle is the owner's current user.
        if (owner->bufferUser == s->header.handle) owner->bufferUser = -1;
      }
      // Zeroing the borrowed slot clears its inUse, so ReleaseSoundBuffers below does not release
      // the owner's buffer.
      memset(&s->buffers[0], 0, sizeof(s->buffers[0]));
      s->bufferCount = 0;
    }
  }
  ReleaseSoundBuffers(s);
  DropSharedData(s);
  StreamLockLeave();
  return 0;
}

}  // namespace

int SoundTableStart() {
  return HandleTableInit(&SoundTable, 0x0C000000, sizeof(SoundRecord), 32768, InitSoundRecord,
                         DeleteSoundRecord, "サウンド");
}

SoundRecord* SoundCheck(int handle) {
  if (!SoundState.started) return nullptr;
  return HandleRecord<SoundRecord>(&SoundTable, handle);
}

// Walks every slot rather than just bufferCount, and clears each sharesData flag.
void ReleaseSoundBuffers(SoundRecord* s) {
  for (int i = 0; i < kMaxSoundBuffers; ++i) {
    if (s->buffers[i].inUse) {
      BufferStop(&s->buffers[i]);
      BufferRelease(&s->buffers[i]);
    }
    s->sharesData[i] = 0;
  }
  s->bufferCount = 0;
}

int DeleteSound(int handle) {
  ClearLastError();
  if (!SoundState.started) return -1;
  return HandleDelete(&SoundTable, handle);
}

int DeleteAllSounds() {
  ClearLastError();
  if (!SoundState.started) return -1;
  return HandleDeleteAll(&SoundTable, nullptr);
}

// Clamps to -10000..0 hundredths of a dB (500 becomes 0, -20000 becomes -10000) and applies the
// value to every buffer under the stream lock.
int SetSoundVolume(int handle, int hundredthsDb) {
  ClearLastError();
  SoundRecord* s = SoundCheck(handle);
  if (!s) return -1;
  if (hundredthsDb > 0) hundredthsDb = 0;
  if (hundredthsDb < -10000) hundredthsDb = -10000;
  StreamLockEnter();
  s->volume = hundredthsDb;
  for (int i = 0; i < s->bufferCount; ++i) BufferSetVolume(&s->buffers[i], hundredthsDb);
  StreamLockLeave();
  return 0;
}

int SetSoundPan(int handle, int pan) {
  ClearLastError();
  SoundRecord* s = SoundCheck(handle);
  if (!s) return -1;
  if (pan > 10000) pan = 10000;
  if (pan < -10000) pan = -10000;
  StreamLockEnter();
  s->pan = pan;
  for (int i = 0; i < s->bufferCount; ++i) BufferSetPan(&s->buffers[i], pan);
  StreamLockLeave();
  return 0;
}

int SetSoundFrequency(int handle, int hertz) {
  ClearLastError();
  SoundRecord* s = SoundCheck(handle);
  if (!s || hertz < 0) return -1;
  StreamLockEnter();
  // A value of 0 returns the sound to its format's own rate.
  s->frequency = hertz ? static_cast<uint32_t>(hertz) : s->format.samplesPerSec;
  for (int i = 0; i < s->bufferCount; ++i) BufferSetFrequency(&s->buffers[i], s->frequency);
  StreamLockLeave();
  return 0;
}

// Only stores the value and its flag; no buffer is touched, so no lock is taken.
int SetNextPlayVolume(int handle, int hundredthsDb) {
  ClearLastError();
  SoundRecord* s = SoundCheck(handle);
  if (!s) return -1;
  s->nextVolume = hundredthsDb > 0 ? 0 : hundredthsDb < -10000 ? -10000 : hundredthsDb;
  s->nextVolumeSet = 1;
  return 0;
}

int SetNextPlayPan(int handle, int pan) {
  ClearLastError();
  SoundRecord* s = SoundCheck(handle);
  if (!s) return -1;
  s->nextPan = pan > 10000 ? 10000 : pan < -10000 ? -10000 : pan;
  s->nextPanSet = 1;
  return 0;
}

int SetNextPlayFrequency(int handle, int hertz) {
  ClearLastError();
  SoundRecord* s = SoundCheck(handle);
  if (!s || hertz < 0) return -1;
  // Unlike volume and pan, this is not clamped beyond rejecting negative values.
  s->nextFrequency = hertz;
  s->nextFrequencySet = 1;
  return 0;
}

}  // namespace LmLib
