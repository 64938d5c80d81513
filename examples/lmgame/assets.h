#pragma once
// lmgame's pictures, sounds and fonts, and its high-score file.
#include <string>

// Every resource of the library is an int handle; -1 means "none".
struct Assets {
  int ship = -1, spinner = -1, crab = -1, laser = -1, bullet = -1, blast = -1;  // graphics
  int shotSound = -1, boomSound = -1, hurtSound = -1, music = -1;               // sounds
  int bigFont = -1, smallFont = -1;                                             // fonts
};

// The folder the program lives in, with a trailing backslash: the archive and the high score
// sit beside the program wherever it is started from.
std::string ProgramFolder();

// Loads everything from lmgame.lma beside the program; false (and a line in Log.txt) when a
// piece is missing. FreeAssets deletes what was loaded, also after a partial load.
bool LoadAssets(Assets* assets);
void FreeAssets(Assets* assets);

// The high score in highscore.txt beside the program: a decimal number and a line end. A missing
// or damaged file counts as 0. SaveHighScore returns false when the file could not be written.
int LoadHighScore();
bool SaveHighScore(int score);
