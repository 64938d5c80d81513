// lmgame: a small vertical shooter, the example that shows the library's pieces working together
// in one game loop: a window, sprites turned as they move, additive explosions, text, sound
// effects, streamed music, keyboard and pad, all read from one packed archive.
//
//   lmgame [--seed N] [--attract SECONDS]
//
// Title screen: Space, Enter or pad button 1 starts; Escape ends the program. Playing: the arrow
// keys or the pad move, Space or pad button 1 fires, P pauses, Escape returns to the title.
// --attract SECONDS plays by itself (random moves and shots, from --seed N when given) and ends
// after that many seconds. Exit code 0, or -1 when the library or the game's files could not be
// loaded (Log.txt says why).
//
// Files: game.cpp holds the play field, assets.cpp the loading and the high score.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "LmLib.h"
#include "assets.h"
#include "game.h"

namespace {

struct Options {
  int seed = -1;           // -1: the sequence the library seeded at start-up
  int attractSeconds = 0;  // 0: a person plays
};

bool ParseNumber(const char* text, int low, int high, int* out) {
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || n < low || n > high) return false;
  *out = static_cast<int>(n);
  return true;
}

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--seed") == 0 && hasValue) {
      if (!ParseNumber(argv[++i], 0, 0x7FFFFFFF, &o->seed)) return false;
    } else if (std::strcmp(argv[i], "--attract") == 0 && hasValue) {
      if (!ParseNumber(argv[++i], 1, 24 * 3600, &o->attractSeconds)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// A key that counts once when it goes down, however long it is held.
struct Press {
  bool wasDown = false;
  bool Update(bool down) {
    const bool pressed = down && !wasDown;
    wasDown = down;
    return pressed;
  }
};

bool KeyDown(int key) { return LmLib::IsKeyDown(key) != 0; }

Controls PlayerControls() {
  // The pad's directions and buttons are bits of one number; no pad reads as 0.
  const int pad = LmLib::ReadPadState(LmLib::Pad1);
  Controls c;
  c.left = KeyDown(LmLib::KeyLeft) || (pad & LmLib::PadInputLeft);
  c.right = KeyDown(LmLib::KeyRight) || (pad & LmLib::PadInputRight);
  c.up = KeyDown(LmLib::KeyUp) || (pad & LmLib::PadInputUp);
  c.down = KeyDown(LmLib::KeyDown) || (pad & LmLib::PadInputDown);
  c.fire = KeyDown(LmLib::KeySpace) || (pad & LmLib::PadInputButton1);
  return c;
}

// Attract mode's player: holds a random direction for a random while and fires at random.
// GetRandom follows the library's seeded sequence, so --seed repeats a run's choices.
struct AttractPlayer {
  Controls controls;
  int holdSteps = 0;
  Controls Next() {
    if (--holdSteps > 0) return controls;
    holdSteps = 15 + LmLib::GetRandom(30);
    const int across = LmLib::GetRandom(2), upDown = LmLib::GetRandom(5);
    controls.left = across == 0;
    controls.right = across == 2;
    controls.up = upDown == 0;
    controls.down = upDown == 1;
    controls.fire = LmLib::GetRandom(9) < 6;
    return controls;
  }
};

struct Game {
  Options options;
  Assets assets;
  World world;
  bool playing = false, paused = false;
  int highScore = 0;
  bool firstWaveLogged = false;
  int frames = 0, seconds = 0;  // for the last line in Log.txt
  AttractPlayer attractPlayer;
};

void StartPlay(Game* g) {
  StartGame(&g->world);
  g->playing = true;
  g->paused = false;
}

void EndPlay(Game* g) {
  LmLib::LogAddFormat("lmgame: game ended; score %d", g->world.score);
  if (g->world.score > g->highScore) {
    g->highScore = g->world.score;
    if (!SaveHighScore(g->highScore)) LmLib::LogAddFormat("lmgame: cannot write highscore.txt");
  }
  if (g->paused) LmLib::PlaySoundHandle(g->assets.music, LmLib::PlayLoop, 0);  // carry on
  g->playing = g->paused = false;
}

// P pauses and resumes; the music stops and carries on from where it stood. (While the window
// is inactive, PumpMessages itself waits until it is active again.)
void TogglePause(Game* g) {
  g->paused = !g->paused;
  if (g->paused) {
    LmLib::StopSoundHandle(g->assets.music);
  } else {
    LmLib::PlaySoundHandle(g->assets.music, LmLib::PlayLoop, 0);
  }
}

// One step of 1/60 s of whatever is on the screen.
void Step(Game* g) {
  if (!g->playing) {
    StepStars(&g->world);
    return;
  }
  if (g->paused) return;
  const Controls controls = g->options.attractSeconds ? g->attractPlayer.Next() : PlayerControls();
  const int cleared = StepGame(&g->world, controls, g->assets);
  if (cleared == 1 && !g->firstWaveLogged) {
    // The test of attract mode compares this count with the one at the end: a game that runs
    // on must not keep taking memory.
    g->firstWaveLogged = true;
    LmLib::LogAddFormat("lmgame: wave 1 cleared; allocations: %d", LmLib::AllocCount());
  }
  if (GameOverDone(g->world)) {
    EndPlay(g);
    if (g->options.attractSeconds) StartPlay(g);  // attract mode plays on
  }
}

void DrawTitle(const Game& g) {
  const Assets& a = g.assets;
  auto centred = [](int y, const char* text, int color, int font) {
    const int x = (kScreenWidth - LmLib::TextWidthWithFont(text, -1, font)) / 2;
    LmLib::DrawTextWithFont(x, y, text, color, font, 0x102040);
  };
  centred(120, "LMGAME", 0xFFB040, a.bigFont);
  // Blinks: shown for two thirds of every second.
  if (LmLib::ClockMilliseconds() % 1000 < 667) centred(250, "Press Space", 0xFFFFFF, a.smallFont);
  char text[48];
  std::snprintf(text, sizeof(text), "High score %07d", g.highScore);
  centred(300, text, 0xFFE060, a.smallFont);
  centred(430, "Arrows move   Space fires   P pauses   Esc quits", 0x909090, a.smallFont);
}

void Draw(const Game& g) {
  LmLib::ClearScreen();  // fills with the background colour
  DrawStars(g.world);
  if (!g.playing) {
    DrawTitle(g);
  } else {
    DrawGame(g.world, g.assets, g.highScore);
    if (g.paused) {
      const char* text = "PAUSED";
      const int x = (kScreenWidth - LmLib::TextWidthWithFont(text, -1, g.assets.bigFont)) / 2;
      LmLib::DrawTextWithFont(x, 200, text, 0xFFFFFF, g.assets.bigFont, 0x000000);
    }
  }
  // Shows the picture drawn on the back screen (waiting for the vertical blank).
  LmLib::FlipScreen();
}

// The game loop: messages, input, as many 1/60 s steps as the clock asks for, one picture.
void Run(Game* g) {
  const int64_t stepUs = 1000000 / 60;
  const int64_t startUs = LmLib::ClockMicroseconds(0);
  int64_t lastUs = startUs, dueUs = 0;
  Press escape, pause, start;
  // PumpMessages handles the window's messages and returns -1 once the window was closed.
  while (LmLib::PumpMessages() == 0) {
    const int64_t nowUs = LmLib::ClockMicroseconds(0);
    // After a long pause (an inactive window, a slow frame) the game goes on where it was
    // rather than racing to catch up.
    dueUs += nowUs - lastUs < 100000 ? nowUs - lastUs : 100000;
    lastUs = nowUs;
    if (g->options.attractSeconds && nowUs - startUs >= g->options.attractSeconds * 1000000LL) {
      break;
    }
    const bool escapePressed = escape.Update(KeyDown(LmLib::KeyEscape));
    const bool pausePressed = pause.Update(KeyDown(LmLib::KeyP));
    const bool startPressed =
        start.Update(KeyDown(LmLib::KeySpace) || KeyDown(LmLib::KeyReturn) ||
                     (LmLib::ReadPadState(LmLib::Pad1) & LmLib::PadInputButton1));
    if (!g->playing) {
      if (escapePressed) break;
      if (startPressed) StartPlay(g);
    } else if (escapePressed) {
      EndPlay(g);
    } else if (pausePressed) {
      TogglePause(g);
    }
    for (; dueUs >= stepUs; dueUs -= stepUs) Step(g);
    Draw(*g);
    ++g->frames;
  }
  g->seconds = static_cast<int>((LmLib::ClockMicroseconds(0) - startUs) / 1000000);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  Game game;
  if (!ParseOptions(__argc, __argv, &game.options)) {
    MessageBoxA(nullptr, "lmgame [--seed N] [--attract SECONDS]", "lmgame", MB_OK);
    return -1;
  }
  // Settings made before InitLibrary choose how it starts: a 640 x 480 window, 32-bit colour.
  LmLib::SetWindowTitle("lmgame");
  LmLib::SetScreenMode(kScreenWidth, kScreenHeight, 32, 60);
  LmLib::ChangeWindowMode(1);
  if (LmLib::InitLibrary() < 0) return -1;
  if (!LoadAssets(&game.assets)) {
    FreeAssets(&game.assets);
    LmLib::EndLibrary();
    return -1;
  }
  if (game.options.seed >= 0) LmLib::SeedRandom(game.options.seed);
  game.highScore = LoadHighScore();
  // Draw on the back screen and show it with FlipScreen once a picture is complete; FlipScreen
  // waits for the screen's vertical blank, which paces the loop at the screen's rate.
  LmLib::SetDrawTarget(LmLib::kBackScreen);
  LmLib::SetWaitVSync(1);
  LmLib::SetBackgroundColor(0, 0, 24);
  LmLib::PlaySoundHandle(game.assets.music, LmLib::PlayLoop);  // loops until deleted
  if (game.options.attractSeconds) StartPlay(&game);

  Run(&game);

  if (game.playing) EndPlay(&game);  // keeps a new high score
  // highscore.txt is always there after a run, also when nobody beat the old score.
  if (!SaveHighScore(game.highScore)) LmLib::LogAddFormat("lmgame: cannot write highscore.txt");
  LmLib::LogAddFormat("lmgame: ending; allocations: %d; %d frames drawn in %d s",
                      LmLib::AllocCount(), game.frames, game.seconds);
  FreeAssets(&game.assets);
  // EndLibrary releases the rest and writes the list of memory still held (none) to Log.txt.
  LmLib::EndLibrary();
  return 0;
}
