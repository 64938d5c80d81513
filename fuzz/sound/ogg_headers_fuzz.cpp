// Feeds arbitrary bytes to the library's own Ogg header reading (the alternative Ogg open) and,
// when it accepts them, reads and seeks through libvorbisfile; nothing may stay allocated.
#include <cstdint>

#include "file/stream.h"
#include "fuzz/memory_input.h"
#include "sound/sound_converter.h"

using namespace LmLib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzsupport::FeedMemoryStream(data, size, [](StreamSource* source) {
    SoundConverter c;
    if (OpenSoundConverter(&c, source,
                           kExcludeWav | kExcludeAcmWav | kExcludeMp3 | kExcludeMediaFramework, 2,
                           1) == 0) {
      unsigned char buffer[1000];
      for (int i = 0; i < 32 && ReadConverted(&c, buffer, sizeof(buffer)) > 0; ++i) {}
      SeekConverted(&c, 5);
      ReadConverted(&c, buffer, sizeof(buffer));
      CloseSoundConverter(&c);
    }
  });
}
