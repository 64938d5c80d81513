#pragma once
// One platform sound buffer or its software equivalent (plain memory, with SoftwareBuffers).
// Every operation takes the software path when the buffer has no platform buffer.
#include <cstdint>

#include "sound/sound_format.h"

namespace LmLib {

struct SoundBuffer {
  int inUse;
  void* platform;  // IDirectSoundBuffer*
  // Software buffers only.
  unsigned char* memory;
  int ownsMemory;     // 0 when the memory belongs to the buffer this one duplicates
  uint32_t position;  // play position in blocks
  int playing;
  int looping;
  int volume;  // 0...256
  int pan;     // -256...256
  uint32_t frequency;
  uint32_t sizeBlocks;
  PcmFormat format;
};

// Creation flags.
constexpr int kBufferStatic = 0;  // whole sound (volume, pan, frequency, global focus)
constexpr int kBufferPlain = 1;   // the fall-back without global focus and frequency control
constexpr int kBufferStream = 2;  // streaming (current-position accuracy)

int BufferCreate(SoundBuffer* buffer, const PcmFormat* format, uint32_t bytes, int kind);
int BufferDuplicate(SoundBuffer* buffer, const SoundBuffer* source);
void BufferRelease(SoundBuffer* buffer);
// Pointers into the buffer for [offset, offset + bytes), split where it wraps.
int BufferLock(SoundBuffer* buffer, uint32_t offset, uint32_t bytes, void** first,
               uint32_t* firstBytes, void** second, uint32_t* secondBytes);
int BufferUnlock(SoundBuffer* buffer, void* first, uint32_t firstBytes, void* second,
                 uint32_t secondBytes);
int BufferPlay(SoundBuffer* buffer, int looping);
int BufferStop(SoundBuffer* buffer);
int BufferIsPlaying(const SoundBuffer* buffer);
int BufferIsLooping(const SoundBuffer* buffer);
int BufferGetPosition(const SoundBuffer* buffer, uint32_t* playBytes);
int BufferSetPosition(SoundBuffer* buffer, uint32_t bytes);
uint32_t BufferBytes(const SoundBuffer* buffer);
int BufferSetVolume(SoundBuffer* buffer, int hundredthsDb);
int BufferSetPan(SoundBuffer* buffer, int pan);
int BufferSetFrequency(SoundBuffer* buffer, uint32_t hertz);  // 0 = the data's own rate

// Software buffers: the platform's volume and pan scales on 0...256 and -256...256.
int SoftwareVolumeFromDb(int hundredthsDb);
int SoftwarePanFromDb(int pan);
// Moves a playing software buffer's position on by `blocks`, wrapping when it loops and
// stopping at the end when it does not: what a mixer does as it consumes the data.
void SoftwareBufferAdvance(SoundBuffer* buffer, uint32_t blocks);

// The platform side (DirectSound in the Windows build; the host build has none, so every call
// there fails).
int PlatformBufferCreate(SoundBuffer* buffer, const PcmFormat* format, uint32_t bytes, int kind);
int PlatformBufferDuplicate(SoundBuffer* buffer, const SoundBuffer* source);
void PlatformBufferRelease(SoundBuffer* buffer);
int PlatformBufferLock(SoundBuffer* buffer, uint32_t offset, uint32_t bytes, void** first,
                       uint32_t* firstBytes, void** second, uint32_t* secondBytes);
int PlatformBufferUnlock(SoundBuffer* buffer, void* first, uint32_t firstBytes, void* second,
                         uint32_t secondBytes);
int PlatformBufferPlay(SoundBuffer* buffer, int looping);
int PlatformBufferStop(SoundBuffer* buffer);
int PlatformBufferStatus(const SoundBuffer* buffer, int* playing, int* looping);
int PlatformBufferGetPosition(const SoundBuffer* buffer, uint32_t* playBytes);
int PlatformBufferSetPosition(SoundBuffer* buffer, uint32_t bytes);
uint32_t PlatformBufferBytes(const SoundBuffer* buffer);
int PlatformBufferSetVolume(SoundBuffer* buffer, int hundredthsDb);
int PlatformBufferSetPan(SoundBuffer* buffer, int pan);
int PlatformBufferSetFrequency(SoundBuffer* buffer, uint32_t hertz);

}  // namespace LmLib
