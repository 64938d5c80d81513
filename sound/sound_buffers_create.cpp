// Creating the buffers of a sound record: whole sounds get up to ten buffers (so that plays can
// overlap), stream sounds one buffer of a second.
#include "core/log.h"
#include "sound/sound_hooks.h"
#include "sound/sound_state.h"

namespace LmLib {

int CreateSoundBuffers(SoundRecord* s, int count, int sourceHandle) {
  if (count < 1) count = 1;
  if (count > kMaxSoundBuffers) count = kMaxSoundBuffers;
  SoundRecord* source = sourceHandle == -1 ? nullptr : SoundCheck(sourceHandle);
  for (int i = 0; i < count; ++i) {
    if (source && i < source->bufferCount && source->buffers[i].inUse &&
        BufferDuplicate(&s->buffers[i], &source->buffers[i]) == 0) {
      s->sharesData[i] = 1;
      continue;
    }
    if (BufferCreate(&s->buffers[i], &s->format, s->dataSize, kBufferStatic) == 0) continue;
    if (BufferCreate(&s->buffers[i], &s->format, s->dataSize, kBufferPlain) == 0) continue;
    LogAdd("DirectSoundBuffer の作成に失敗しました\n");
    ReleaseSoundBuffers(s);
    return -1;
  }
  s->bufferCount = count;
  s->lastBuffer = count - 1;  // the first play takes buffer 0
  return 0;
}

int CreateStreamBuffer(SoundRecord* s) {
  const uint32_t block = s->format.blockAlign;
  if (block == 0) return -1;
  // One second of the format, rounded up to whole sample frames.
  const uint32_t size = (s->format.avgBytesPerSec + block - 1) / block * block;
  if (BufferCreate(&s->buffers[0], &s->format, size, kBufferStream) != 0)
    SoundFatalError("ストリーム風サウンドバッファの作成に失敗しました");
  s->bufferCount = 1;
  s->streamSize = size;
  AddToStreamList(s);
  return 0;
}

}  // namespace LmLib
