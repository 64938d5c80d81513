// lmgame's play field. Every function here works in steps of 1/60 s (main.cpp calls StepGame as
// often as the clock asks), so the game runs at the same speed on any machine.
#include "game.h"

#include <cmath>
#include <cstdio>

#include "LmLib.h"

namespace {

// A whole number from lo to hi, both included, from the library's seeded random sequence.
int Random(int lo, int hi) { return lo + LmLib::GetRandom(hi - lo); }

bool Near(float ax, float ay, float bx, float by, float distance) {
  return (ax - bx) * (ax - bx) + (ay - by) * (ay - by) < distance * distance;
}

// Takes a free slot of a fixed array; nullptr when all are in use (the newcomer is dropped).
template <int N>
Mover* Spawn(Mover (&slots)[N], float x, float y, float dx, float dy) {
  for (Mover& m : slots) {
    if (!m.alive) {
      m = Mover{true, x, y, dx, dy, 0};
      return &m;
    }
  }
  return nullptr;
}

// Sounds play "in the background": the call returns at once and the sound mixes with the rest.
void Play(int sound) { LmLib::PlaySoundHandle(sound, LmLib::PlayBackground); }

void Explode(World* w, float x, float y, int sound) {
  Spawn(w->blasts, x, y, 0, 0);
  Play(sound);
}

// A wave: groups of three enemies entering one after another, each group swaying down the
// screen from its own column. Later waves bring more enemies, faster.
void BeginWave(World* w, int wave) {
  w->wave = wave;
  w->waveStep = 0;
  w->bannerSteps = 120;
  const int count = wave * 2 + 4 < kMaxEnemies ? wave * 2 + 4 : kMaxEnemies;
  for (int i = 0; i < kMaxEnemies; ++i) {
    Enemy& e = w->enemies[i];
    e = Enemy{};
    if (i >= count) continue;
    const int group = i / 3, place = i % 3;
    e.alive = true;
    e.kind = (group + wave) % 2;
    e.delay = 60 + group * 100 + place * 18;
    e.baseX = static_cast<float>(110 + (group * 190 + wave * 70) % 420);
    e.sway = (group % 2 ? 1.0f : -1.0f) * static_cast<float>(50 + Random(0, 40));
    e.speed = wave < 10 ? 1.0f + 0.15f * static_cast<float>(wave) : 2.5f;
    e.y = -20;
    e.fireIn = Random(30, 120);
  }
}

void Hurt(World* w, const Assets& a) {
  Explode(w, w->shipX, w->shipY, a.hurtSound);
  if (--w->lives <= 0) {
    w->overSteps = 1;  // the ship is gone; the game-over message follows
    return;
  }
  w->safeSteps = 120;
}

void StepShip(World* w, const Controls& c, const Assets& a) {
  const float speed = 4.0f;
  if (c.left) w->shipX -= speed;
  if (c.right) w->shipX += speed;
  if (c.up) w->shipY -= speed;
  if (c.down) w->shipY += speed;
  if (w->shipX < 16) w->shipX = 16;
  if (w->shipX > kScreenWidth - 16) w->shipX = kScreenWidth - 16;
  if (w->shipY < kScreenHeight / 2) w->shipY = kScreenHeight / 2;
  if (w->shipY > kScreenHeight - 20) w->shipY = kScreenHeight - 20;
  if (w->reload > 0) --w->reload;
  if (w->safeSteps > 0) --w->safeSteps;
  if (c.fire && w->reload == 0 && Spawn(w->shots, w->shipX, w->shipY - 18, 0, -9)) {
    w->reload = 8;
    Play(a.shotSound);
  }
}

// An enemy fires at the ship once the wave has run for three seconds and while it is in the
// upper part of the screen, so bullets never appear from nowhere next to the player.
void EnemyFire(World* w, Enemy* e) {
  if (--e->fireIn > 0) return;
  e->fireIn = Random(90, 180) - (w->wave < 8 ? w->wave * 8 : 64);
  if (w->waveStep < 180 || e->y < 10 || e->y > 300 || w->overSteps) return;
  const float dx = w->shipX - e->x, dy = w->shipY - e->y;
  const float length = std::sqrt(dx * dx + dy * dy);
  const float speed = w->wave < 10 ? 2.5f + 0.25f * static_cast<float>(w->wave) : 5.0f;
  if (length > 1) Spawn(w->bullets, e->x, e->y, dx / length * speed, dy / length * speed);
}

void StepEnemies(World* w, const Assets& a) {
  for (Enemy& e : w->enemies) {
    if (!e.alive) continue;
    if (e.delay > 0) {
      --e.delay;
      continue;
    }
    ++e.age;
    const float t = static_cast<float>(e.age) * 0.03f;
    e.x = e.baseX + e.sway * std::sin(t);
    e.y = -20 + e.speed * static_cast<float>(e.age);
    if (e.kind == 0) {
      e.angle += 0.08f;  // spins on the spot
    } else {
      // Turns so that its front (the sprite's bottom) points where it is going; an angle is
      // clockwise on the screen, and turning (0, 1) by it gives (-sin, cos).
      const float dx = e.sway * 0.03f * std::cos(t);
      e.angle = std::atan2(-dx, e.speed);
    }
    if (e.y > kScreenHeight + 24) {
      e.alive = false;  // got away: no points
      continue;
    }
    EnemyFire(w, &e);
    if (!w->overSteps && !w->safeSteps && Near(e.x, e.y, w->shipX, w->shipY, 22)) {
      e.alive = false;
      Explode(w, e.x, e.y, a.boomSound);
      Hurt(w, a);
    }
  }
}

template <int N>
void MoveAll(Mover (&slots)[N]) {
  for (Mover& m : slots) {
    if (!m.alive) continue;
    m.x += m.dx;
    m.y += m.dy;
    ++m.age;
    if (m.x < -16 || m.x > kScreenWidth + 16 || m.y < -16 || m.y > kScreenHeight + 16) {
      m.alive = false;
    }
  }
}

void StepShotsAndBullets(World* w, const Assets& a) {
  MoveAll(w->shots);
  MoveAll(w->bullets);
  for (Mover& s : w->shots) {
    for (Enemy& e : w->enemies) {
      if (!s.alive || !e.alive || e.delay > 0 || !Near(s.x, s.y, e.x, e.y, 16)) continue;
      s.alive = e.alive = false;
      w->score += (100 + 50 * e.kind) * w->wave;
      Explode(w, e.x, e.y, a.boomSound);
    }
  }
  for (Mover& b : w->bullets) {
    if (!b.alive || w->overSteps || w->safeSteps || !Near(b.x, b.y, w->shipX, w->shipY, 8)) {
      continue;
    }
    b.alive = false;
    Hurt(w, a);
  }
  for (Mover& blast : w->blasts) {
    if (blast.alive && ++blast.age > 30) blast.alive = false;
  }
}

bool WaveCleared(const World& w) {
  for (const Enemy& e : w.enemies) {
    if (e.alive) return false;
  }
  return true;
}

void DrawCentred(int y, const char* text, int color, int font) {
  const int width = LmLib::TextWidthWithFont(text, -1, font);
  LmLib::DrawTextWithFont((kScreenWidth - width) / 2, y, text, color, font, 0x000000);
}

}  // namespace

void StartGame(World* w) {
  w->shipX = kScreenWidth / 2;
  w->shipY = kScreenHeight - 48;
  w->lives = 3;
  w->score = 0;
  w->reload = w->safeSteps = w->overSteps = 0;
  for (Mover& m : w->shots) m.alive = false;
  for (Mover& m : w->bullets) m.alive = false;
  for (Mover& m : w->blasts) m.alive = false;
  BeginWave(w, 1);
}

void StepStars(World* w) {
  for (Mover& s : w->stars) {
    if (!s.alive || s.y > kScreenHeight) {
      // A new star: anywhere the first time, then at the top again.
      const float y = s.alive ? 0.0f : static_cast<float>(Random(0, kScreenHeight));
      s = Mover{true, static_cast<float>(Random(0, kScreenWidth - 1)), y,
                0,    static_cast<float>(Random(1, 4)) * 0.5f,         0};
    }
    s.y += s.dy;
  }
}

int StepGame(World* w, const Controls& controls, const Assets& a) {
  StepStars(w);
  ++w->waveStep;
  if (w->bannerSteps > 0) --w->bannerSteps;
  if (w->overSteps) {
    ++w->overSteps;
  } else {
    StepShip(w, controls, a);
  }
  StepEnemies(w, a);
  StepShotsAndBullets(w, a);
  if (!WaveCleared(*w)) return 0;
  const int cleared = w->wave;
  BeginWave(w, w->wave + 1);
  return cleared;
}

bool GameOverDone(const World& w) { return w.overSteps > 180; }

void DrawStars(const World& w) {
  for (const Mover& s : w.stars) {
    const int shade = static_cast<int>(s.dy * 100);  // nearer stars move faster and shine more
    const int x = static_cast<int>(s.x), y = static_cast<int>(s.y);
    LmLib::DrawBox(x, y, x + 1, y + 1 + static_cast<int>(s.dy), shade * 0x010101, 1);
  }
}

void DrawGame(const World& w, const Assets& a, int highScore) {
  // Sprites are drawn about their centres, turned by their angle; 1 = honour transparency.
  for (const Enemy& e : w.enemies) {
    if (e.alive && e.delay == 0) {
      LmLib::DrawGraphicRotated(e.x, e.y, 1.0f, e.angle, e.kind ? a.crab : a.spinner, 1);
    }
  }
  for (const Mover& b : w.bullets) {
    if (b.alive) LmLib::DrawGraphicRotated(b.x, b.y, 1.0f, 0.0f, a.bullet, 1);
  }
  for (const Mover& s : w.shots) {
    if (s.alive) LmLib::DrawGraphicRotated(s.x, s.y, 1.0f, 0.0f, a.laser, 1);
  }
  // After a hit the ship blinks (drawn every other tenth of a second) while it is safe.
  if (!w.overSteps && (w.safeSteps / 6) % 2 == 0) {
    LmLib::DrawGraphicRotated(w.shipX, w.shipY, 1.0f, 0.0f, a.ship, 1);
  }
  // Explosions add their light to what is below them and fade as they grow.
  for (const Mover& b : w.blasts) {
    if (!b.alive) continue;
    LmLib::SetBlendMode(LmLib::BlendAdd, 255 - b.age * 8);
    const float scale = 0.8f + static_cast<float>(b.age) * 0.08f;
    LmLib::DrawGraphicRotated(b.x, b.y, scale, static_cast<float>(b.age) * 0.15f, a.blast, 1);
  }
  LmLib::SetBlendMode(LmLib::BlendNone, 255);

  char text[64];
  std::snprintf(text, sizeof(text), "SCORE %07d", w.score);
  LmLib::DrawTextWithFont(10, 8, text, 0xFFFFFF, a.smallFont, 0x000000);
  std::snprintf(text, sizeof(text), "HI %07d", w.score > highScore ? w.score : highScore);
  DrawCentred(8, text, 0xFFE060, a.smallFont);
  std::snprintf(text, sizeof(text), "LIVES %d", w.lives);
  LmLib::DrawTextWithFont(kScreenWidth - 10 - LmLib::TextWidthWithFont(text, -1, a.smallFont), 8,
                          text, 0x80FF80, a.smallFont, 0x000000);
  if (w.bannerSteps > 0 && !w.overSteps) {
    std::snprintf(text, sizeof(text), "WAVE %d", w.wave);
    DrawCentred(180, text, 0xA0FFA0, a.bigFont);
  }
  if (w.overSteps) DrawCentred(200, "GAME OVER", 0xFF4040, a.bigFont);
}
