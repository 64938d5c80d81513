// lmplay: plays a sound file through a sound handle to its end, then exits.
//
//   lmplay FILE [--stream] [--loop N]
//
// FILE is a WAV (PCM, 32-bit float, ADPCM), Ogg Vorbis or MP3 file. --stream feeds it from the
// file while it plays instead of decoding it whole first; --loop N plays it N more times.
// Exit code 0 when it played, -1 when the library could not start or no reader took the file
// (Log.txt says why).
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "LmLib.h"

namespace {

struct Options {
  const char* file = nullptr;
  int stream = 0;
  int loops = 0;
};

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--stream") == 0) {
      o->stream = 1;
    } else if (std::strcmp(argv[i], "--loop") == 0 && i + 1 < argc) {
      char* end = nullptr;
      long n = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || n < 0 || n > 1000) return false;
      o->loops = static_cast<int>(n);
    } else if (!o->file && argv[i][0] != '-') {
      o->file = argv[i];
    } else {
      return false;
    }
  }
  return o->file != nullptr;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  Options o;
  if (!ParseOptions(__argc, __argv, &o)) {
    MessageBoxA(nullptr, "lmplay FILE [--stream] [--loop N]", "lmplay", MB_OK);
    return -1;
  }
  LmLib::ChangeWindowMode(1);
  if (LmLib::InitLibrary() < 0) return -1;
  // Start-up chooses whole decoding; the stream choice is made afterwards.
  if (o.stream) LmLib::SetSoundLoadType(LmLib::SoundLoadStreamFile);
  const int sound = LmLib::LoadSoundFile(o.file, 1);
  if (sound < 0) {
    LmLib::EndLibrary();
    return -1;
  }
  // PlayWait plays and waits for the end, processing the window's messages meanwhile.
  for (int play = 0; play <= o.loops; ++play) {
    if (LmLib::PlaySoundHandle(sound, LmLib::PlayWait, 1) < 0 || LmLib::PumpMessages() < 0) break;
  }
  LmLib::DeleteSound(sound);
  LmLib::EndLibrary();
  return 0;
}
