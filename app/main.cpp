// The test application: start the library, show the picture, wait for a key, shut down.
#include <windows.h>

#include "LmLib.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  LmLib::SetScreenMode(640, 480, 32, 60);
  if (LmLib::InitLibrary() < 0) return -1;
  int picture = LmLib::LoadGraphic("816x880.png");
  LmLib::DrawGraphic(0, 0, picture, TRUE);
  LmLib::WaitForKey();
  LmLib::EndLibrary();
  return 0;
}
