#pragma once
// The alternative Ogg open (SoundLoadSettings.alternativeOggOpen): the same libvorbisfile state as
// ov_open_callbacks, reached through the library's own reading of the Vorbis header packets.
#define OV_EXCLUDE_STATIC_CALLBACKS  // the library passes its own callbacks
#include <vorbis/vorbisfile.h>

#include "sound/sound_converter.h"

namespace LmLib {

// Reads the source from where it stands (its start) up to the end of the first Vorbis stream's
// three header packets and opens `file` over the callbacks with those bytes as initial data.
// 0, or -1 when the data holds no Vorbis stream there (the source position is then undefined).
int OpenOggThroughHeaders(SoundConverter* c, OggVorbis_File* file, const ov_callbacks& callbacks);

}  // namespace LmLib
