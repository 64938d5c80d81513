// Sound buffers: the software form kept in memory, or the platform's buffer.
#include "sound/sound_buffer.h"

#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "sound/sound_settings.h"

namespace LmLib {

// Maps hundredths of a decibel to the software scale 0...256: -10000 or less gives 0, 0 or more
// gives 256, and -1000 gives lround(256 * 0.1) = 26.
int SoftwareVolumeFromDb(int v) {
  if (v <= -10000) return 0;
  if (v >= 0) return 256;
  return static_cast<int>(std::lround(256.0 * std::pow(10.0, v / 1000.0)));
}

int SoftwarePanFromDb(int p) {
  if (p <= -10000) return -256;
  if (p >= 10000) return 256;
  if (p == 0) return 0;
  const int magnitude =
      static_cast<int>(std::lround(256.0 * std::pow(10.0, -std::abs(p) / 1000.0)));
  return p < 0 ? -magnitude : magnitude;
}

// The record is zeroed first, so a failed create leaves inUse 0 and a later release does nothing.
// At least one block is required.
int BufferCreate(SoundBuffer* b, const PcmFormat* format, uint32_t bytes, int kind) {
  memset(b, 0, sizeof(*b));
  if (!format || format->blockAlign == 0 || bytes < format->blockAlign) return -1;
  if (!SoftwareBuffers) {
    if (PlatformBufferCreate(b, format, bytes, kind) != 0) return -1;
    b->format = *format;
    b->inUse = 1;
    return 0;
  }
  // The software size is rounded down to whole blocks: 1001 bytes at blockAlign 4 give 250 blocks,
  // zero-filled.
  b->sizeBlocks = bytes / format->blockAlign;
  b->memory =
      static_cast<unsigned char*>(TrackedAllocZeroed(b->sizeBlocks * format->blockAlign, "", 0));
  if (!b->memory) return -1;
  b->ownsMemory = 1;
  b->volume = 255;
  b->frequency = format->samplesPerSec;
  b->format = *format;
  b->inUse = 1;
  return 0;
}

// A software duplicate shares the source's memory (ownsMemory 0, so releasing it does not free
// that memory), keeps its volume, pan and frequency, and starts stopped at position 0.
int BufferDuplicate(SoundBuffer* b, const SoundBuffer* source) {
  memset(b, 0, sizeof(*b));
  if (!source->inUse) return -1;
  if (source->platform) {
    if (PlatformBufferDuplicate(b, source) != 0) return -1;
    b->format = source->format;
    b->inUse = 1;
    return 0;
  }
  *b = *source;
  b->ownsMemory = 0;
  b->playing = 0;
  b->position = 0;
  return 0;
}

void BufferRelease(SoundBuffer* b) {
  if (!b->inUse) return;
  if (b->platform) PlatformBufferRelease(b);
  if (b->memory && b->ownsMemory) TrackedFree(b->memory);
  // Zeroing clears inUse, so releasing again returns at once.
  memset(b, 0, sizeof(*b));
}

uint32_t BufferBytes(const SoundBuffer* b) {
  if (b->platform) return PlatformBufferBytes(b);
  return b->sizeBlocks * b->format.blockAlign;
}

int BufferLock(SoundBuffer* b, uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes,
               void** second, uint32_t* secondBytes) {
  if (!b->inUse) return -1;
  if (b->platform)
    return PlatformBufferLock(b, offset, bytes, first, firstBytes, second, secondBytes);
  // The software path needs an offset inside the buffer and at most its size in bytes, and splits
  // the range at the wrap. For example, with size 1000, offset 800 and 400 bytes, the first part
  // is 200 bytes at 800 and the second is 200 bytes at the start.
  const uint32_t size = BufferBytes(b);
  if (size == 0 || offset >= size || bytes > size) return -1;
  *first = b->memory + offset;
  if (offset + bytes <= size) {
    *firstBytes = bytes;
    *second = nullptr;
    *secondBytes = 0;
  } else {
    *firstBytes = size - offset;
    *second = b->memory;
    *secondBytes = bytes - *firstBytes;
  }
  return 0;
}

int BufferUnlock(SoundBuffer* b, void* first, uint32_t firstBytes, void* second,
                 uint32_t secondBytes) {
  if (!b->inUse) return -1;
  if (b->platform) return PlatformBufferUnlock(b, first, firstBytes, second, secondBytes);
  // Software writes went straight into memory, so there is nothing to hand back.
  return 0;
}

int BufferPlay(SoundBuffer* b, int looping) {
  if (!b->inUse) return -1;
  if (b->platform) return PlatformBufferPlay(b, looping);
  b->playing = 1;
  b->looping = looping ? 1 : 0;
  return 0;
}

int BufferStop(SoundBuffer* b) {
  if (!b->inUse) return -1;
  if (b->platform) return PlatformBufferStop(b);
  b->playing = 0;
  return 0;
}

int BufferIsPlaying(const SoundBuffer* b) {
  if (!b->inUse) return 0;
  if (b->platform) {
    int playing = 0, looping = 0;
    return PlatformBufferStatus(b, &playing, &looping) == 0 && playing;
  }
  return b->playing;
}

int BufferIsLooping(const SoundBuffer* b) {
  if (!b->inUse) return 0;
  if (b->platform) {
    int playing = 0, looping = 0;
    return PlatformBufferStatus(b, &playing, &looping) == 0 && looping;
  }
  return b->looping;
}

int BufferGetPosition(const SoundBuffer* b, uint32_t* playBytes) {
  if (!b->inUse) return -1;
  if (b->platform) return PlatformBufferGetPosition(b, playBytes);
  *playBytes = b->position * b->format.blockAlign;
  return 0;
}

int BufferSetPosition(SoundBuffer* b, uint32_t bytes) {
  if (!b->inUse) return -1;
  if (b->platform) return PlatformBufferSetPosition(b, bytes);
  // The byte position is rounded down to a block, and a position past the end becomes 0.
  const uint32_t blocks = bytes / b->format.blockAlign;
  b->position = blocks < b->sizeBlocks ? blocks : 0;
  return 0;
}

int BufferSetVolume(SoundBuffer* b, int v) {
  if (!b->inUse) return -1;
  if (b->platform) return PlatformBufferSetVolume(b, v);
  b->volume = SoftwareVolumeFromDb(v);
  return 0;
}

int BufferSetPan(SoundBuffer* b, int p) {
  if (!b->inUse) return -1;
  if (b->platform) return PlatformBufferSetPan(b, p);
  b->pan = SoftwarePanFromDb(p);
  return 0;
}

int BufferSetFrequency(SoundBuffer* b, uint32_t hertz) {
  if (!b->inUse) return -1;
  if (b->platform) return PlatformBufferSetFrequency(b, hertz);
  // 0 restores the data's own rate.
  b->frequency = hertz ? hertz : b->format.samplesPerSec;
  return 0;
}

// For example, with 100 blocks, position 90 and 25 blocks on, next is 115: a looping buffer goes
// to 15, and any other buffer goes to 0 and stops.
void SoftwareBufferAdvance(SoundBuffer* b, uint32_t blocks) {
  if (!b->inUse || b->platform || !b->playing || b->sizeBlocks == 0) return;
  const uint64_t next = static_cast<uint64_t>(b->position) + blocks;
  if (next < b->sizeBlocks) {
    b->position = static_cast<uint32_t>(next);
  } else if (b->looping) {
    b->position = static_cast<uint32_t>(next % b->sizeBlocks);
  } else {
    b->position = 0;
    b->playing = 0;
  }
}

}  // namespace LmLib
