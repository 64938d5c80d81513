// The host build has no sound device: platform buffers never exist there, so only software
// buffers (SoftwareBuffers) can be made.
#include "sound/sound_buffer.h"

namespace LmLib {

int PlatformBufferCreate(SoundBuffer*, const PcmFormat*, uint32_t, int) { return -1; }
int PlatformBufferDuplicate(SoundBuffer*, const SoundBuffer*) { return -1; }
void PlatformBufferRelease(SoundBuffer*) {}
int PlatformBufferLock(SoundBuffer*, uint32_t, uint32_t, void**, uint32_t*, void**, uint32_t*) {
  return -1;
}
int PlatformBufferUnlock(SoundBuffer*, void*, uint32_t, void*, uint32_t) { return -1; }
int PlatformBufferPlay(SoundBuffer*, int) { return -1; }
int PlatformBufferStop(SoundBuffer*) { return -1; }
int PlatformBufferStatus(const SoundBuffer*, int*, int*) { return -1; }
int PlatformBufferGetPosition(const SoundBuffer*, uint32_t*) { return -1; }
int PlatformBufferSetPosition(SoundBuffer*, uint32_t) { return -1; }
uint32_t PlatformBufferBytes(const SoundBuffer*) { return 0; }
int PlatformBufferSetVolume(SoundBuffer*, int) { return -1; }
int PlatformBufferSetPan(SoundBuffer*, int) { return -1; }
int PlatformBufferSetFrequency(SoundBuffer*, uint32_t) { return -1; }

}  // namespace LmLib
