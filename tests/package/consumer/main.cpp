// Sees only the installed public header: every operation a game calls is declared there.
#include <windows.h>

#include "LmLib.h"

static_assert(LMLIB_VERSION >= 10000, "the public header carries the version");

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  LmLib::SetScreenMode(640, 480, 32, 0);
  if (LmLib::InitLibrary() < 0) return -1;
  int picture = LmLib::MakeDrawableGraphic(64, 64, 0);
  LmLib::SetDrawTarget(LmLib::kBackScreen);
  LmLib::DrawFilledBox(0, 0, 64, 64, 0xFF8000);
  LmLib::DrawGraphic(0, 0, picture, 1);
  LmLib::FlipScreen();
  LmLib::LogAddFormat("frame at %d ms", LmLib::ClockMilliseconds());
  LmLib::DeleteGraphic(picture);
  LmLib::EndLibrary();
  return 0;
}
