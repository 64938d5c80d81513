// Duplicating a sound handle: a second handle that plays the same decoded data with buffers,
// volume, pan and rate of its own. The data is shared, counted, and freed with the last handle.
#include <cstring>

#include "sound/sound.h"
#include "core/log_lines.h"
#include "sound/sound_state.h"

namespace LmLib {

namespace {

int FillBuffer(SoundBuffer* b, const void* data, uint32_t size) {
  void *first = nullptr, *second = nullptr;
  uint32_t firstBytes = 0, secondBytes = 0;
  if (BufferLock(b, 0, size, &first, &firstBytes, &second, &secondBytes) != 0) return -1;
  const uint32_t n1 = firstBytes < size ? firstBytes : size;
  memcpy(first, data, n1);
  if (second && secondBytes) {
    const uint32_t n2 = secondBytes < size - n1 ? secondBytes : size - n1;
    memcpy(second, static_cast<const unsigned char*>(data) + n1, n2);
  }
  return BufferUnlock(b, first, firstBytes, second, secondBytes);
}

// A platform buffer is duplicated (the platform shares its memory and counts its users). A
// software buffer's memory belongs to the handle that made it, so the copy gets memory of its
// own: deleting the original first must not pull the data from under the copy.
int MakeBuffer(SoundBuffer* b, const SoundBuffer* source, const SoundRecord* s) {
  if (source->platform && BufferDuplicate(b, source) == 0) return 1;
  if (BufferCreate(b, &s->format, s->dataSize, kBufferStatic) != 0 &&
      BufferCreate(b, &s->format, s->dataSize, kBufferPlain) != 0)
    return -1;
  if (FillBuffer(b, s->data, s->dataSize) != 0) {
    BufferRelease(b);
    return -1;
  }
  return 0;
}

int MakeBuffers(SoundRecord* copy, const SoundRecord* source, int count) {
  for (int i = 0; i < count; ++i) {
    // Buffers beyond the original's count come from its buffers in turn.
    const int shared =
        MakeBuffer(&copy->buffers[i], &source->buffers[i % source->bufferCount], copy);
    if (shared < 0) {
      ReleaseSoundBuffers(copy);
      return -1;
    }
    copy->sharesData[i] = shared;
  }
  copy->bufferCount = count;
  copy->lastBuffer = count - 1;  // the first play takes buffer 0
  return 0;
}

}  // namespace

int DuplicateSoundHandle(int handle, int bufferCount) {
  ClearLastError();
  const SoundRecord* source = SoundCheck(handle);
  // A stream feeds one buffer from its own decoding position: there is nothing to share.
  if (!source || source->kind != kSoundBuffered || source->bufferCount < 1 || !source->data ||
      !source->dataRefs)
    return -1;
  if (bufferCount < 1) bufferCount = 1;
  if (bufferCount > kMaxSoundBuffers) bufferCount = kMaxSoundBuffers;
  const int duplicate = HandleCreate(&SoundTable, -1);
  if (duplicate < 0) return -1;
  SoundRecord* copy = SoundCheck(duplicate);
  source = SoundCheck(handle);
  if (!copy || !source) {
    DeleteSound(duplicate);
    return -1;
  }
  copy->kind = kSoundBuffered;
  copy->format = source->format;
  copy->frequency = source->format.samplesPerSec;
  copy->data = source->data;
  copy->dataSize = source->dataSize;
  copy->dataRefs = source->dataRefs;
  ++*copy->dataRefs;
  if (MakeBuffers(copy, source, bufferCount) != 0) {
    DeleteSound(duplicate);
    return -1;
  }
  return duplicate;
}

}  // namespace LmLib
