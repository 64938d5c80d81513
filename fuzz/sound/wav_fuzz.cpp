// Feeds arbitrary bytes to the WAV reader through the converter: open, read in odd-sized
// pieces, seek about, convert everything, close; nothing may stay allocated.
#include <cstdint>

#include "core/memory.h"
#include "file/stream.h"
#include "fuzz/memory_input.h"
#include "sound/sound_converter.h"

using namespace LmLib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzsupport::FeedMemoryStream(data, size, [](StreamSource* source) {
    SoundConverter c;
    // Only the WAV reader: the other readers have fuzzers of their own (or are libraries').
    if (OpenSoundConverter(&c, source,
                           kExcludeAcmWav | kExcludeOgg | kExcludeMp3 | kExcludeMediaFramework, 2,
                           0) == 0) {
      unsigned char buffer[777];
      for (int i = 0; i < 64 && ReadConverted(&c, buffer, sizeof(buffer)) > 0; ++i) {}
      SeekConverted(&c, 3);
      ReadConverted(&c, buffer, sizeof(buffer));
      SeekConverted(
          &c, ConvertedLength(&c) / (c.outputFormat.blockAlign ? c.outputFormat.blockAlign : 1));
      ReadConverted(&c, buffer, sizeof(buffer));
      void* all = nullptr;
      uint32_t bytes = 0;
      if (ConvertedLength(&c) < (8u << 20) && ConvertAll(&c, nullptr, &all, &bytes) == 0)
        TrackedFree(all);
      CloseSoundConverter(&c);
    }
  });
}
