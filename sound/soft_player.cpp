// Soft sound players: a streaming platform buffer of one second fed from a ring of PCM that the
// game adds to. Each feed copies what the ring holds into the part of the buffer already played
// and puts silence behind it (so an empty ring plays silence, never old data); the silence does
// not move the write position, so data added in time follows on seamlessly. The player ends by
// itself once everything added since its start has been heard.
#include <cstring>

#include "core/memory.h"
#include "core/log_lines.h"
#include "sound/soft_sound.h"
#include "sound/sound.h"
#include "sound/sound_state.h"

namespace LmLib {

int ValidPcmShape(int channels, int bitsPerSample, int samplesPerSec);

namespace {

void PlayerLockEnter() { PlatformLockEnter(&SoundState.playerLock); }
void PlayerLockLeave() { PlatformLockLeave(&SoundState.playerLock); }

SoftSoundRecord* PlayerCheck(int handle) {
  SoftSoundRecord* s =
      SoundState.started ? HandleRecord<SoftSoundRecord>(&SoftSoundTable, handle) : nullptr;
  return s && s->kind == kSoftSoundPlayer ? s : nullptr;
}

uint32_t RingDistance(uint32_t from, uint32_t to, uint32_t size) {
  return to >= from ? to - from : size - from + to;
}

// Makes room for `bytes` more in the ring, unwrapping it into a larger block when needed.
int RingReserve(SoftSoundRecord* p, uint32_t bytes) {
  if (p->ringFill + static_cast<uint64_t>(bytes) <= p->ringCapacity) return 0;
  uint64_t wanted = p->ringCapacity ? p->ringCapacity : p->bufferBytes;
  while (wanted < p->ringFill + static_cast<uint64_t>(bytes)) wanted *= 2;
  if (wanted > 0x40000000u) return -1;
  auto* grown = static_cast<unsigned char*>(TrackedAlloc(static_cast<uint32_t>(wanted), "", 0));
  if (!grown) return -1;
  const uint32_t tail = p->ringCapacity - p->ringRead;
  const uint32_t first = p->ringFill < tail ? p->ringFill : tail;
  if (first) memcpy(grown, p->ring + p->ringRead, first);
  if (p->ringFill > first) memcpy(grown + first, p->ring, p->ringFill - first);
  if (p->ring) TrackedFree(p->ring);
  p->ring = grown;
  p->ringCapacity = static_cast<uint32_t>(wanted);
  p->ringRead = 0;
  return 0;
}

void RingPut(SoftSoundRecord* p, const unsigned char* data, uint32_t bytes) {
  uint32_t at = (p->ringRead + p->ringFill) % p->ringCapacity;
  while (bytes > 0) {
    uint32_t n = p->ringCapacity - at;
    if (n > bytes) n = bytes;
    memcpy(p->ring + at, data, n);
    data += n;
    bytes -= n;
    p->ringFill += n;
    at = 0;
  }
}

void RingTake(SoftSoundRecord* p, unsigned char* out, uint32_t bytes) {
  while (bytes > 0) {
    uint32_t n = p->ringCapacity - p->ringRead;
    if (n > bytes) n = bytes;
    memcpy(out, p->ring + p->ringRead, n);
    out += n;
    bytes -= n;
    p->ringFill -= n;
    p->ringRead = (p->ringRead + n) % p->ringCapacity;
  }
}

// Writes ring data and then silence into [writePosition, writePosition + room).
void WriteAhead(SoftSoundRecord* p, uint32_t room) {
  const uint32_t block = p->format.blockAlign;
  room -= room % block;
  if (room == 0) return;
  uint32_t data = p->ringFill < room ? p->ringFill : room;
  data -= data % block;
  void* part[2] = {nullptr, nullptr};
  uint32_t partBytes[2] = {0, 0};
  if (BufferLock(&p->buffer, p->writePosition, room, &part[0], &partBytes[0], &part[1],
                 &partBytes[1]) != 0)
    return;
  const int silence = p->format.bitsPerSample == 8 ? 0x80 : 0;
  uint32_t left = data;
  for (int i = 0; i < 2; ++i) {
    if (!part[i]) continue;
    auto* at = static_cast<unsigned char*>(part[i]);
    const uint32_t n = left < partBytes[i] ? left : partBytes[i];
    RingTake(p, at, n);
    memset(at + n, silence, partBytes[i] - n);
    left -= n;
  }
  BufferUnlock(&p->buffer, part[0], partBytes[0], part[1], partBytes[1]);
  p->writePosition = (p->writePosition + data) % p->bufferBytes;
  p->dataAhead += data;
}

void EndPlayer(SoftSoundRecord* p) {
  BufferStop(&p->buffer);
  p->playing = 0;
  p->paused = 0;
}

void FeedPlayer(SoftSoundRecord* p) {
  uint32_t play = 0;
  if (BufferGetPosition(&p->buffer, &play) != 0) return;
  const uint32_t size = p->bufferBytes, block = p->format.blockAlign;
  play -= play % block;
  const uint32_t played = RingDistance(p->lastPlay, play, size);
  p->lastPlay = play;
  if (played >= p->dataAhead) {
    // Everything written has been heard.
    p->dataAhead = 0;
    if (p->ringFill == 0) {
      if (p->hadData) EndPlayer(p);
      return;
    }
    // Data came after the buffer ran dry: it starts a little ahead of the play position, where
    // the device has not read yet.
    const uint32_t lead = (size / 16) - (size / 16) % block;
    p->writePosition = (play + lead) % size;
    p->dataAhead = lead;
  } else {
    p->dataAhead -= played;
  }
  if (p->ringFill > 0) p->hadData = 1;
  // The free space is what lies between the write position and the play position; one block
  // stays free so that the write never reaches the sample being played.
  if (p->dataAhead + block < size) WriteAhead(p, size - p->dataAhead - block);
}

}  // namespace

void ServiceSoftPlayers() {
  for (HandleListNode* node = SoundState.playerHead.next; node && node != &SoundState.playerTail;
       node = node->next) {
    auto* p = static_cast<SoftSoundRecord*>(node->data);
    if (p && p->playing && !p->paused) FeedPlayer(p);
  }
}

int PauseSoftPlayers(int pause) {
  if (!SoundState.started) return -1;
  PlayerLockEnter();
  for (HandleListNode* node = SoundState.playerHead.next; node && node != &SoundState.playerTail;
       node = node->next) {
    auto* p = static_cast<SoftSoundRecord*>(node->data);
    if (!p || !p->playing) continue;
    if (pause && !p->paused) {
      BufferStop(&p->buffer);
      p->paused = 1;
    } else if (!pause && p->paused) {
      BufferPlay(&p->buffer, 1);
      p->paused = 0;
    }
  }
  PlayerLockLeave();
  return 0;
}

int MakeSoftSoundPlayer(int channels, int bitsPerSample, int samplesPerSec) {
  ClearLastError();
  if (!SoundState.started || !ValidPcmShape(channels, bitsPerSample, samplesPerSec)) return -1;
  const int handle = HandleCreate(&SoftSoundTable, -1);
  SoftSoundRecord* p =
      handle == -1 ? nullptr : HandleRecord<SoftSoundRecord>(&SoftSoundTable, handle);
  if (!p) return -1;
  p->kind = kSoftSoundPlayer;
  p->format = MakePcmFormat(channels, static_cast<uint32_t>(samplesPerSec), bitsPerSample);
  // One second of the format, like a stream sound's buffer.
  p->bufferBytes = p->format.avgBytesPerSec;
  if (BufferCreate(&p->buffer, &p->format, p->bufferBytes, kBufferStream) != 0) {
    HandleDelete(&SoftSoundTable, handle);
    return -1;
  }
  PlayerLockEnter();
  HandleListAdd(&SoundState.playerHead, &p->playerNode, handle, p);
  PlayerLockLeave();
  return handle;
}

int AddSoftSoundPlayerData(int player, const void* pcm, int sampleCount) {
  ClearLastError();
  SoftSoundRecord* p = PlayerCheck(player);
  if (!p || !pcm || sampleCount < 0) return -1;
  const uint64_t bytes = static_cast<uint64_t>(sampleCount) * p->format.blockAlign;
  if (bytes > 0x3FFFFFFFu) return -1;
  PlayerLockEnter();
  const int result = RingReserve(p, static_cast<uint32_t>(bytes));
  if (result == 0) RingPut(p, static_cast<const unsigned char*>(pcm), static_cast<uint32_t>(bytes));
  PlayerLockLeave();
  return result;
}

int AddSoftSoundToPlayer(int player, int softSound) {
  ClearLastError();
  SoftSoundRecord* p = PlayerCheck(player);
  SoftSoundRecord* d =
      SoundState.started ? HandleRecord<SoftSoundRecord>(&SoftSoundTable, softSound) : nullptr;
  if (!p || !d || d->kind != kSoftSoundData) return -1;
  if (memcmp(&p->format, &d->format, sizeof(PcmFormat)) != 0) return -1;
  return AddSoftSoundPlayerData(player, d->pcm,
                                static_cast<int>(d->pcmBytes / d->format.blockAlign));
}

int StartSoftSoundPlayer(int player) {
  ClearLastError();
  SoftSoundRecord* p = PlayerCheck(player);
  if (!p) return -1;
  PlayerLockEnter();
  int result = 0;
  if (!p->playing) {
    BufferStop(&p->buffer);
    BufferSetPosition(&p->buffer, 0);
    p->writePosition = p->lastPlay = p->dataAhead = 0;
    p->hadData = p->ringFill > 0;
    p->paused = 0;
    p->playing = 1;
    WriteAhead(p, p->bufferBytes - p->format.blockAlign);
    result = BufferPlay(&p->buffer, 1) == 0 ? 0 : -1;
    if (result != 0) p->playing = 0;
  }
  PlayerLockLeave();
  return result;
}

int StopSoftSoundPlayer(int player) {
  ClearLastError();
  SoftSoundRecord* p = PlayerCheck(player);
  if (!p) return -1;
  PlayerLockEnter();
  if (p->playing) EndPlayer(p);
  PlayerLockLeave();
  return 0;
}

int CheckSoftSoundPlayerPlaying(int player) {
  ClearLastError();
  SoftSoundRecord* p = PlayerCheck(player);
  if (!p) return -1;
  return p->playing ? 1 : 0;
}

}  // namespace LmLib
