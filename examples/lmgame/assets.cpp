// lmgame's assets: everything comes out of one packed archive, lmgame.lma, made at build time
// from the generated sprites, effects and music (see CMakeLists.txt).
#include "assets.h"

#include <windows.h>

#include <cstdio>

#include "LmLib.h"

// The archive's key comes from the build (the CMake setting LMGAME_ARCHIVE_KEY, which also
// packs the archive), so the two cannot drift apart and no key is written into this source.
// A key only keeps the files from being read by a plain unpacker: it is inside the program too.
#ifndef LMGAME_ARCHIVE_KEY
#error "LMGAME_ARCHIVE_KEY comes from examples/lmgame/CMakeLists.txt"
#endif

std::string ProgramFolder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "";  // then the current folder serves
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

namespace {

// "lmgame\\NAME" beside the program. The library looks for a folder "lmgame" and, when there
// is none, opens "lmgame.lma", the archive standing in for that folder.
std::string GameFile(const char* name) { return ProgramFolder() + "lmgame\\" + name; }

int Graphic(const char* name) {
  const int handle = LmLib::LoadGraphic(GameFile(name).c_str());
  if (handle < 0) LmLib::LogAddFormat("lmgame: cannot load %s", name);
  return handle;
}

// bufferCount: how many plays of the sound may overlap (rapid shots, several explosions).
int Sound(const char* name, int bufferCount) {
  const int handle = LmLib::LoadSoundFile(GameFile(name).c_str(), bufferCount);
  if (handle < 0) LmLib::LogAddFormat("lmgame: cannot load %s", name);
  return handle;
}

std::string HighScorePath() { return ProgramFolder() + "highscore.txt"; }

}  // namespace

bool LoadAssets(Assets* a) {
  LmLib::SetArchiveKey(LMGAME_ARCHIVE_KEY);
  a->ship = Graphic("ship.png");
  a->spinner = Graphic("spinner.png");
  a->crab = Graphic("crab.png");
  a->laser = Graphic("laser.png");
  a->bullet = Graphic("bullet.png");
  a->blast = Graphic("blast.png");
  a->shotSound = Sound("shot.wav", 4);
  a->boomSound = Sound("boom.wav", 4);
  a->hurtSound = Sound("hurt.wav", 1);
  // The music is streamed: decoded piece by piece while it plays instead of all at load.
  LmLib::SetSoundLoadType(LmLib::SoundLoadStreamFile);
  a->music = Sound("music.ogg", 1);
  LmLib::SetSoundLoadType(LmLib::SoundLoadDecoded);
  // Fonts with an outline ("edge") stay readable over the moving stars and explosions.
  a->bigFont = LmLib::CreateFontToHandle(nullptr, 48, 9, LmLib::FontTypeEdge, -1, 2);
  a->smallFont = LmLib::CreateFontToHandle(nullptr, 16, 6, LmLib::FontTypeEdge);
  // Pictures and fonts are needed to play; sounds are not: on a machine without a sound device
  // they fail to load, stay -1, and playing -1 does nothing, so the game runs silently.
  const int needed[] = {a->ship,   a->spinner, a->crab,    a->laser,
                        a->bullet, a->blast,   a->bigFont, a->smallFont};
  for (int handle : needed) {
    if (handle < 0) return false;
  }
  return true;
}

void FreeAssets(Assets* a) {
  for (int* graphic : {&a->ship, &a->spinner, &a->crab, &a->laser, &a->bullet, &a->blast}) {
    if (*graphic >= 0) LmLib::DeleteGraphic(*graphic);
    *graphic = -1;
  }
  for (int* sound : {&a->shotSound, &a->boomSound, &a->hurtSound, &a->music}) {
    if (*sound >= 0) LmLib::DeleteSound(*sound);
    *sound = -1;
  }
  for (int* font : {&a->bigFont, &a->smallFont}) {
    if (*font >= 0) LmLib::DeleteFont(*font);
    *font = -1;
  }
}

int LoadHighScore() {
  // The first run has no file yet: that is no failure worth a line in Log.txt, which the
  // library writes for a file it cannot open.
  const std::string path = HighScorePath();
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return 0;
  // Read through the library's file layer, which finds loose files and files in archives alike.
  const int file = LmLib::FileOpen(path.c_str());
  if (file < 0) return 0;
  char text[16] = {};
  const int length = LmLib::FileRead(text, sizeof(text) - 1, file);
  LmLib::FileClose(file);
  // Up to nine digits (so it fits an int), then a line end and nothing else.
  int score = 0, i = 0;
  while (i < length && i < 9 && text[i] >= '0' && text[i] <= '9')
    score = score * 10 + (text[i++] - '0');
  if (i == 0) return 0;
  if (i < length && text[i] == '\r') ++i;
  if (i >= length || text[i] != '\n' || i + 1 != length) return 0;
  return score;
}

bool SaveHighScore(int score) {
  // Written beside the old file and then moved over it, so a failed write never loses the old
  // score.
  const std::string path = HighScorePath(), fresh = path + ".new";
  std::FILE* f = std::fopen(fresh.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fprintf(f, "%d\r\n", score) > 0;
  if (std::fclose(f) != 0 || !written) {
    std::remove(fresh.c_str());
    return false;
  }
  return MoveFileExA(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}
