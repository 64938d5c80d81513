#pragma once
// lmgame's play field: the player's ship, waves of enemies, shots, bullets, explosions and the
// stars behind them. Plain records in fixed arrays: nothing is allocated while the game runs.
#include "assets.h"

constexpr int kScreenWidth = 640, kScreenHeight = 480;
constexpr int kMaxEnemies = 24, kMaxShots = 16, kMaxBullets = 48, kMaxBlasts = 32, kStars = 64;

// What the player asks for in one step: from the keyboard, a pad or the attract mode.
struct Controls {
  bool left = false, right = false, up = false, down = false, fire = false;
};

struct Enemy {
  bool alive = false;
  int kind = 0;   // 0 spinner (turns on the spot), 1 crab (turns towards where it goes)
  int delay = 0;  // steps until it enters
  int age = 0;    // steps since it entered
  float x = 0, y = 0, baseX = 0, sway = 0, speed = 0, angle = 0;
  int fireIn = 0;  // steps until its next bullet
};

struct Mover {  // a shot, a bullet or an explosion
  bool alive = false;
  float x = 0, y = 0, dx = 0, dy = 0;
  int age = 0;
};

struct World {
  float shipX = 0, shipY = 0;
  int lives = 0, score = 0, wave = 0;
  int waveStep = 0;     // steps since the wave began
  int bannerSteps = 0;  // steps left of the "WAVE n" banner
  int reload = 0;       // steps until the ship may fire again
  int safeSteps = 0;    // steps the ship stays unhurt after a hit (it blinks meanwhile)
  int overSteps = 0;    // steps since the last life was lost (0 while playing)
  Enemy enemies[kMaxEnemies];
  Mover shots[kMaxShots], bullets[kMaxBullets], blasts[kMaxBlasts];
  Mover stars[kStars];
};

// A fresh game: three lives, wave 1.
void StartGame(World* world);
// Moves the stars only (behind the title screen).
void StepStars(World* world);
// One step (1/60 s) of play. Returns the number of the wave just cleared, else 0.
int StepGame(World* world, const Controls& controls, const Assets& assets);
// True once the game-over message has been shown long enough.
bool GameOverDone(const World& world);
// Draws the stars, then (playing) everything else with the score, lives and wave as text.
void DrawStars(const World& world);
void DrawGame(const World& world, const Assets& assets, int highScore);
