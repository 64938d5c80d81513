#pragma once
// The media-framework decoder of the converter (kind 3): the whole source is decoded to PCM at
// open by a filter graph (memory source, the platform's parsers and decoders, a sample grabber
// and a null renderer); reading, seeking and the length then work on that PCM block. The host
// build has no media framework: its open always refuses.
#include <cstdint>

#include "sound/sound_converter.h"

namespace LmLib {

struct MediaConverterState {
  unsigned char* pcm;  // the decoded PCM (TrackedAlloc)
  uint32_t size;       // bytes of PCM
  uint32_t readOffset;
};

int OpenMediaReader(SoundConverter* c);
int RefillMedia(SoundConverter* c);
int SeekMedia(SoundConverter* c, uint64_t target);
uint64_t MediaLength(const SoundConverter* c);
void CloseMedia(SoundConverter* c);

}  // namespace LmLib
