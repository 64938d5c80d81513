// Playing, stopping and pausing sound handles.
#include "core/number.h"
#include "core/log_lines.h"
#include "sound/sound.h"
#include "sound/sound_hooks.h"
#include "sound/sound_state.h"

namespace LmLib {

uint64_t StreamPlayedBytes(SoundRecord* s);

// This is the lock that the stream thread and the calls in this file share around stream and
// buffer state.
void StreamLockEnter() { PlatformLockEnter(&SoundState.streamLock); }
void StreamLockLeave() { PlatformLockLeave(&SoundState.streamLock); }

namespace {

// The next-play values win once, then the handle's own.
void ApplyPlayValues(SoundRecord* s, SoundBuffer* b) {
  BufferSetVolume(b, s->nextVolumeSet ? s->nextVolume : s->volume);
  BufferSetPan(b, s->nextPanSet ? s->nextPan : s->pan);
  // A next frequency of 0 or less falls back to the handle's own frequency.
  const uint32_t frequency = s->nextFrequencySet && s->nextFrequency > 0
                                 ? static_cast<uint32_t>(s->nextFrequency)
                                 : s->frequency;
  BufferSetFrequency(b, frequency);
  // The next-play values are cleared, so they apply to this one play only.
  s->nextVolumeSet = s->nextPanSet = s->nextFrequencySet = 0;
}

void WaitUntilSilent(int handle) {
  // The loop ends when the sound stops, when the handle becomes invalid (the check returns -1), or
  // when a message pass returns nonzero.
  while (CheckSoundPlaying(handle) == 1) {
    if (SoundProcessMessages() != 0) break;
    PlatformSleep(1);
  }
}

// A handle that borrows another's stream buffer takes it over from whoever uses it now.
void TakeSharedBuffer(SoundRecord* s) {
  if (s->sharedBufferHandle == -1) return;
  SoundRecord* owner = SoundCheck(s->sharedBufferHandle);
  if (!owner) return;
  // A bufferUser of -1 means the owning handle is using its own buffer. Any other current user has
  // its stream stopped before the buffer changes hands.
  const int user = owner->bufferUser == -1 ? owner->header.handle : owner->bufferUser;
  if (user != s->header.handle) {
    SoundRecord* current = SoundCheck(user);
    if (current) StopStream(current);
  }
  owner->bufferUser = s->header.handle;
}

int PlayStream(SoundRecord* s, int type, int fromTop) {
  StreamLockEnter();
  TakeSharedBuffer(s);
  if (s->streamPlaying) StopStream(s);
  // Types 0 and 1 differ from type 3 in the bit with value 2. Changing between them after the end
  // was reached, or asking for fromTop, starts again from the top.
  if (((type & 2) != (s->playType & 2) && s->reachedEnd) || fromTop) RewindStream(s);
  s->reachedEnd = 0;
  s->playType = type;
  PrepareStream(s);
  SoundBuffer* b = &s->buffers[0];
  ApplyPlayValues(s, b);
  // The stream buffer is always played with the loop flag set, whatever the type. The type itself
  // is kept in playType.
  const int result = BufferPlay(b, 1);
  s->streamPlaying = result == 0;
  // The prepared data is now being heard, so a later prepare continues after it instead of
  // starting from the prepared point again.
  if (s->streamPlaying) s->preparedUnheard = 0;
  StreamLockLeave();
  return result == 0 ? 0 : -1;
}

int PlayBuffered(SoundRecord* s, int type, int fromTop) {
  if (s->bufferCount <= 0) return -1;
  StreamLockEnter();
  const int previous = s->lastBuffer;
  // Plays round-robin over the buffers. For example, with 3 buffers and lastBuffer 2, the next
  // play uses buffer 0.
  const int index = (previous + 1) % s->bufferCount;
  SoundBuffer* b = &s->buffers[index];
  if (BufferIsPlaying(b)) {
    // If the next buffer is still playing and fromTop is not asked, the call returns 0 without
    // playing anything.
    if (!fromTop) {
      StreamLockLeave();
      return 0;
    }
    BufferStop(b);
  }
  uint32_t position = 0;
  // Without fromTop, the new buffer starts where the previously used buffer is now.
  if (!fromTop) BufferGetPosition(&s->buffers[previous], &position);
  BufferSetPosition(b, position);
  s->lastBuffer = index;
  ApplyPlayValues(s, b);
  // Only type 3 plays the buffer looping.
  const int result = BufferPlay(b, type == 3);
  StreamLockLeave();
  return result == 0 ? 0 : -1;
}

// Whole sample frames of the sound's data as milliseconds.
int Milliseconds(const SoundRecord* s, uint64_t bytes) {
  // Counts whole frames, then converts them to milliseconds. For example, 176,400 bytes with a
  // blockAlign of 4 is 44,100 frames, which at 44,100 Hz is 1000 ms. The mask keeps the result
  // non-negative.
  const uint64_t samples = bytes / s->format.blockAlign;
  return static_cast<int>(MulDiv64(samples, 1000, s->format.samplesPerSec) & 0x7FFFFFFF);
}

}  // namespace

int PlaySoundHandle(int handle, int type, int fromTop) {
  ClearLastError();
  if (!SoundState.started) return -1;
  SoundWaitWhileInactive();
  SoundRecord* s = SoundCheck(handle);
  // Only types 0, 1 and 3 are accepted.
  if (!s || (type != 0 && type != 1 && type != 3)) return -1;
  const int result =
      s->kind == kSoundStream ? PlayStream(s, type, fromTop) : PlayBuffered(s, type, fromTop);
  // Type 0 blocks until the sound is silent, while types 1 and 3 return at once.
  if (result == 0 && type == 0) WaitUntilSilent(handle);
  return result;
}

int StopSoundHandle(int handle) {
  ClearLastError();
  SoundRecord* s = SoundCheck(handle);
  if (!s) return -1;
  StreamLockEnter();
  if (s->kind == kSoundStream) {
    StopStream(s);
  } else {
    for (int i = 0; i < s->bufferCount; ++i)
      if (BufferIsPlaying(&s->buffers[i])) BufferStop(&s->buffers[i]);
  }
  // Clearing the paused state keeps a later PauseAllSounds(0) from restarting this sound.
  s->paused = 0;
  StreamLockLeave();
  return 0;
}

int CheckSoundPlaying(int handle) {
  ClearLastError();
  SoundRecord* s = SoundCheck(handle);
  if (!s) return -1;
  if (s->kind == kSoundStream) return s->streamPlaying ? 1 : 0;
  for (int i = 0; i < s->bufferCount; ++i)
    if (BufferIsPlaying(&s->buffers[i])) return 1;
  return 0;
}

int GetSoundPlayTime(int handle) {
  ClearLastError();
  SoundRecord* s = SoundCheck(handle);
  if (!s || s->format.blockAlign == 0 || s->format.samplesPerSec == 0) return -1;
  uint64_t bytes = 0;
  StreamLockEnter();
  if (s->kind == kSoundStream) {
    // For a buffered sound, only the buffer that was started last is read.
    bytes = StreamPlayedBytes(s);
  } else if (s->bufferCount > 0) {
    uint32_t play = 0;
    BufferGetPosition(&s->buffers[s->lastBuffer], &play);
    bytes = play;
  }
  StreamLockLeave();
  return Milliseconds(s, bytes);
}

int GetSoundLength(int handle) {
  ClearLastError();
  SoundRecord* s = SoundCheck(handle);
  if (!s || s->format.blockAlign == 0 || s->format.samplesPerSec == 0) return -1;
  StreamLockEnter();
  const uint64_t bytes = s->kind == kSoundStream ? s->totalLength : s->dataSize;
  StreamLockLeave();
  return Milliseconds(s, bytes);
}

int SetSoundPlayTime(int handle, int milliseconds) {
  ClearLastError();
  SoundRecord* s = SoundCheck(handle);
  if (!s || milliseconds < 0 || s->format.blockAlign == 0) return -1;
  // Milliseconds are converted to whole frames and then to bytes. For example, 1500 ms at 44,100
  // Hz is 66,150 frames, which with a blockAlign of 4 is 264,600 bytes.
  const uint64_t bytes =
      MulDiv64(static_cast<uint64_t>(milliseconds), s->format.samplesPerSec, 1000) *
      s->format.blockAlign;
  StreamLockEnter();
  if (s->kind != kSoundStream) {
    if (s->bufferCount > 0 && s->dataSize >= s->format.blockAlign) {
      // A buffered sound's position is clamped to the start of its last whole frame.
      const uint64_t last = s->dataSize - s->format.blockAlign;
      BufferSetPosition(&s->buffers[s->lastBuffer],
                        static_cast<uint32_t>(bytes < last ? bytes : last));
    }
    StreamLockLeave();
    return 0;
  }
  // The playing state is read before StopStream, so the stream resumes only if it was playing.
  const bool playing = s->streamPlaying != 0;
  StopStream(s);
  SeekStream(s, bytes);
  // Prepared now, so the play time reads the new position before the next play.
  if (!playing) PrepareStream(s);
  StreamLockLeave();
  // Resumes with the previous type and without fromTop, so playback continues from the new
  // position.
  return playing ? PlayStream(s, s->playType, 0) : 0;
}

int PauseAllSounds(int pause) {
  if (!SoundState.started) return -1;
  StreamLockEnter();
  for (HandleListNode* node = SoundTable.listHead.next; node && node != &SoundTable.listTail;
       node = node->next) {
    auto* s = static_cast<SoundRecord*>(node->data);
    if (!s) continue;
    if (pause) {
      if (s->kind == kSoundStream) {
        // Only buffer 0 is stopped. streamPlaying is left set, so the stream still reads as
        // playing and resumes on unpause.
        if (s->streamPlaying && s->bufferCount > 0) {
          BufferStop(&s->buffers[0]);
          s->paused = 1;
        }
        continue;
      }
      // The mask is rebuilt from scratch. For example, if buffers 0 and 2 are playing and buffer 2
      // loops, paused becomes 1 | 4 | 1 << 18. With at most 10 buffers, the low bits and the bits
      // from 16 up never overlap.
      s->paused = 0;
      for (int i = 0; i < s->bufferCount; ++i) {
        if (!BufferIsPlaying(&s->buffers[i])) continue;
        // The loop flag is kept so the buffer restarts as it played.
        s->paused |= 1 << i;
        if (BufferIsLooping(&s->buffers[i])) s->paused |= 1 << (16 + i);
        BufferStop(&s->buffers[i]);
      }
    } else if (s->paused) {
      if (s->kind == kSoundStream) {
        if (s->streamPlaying && s->bufferCount > 0) BufferPlay(&s->buffers[0], 1);
      } else {
        for (int i = 0; i < s->bufferCount; ++i)
          if (s->paused & (1 << i)) BufferPlay(&s->buffers[i], (s->paused >> (16 + i)) & 1);
      }
      s->paused = 0;
    }
  }
  StreamLockLeave();
  return 0;
}

}  // namespace LmLib
