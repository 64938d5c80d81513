// Standard MIDI files loaded the way a game loads music: the bytes are a file that LoadMusic
// opens and checks; what it accepts is kept whole, byte for byte, until the handle is deleted.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/memory.h"
#include "sound/music.h"
#include "sound/sound.h"
#include "sound/sound_settings.h"

using namespace LmLib;

namespace {

const std::string& MidiPath() {
  static const std::string path = "fuzz-music-" + std::to_string(getpid()) + ".mid";
  return path;
}

// Music handles live while sound runs; the host build runs it with software buffers.
int StartSoundOnce() {
  SoftwareBuffers = 1;
  return StartSound();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int started = StartSoundOnce();
  if (started != 0) __builtin_trap();
  if (size > (1u << 20)) return 0;
  FILE* file = fopen(MidiPath().c_str(), "wb");
  if (file == nullptr) return 0;
  fwrite(data, 1, size, file);
  fclose(file);
  const int32_t before = AllocCount();
  const int handle = LoadMusic(MidiPath().c_str());
  if (handle != -1) {
    const MusicRecord* music = MusicCheck(handle);
    if (music == nullptr || music->midiSize != size || memcmp(music->midiData, data, size) != 0)
      __builtin_trap();
    DeleteMusic(handle);
  }
  if (AllocCount() != before) std::abort();  // a refused or deleted piece leaves nothing
  return 0;
}
