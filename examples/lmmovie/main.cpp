// lmmovie: plays a movie file through a graphic on a 640 x 480 window until its end.
//
//   lmmovie FILE [--loop]
//
// FILE is an Ogg Theora movie (decoded by the library, its Ogg Vorbis track played as sound)
// or any file the system's media framework plays. --loop plays it again from the start at its
// end, until a key is pressed. Exit code 0 when it played, -1 when the library could not start
// or neither decoder took the file (Log.txt says why).
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "LmLib.h"

namespace {

bool ParseOptions(int argc, char** argv, const char** file, int* loop) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--loop") == 0) {
      *loop = 1;
    } else if (!*file && argv[i][0] != '-') {
      *file = argv[i];
    } else {
      return false;
    }
  }
  return *file != nullptr;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const char* file = nullptr;
  int loop = 0;
  if (!ParseOptions(__argc, __argv, &file, &loop)) {
    MessageBoxA(nullptr, "lmmovie FILE [--loop]", "lmmovie", MB_OK);
    return -1;
  }
  LmLib::SetScreenMode(640, 480, 32, 60);
  LmLib::ChangeWindowMode(1);
  if (LmLib::InitLibrary() < 0) return -1;
  // A file that no image reader takes becomes a movie graphic.
  const int movie = LmLib::LoadGraphic(file);
  if (movie < 0) {
    LmLib::EndLibrary();
    return -1;
  }
  LmLib::SetDrawTarget(LmLib::kBackScreen);
  LmLib::PlayMovieGraphic(movie, loop);
  // Each draw brings the movie's frame for the time it has played.
  while (LmLib::PumpMessages() == 0) {
    LmLib::DrawGraphic(0, 0, movie, 0);
    LmLib::FlipScreen();
    if (!loop && LmLib::IsMovieGraphicPlaying(movie) != 1) break;
    if (loop && LmLib::CheckAnyKey(LmLib::InputKindAll) != 0) break;
  }
  LmLib::DeleteGraphic(movie);
  LmLib::EndLibrary();
  return 0;
}
