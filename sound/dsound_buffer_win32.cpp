// DirectSound buffers behind the sound buffer operations.
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <dsound.h>

#include <cstring>

#include "sound/sound_buffer.h"
#include "sound/sound_settings.h"
#include "sound/sound_state.h"

namespace LmLib {

namespace {

// Casts the opaque platform pointer back; it is null until a create or duplicate succeeds and
// again after release.
IDirectSoundBuffer* Dsb(const SoundBuffer* b) {
  return static_cast<IDirectSoundBuffer*>(b->platform);
}

// Picks the creation flags. Software mixing chooses LOCSOFTWARE over STATIC. kBufferStatic adds
// global focus and volume, pan and frequency control. kBufferPlain has only volume and pan. Every
// other kind also gets GETCURRENTPOSITION2 for a more exact play cursor.
DWORD BufferFlags(int kind) {
  DWORD location = SoftwareMixing ? DSBCAPS_LOCSOFTWARE : DSBCAPS_STATIC;
  switch (kind) {
    case kBufferStatic:
      return location | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN |
             DSBCAPS_CTRLFREQUENCY;
    case kBufferPlain: return location | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN;
    default:
      // Computes the same location as `location` above.
      return (SoftwareMixing ? DSBCAPS_LOCSOFTWARE : DSBCAPS_STATIC) | DSBCAPS_GETCURRENTPOSITION2 |
             DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;
  }
}

}  // namespace

// Fails with -1 while there is no DirectSound object. The PcmFormat bytes are laid over the start
// of WAVEFORMATEX, which relies on the two sharing a layout. cbSize 0 says no extra format bytes
// follow. b->platform is set only on success.
int PlatformBufferCreate(SoundBuffer* b, const PcmFormat* format, uint32_t bytes, int kind) {
  auto* ds = static_cast<IDirectSound*>(SoundState.directSound);
  if (!ds) return -1;
  WAVEFORMATEX wave;
  memcpy(&wave, format, sizeof(PcmFormat));
  wave.cbSize = 0;
  DSBUFFERDESC desc;
  memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(desc);
  desc.dwFlags = BufferFlags(kind);
  desc.dwBufferBytes = bytes;
  desc.lpwfxFormat = &wave;
  IDirectSoundBuffer* buffer = nullptr;
  if (FAILED(ds->CreateSoundBuffer(&desc, &buffer, nullptr)) || !buffer) return -1;
  b->platform = buffer;
  return 0;
}

// The duplicate shares the source's audio memory, so the source must already hold a buffer.
int PlatformBufferDuplicate(SoundBuffer* b, const SoundBuffer* source) {
  auto* ds = static_cast<IDirectSound*>(SoundState.directSound);
  IDirectSoundBuffer* copy = nullptr;
  if (!ds || FAILED(ds->DuplicateSoundBuffer(Dsb(source), &copy)) || !copy) return -1;
  b->platform = copy;
  return 0;
}

// Clearing the pointer makes a second release do nothing.
void PlatformBufferRelease(SoundBuffer* b) {
  if (Dsb(b)) Dsb(b)->Release();
  b->platform = nullptr;
}

// A locked span of a ring buffer may wrap, so it comes back as two pieces. A lost buffer is
// restored and locked once more; its earlier contents do not come back and must be written again.
// The sizes are stored only on success.
int PlatformBufferLock(SoundBuffer* b, uint32_t offset, uint32_t bytes, void** first,
                       uint32_t* firstBytes, void** second, uint32_t* secondBytes) {
  DWORD n1 = 0, n2 = 0;
  HRESULT hr = Dsb(b)->Lock(offset, bytes, first, &n1, second, &n2, 0);
  if (hr == DSERR_BUFFERLOST) {
    Dsb(b)->Restore();
    hr = Dsb(b)->Lock(offset, bytes, first, &n1, second, &n2, 0);
  }
  if (FAILED(hr)) return -1;
  *firstBytes = n1;
  *secondBytes = n2;
  return 0;
}

int PlatformBufferUnlock(SoundBuffer* b, void* first, uint32_t firstBytes, void* second,
                         uint32_t secondBytes) {
  // Takes the pointers and sizes that the matching Lock returned.
  return FAILED(Dsb(b)->Unlock(first, firstBytes, second, secondBytes)) ? -1 : 0;
}

// Starts from the current play cursor; looping repeats until stopped.
int PlatformBufferPlay(SoundBuffer* b, int looping) {
  return FAILED(Dsb(b)->Play(0, 0, looping ? DSBPLAY_LOOPING : 0)) ? -1 : 0;
}

int PlatformBufferStop(SoundBuffer* b) { return FAILED(Dsb(b)->Stop()) ? -1 : 0; }

int PlatformBufferStatus(const SoundBuffer* b, int* playing, int* looping) {
  DWORD status = 0;
  if (FAILED(Dsb(b)->GetStatus(&status))) return -1;
  *playing = (status & DSBSTATUS_PLAYING) ? 1 : 0;
  *looping = (status & DSBSTATUS_LOOPING) ? 1 : 0;
  return 0;
}

// Only the play cursor is returned; the write cursor is dropped.
int PlatformBufferGetPosition(const SoundBuffer* b, uint32_t* playBytes) {
  DWORD play = 0, write = 0;
  if (FAILED(Dsb(b)->GetCurrentPosition(&play, &write))) return -1;
  *playBytes = play;
  return 0;
}

int PlatformBufferSetPosition(SoundBuffer* b, uint32_t bytes) {
  return FAILED(Dsb(b)->SetCurrentPosition(bytes)) ? -1 : 0;
}

// Returns 0 on failure, the same as a buffer with no bytes.
uint32_t PlatformBufferBytes(const SoundBuffer* b) {
  DSBCAPS caps;
  memset(&caps, 0, sizeof(caps));
  caps.dwSize = sizeof(caps);
  if (FAILED(Dsb(b)->GetCaps(&caps))) return 0;
  return caps.dwBufferBytes;
}

// The values pass straight through in DirectSound units: hundredths of a decibel for volume, and
// the -10000...10000 range for pan.
int PlatformBufferSetVolume(SoundBuffer* b, int v) { return FAILED(Dsb(b)->SetVolume(v)) ? -1 : 0; }
int PlatformBufferSetPan(SoundBuffer* b, int p) { return FAILED(Dsb(b)->SetPan(p)) ? -1 : 0; }
int PlatformBufferSetFrequency(SoundBuffer* b, uint32_t hertz) {
  return FAILED(Dsb(b)->SetFrequency(hertz)) ? -1 : 0;
}

}  // namespace LmLib
