// The converter's side of the media-framework decoder: handing out the PCM decoded at open.
#include "sound/sound_dshow.h"

#include <cstring>

#include "core/memory.h"

namespace LmLib {

// Copies up to blockSize bytes from the read offset: with size 10000, offset 8000 and blockSize
// 4000, it copies 2000. It returns 0 at the end.
int RefillMedia(SoundConverter* c) {
  MediaConverterState* m = c->media;
  if (!m || m->readOffset >= m->size) return 0;
  uint32_t n = m->size - m->readOffset;
  if (n > c->blockSize) n = c->blockSize;
  memcpy(c->block, m->pcm + m->readOffset, n);
  m->readOffset += n;
  return static_cast<int>(n);
}

int SeekMedia(SoundConverter* c, uint64_t target) {
  MediaConverterState* m = c->media;
  if (!m) return -1;
  // A target past the end clamps to the end, so the next refill returns 0.
  m->readOffset = target < m->size ? static_cast<uint32_t>(target) : m->size;
  return 0;
}

uint64_t MediaLength(const SoundConverter* c) { return c->media ? c->media->size : 0; }

// Nulling c->media makes a second call do nothing.
void CloseMedia(SoundConverter* c) {
  MediaConverterState* m = c->media;
  if (!m) return;
  if (m->pcm) TrackedFree(m->pcm);
  TrackedFree(m);
  c->media = nullptr;
}

}  // namespace LmLib
