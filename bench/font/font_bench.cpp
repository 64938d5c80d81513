// Text drawing under the real device: a paragraph of 2000 mixed ASCII and kanji characters,
// already cached, drawn per frame with DrawTextWithFont, against the same quads drawn as sprites
// (DrawGraphic of graphics showing each glyph's cell of the same cache texture) in the same run,
// rounds interleaved; then the cost of a cache miss (the platform glyph plus its upload) as a
// ratio to one cached glyph drawn.
//
//   font_bench.exe [frames] [rounds]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LmLib.h"
#include "font/font_platform.h"
#include "font/font_record.h"
#include "graphics/draw_target.h"
#include "graphics/vertex_batch.h"

using namespace LmLib;

namespace {

double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return double(c.QuadPart) / double(f.QuadPart);
}

// 2000 characters in lines of 40: ASCII letters and a run of common kanji (CP932).
std::vector<std::string> Paragraph() {
  const char* kanji =
      "日本語文字表示速度計測漢字平仮名片仮名東京大阪京都名古屋札幌福岡"
      "春夏秋冬山川海空雨雪風花鳥月星光音楽映画時間今日明朝昼夜";
  std::vector<std::string> units;
  for (const char* p = kanji; *p; p += 2) units.push_back(std::string(p, 2));
  std::vector<std::string> lines;
  std::string line;
  int ascii = 0, k = 0;
  for (int i = 0; i < 2000; i++) {
    if (i % 3 == 2) {
      line += units[k++ % units.size()];
    } else {
      line += (char)('A' + ascii % 58);
      ascii += 7;
    }
    if ((i + 1) % 40 == 0) {
      lines.push_back(line);
      line.clear();
    }
  }
  return lines;
}

struct Quad {
  int x, y, graphic;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? atoi(argv[1]) : 60;
  int rounds = argc > 2 ? atoi(argv[2]) : 3;
  ChangeWindowMode(1);
  SetScreenMode(640, 480, 32, 60);
  if (InitLibrary() < 0) return 1;
  SetDrawTarget(kBackScreen);
  int font = CreateFontToHandle(nullptr, 16, 6, 0);
  FontRecord* f = FontCheck(font);
  if (!f || !f->useTexture) {
    printf("no texture cache\n");
    EndLibrary();
    return 1;
  }
  std::vector<std::string> lines = Paragraph();
  int step = FontLineHeight(font);
  auto y = [&](size_t i) { return (int)(i % 26) * step; };
  for (size_t i = 0; i < lines.size(); i++)
    DrawTextWithFont(0, y(i), lines[i].c_str(), 0xFFFFFF, font);

  // The sprites: one graphic per cached glyph cell, drawn where the text draws that glyph.
  std::vector<int> cellGraphic(kMaxCacheCells, -1);
  std::vector<Quad> quads;
  for (size_t i = 0; i < lines.size(); i++) {
    int pen = 0;
    unsigned lookup, platform;
    const char* t = lines[i].c_str();
    for (int at = 0, n;
         (n = NextCharacter(t, at, (int)lines[i].size(), f->charSet, &lookup, &platform)) > 0;
         at += n) {
      GlyphSlot* s = f->lookup[lookup].slot;
      if (!s) continue;
      if (s->width > 0) {
        int& g = cellGraphic[s->index];
        int cx, cy;
        CellPosition(f, s->index, &cx, &cy);
        if (g < 0) g = DeriveGraphicHandle(cx, cy, s->width, s->height, f->bodyGraphic);
        quads.push_back({pen + s->xOffset, y(i) - f->heightAdjust / 2 + s->yOffset, g});
      }
      pen += s->advance;
    }
  }

  std::vector<double> text, sprite;
  for (int r = 0; r < rounds; r++) {
    double a = Now();
    for (int i = 0; i < frames; i++) {
      ClearDrawTarget(nullptr);
      for (size_t l = 0; l < lines.size(); l++)
        DrawTextWithFont(0, y(l), lines[l].c_str(), 0xFFFFFF, font);
      FlipScreen();
    }
    double b = Now();
    for (int i = 0; i < frames; i++) {
      ClearDrawTarget(nullptr);
      for (const Quad& q : quads) DrawGraphic(q.x, q.y, q.graphic, 1);
      FlipScreen();
    }
    double c = Now();
    text.push_back(2000.0 * frames / (b - a));
    sprite.push_back(2000.0 * frames / (c - b));
  }
  double t = Median(text), s = Median(sprite);
  printf(
      "cached text: %.0f glyphs/s\nsprites of the same texture: %.0f sprites/s (%zu quads per "
      "frame)\n",
      t, s, quads.size());
  printf("text / sprite cost per glyph: %.2f\n", s / t);

  // Misses: the cache emptied, 400 different characters rendered and uploaded, no drawing.
  // 400 kanji the font has not drawn yet (the platform keeps glyphs it made once).
  auto kanji = [](int firstLead) {
    std::string t;
    for (int lead = firstLead; lead <= firstLead + 1; lead++)
      for (int trail = 0x40; trail <= 0xFC && t.size() < 800; trail++)
        if (trail != 0x7F) t += std::string{(char)lead, (char)trail};
    return t;
  };
  std::string many = kanji(0x89), fresh = kanji(0x8B);
  ResetGlyphCache(f);
  double a = Now();
  TextWidthWithFont(many.c_str(), -1, font);
  double missSeconds = (Now() - a) / 400.0;
  double cachedSeconds = 1.0 / t;
  printf(
      "cache misses in one text of 400 new characters: %.1f us per glyph, %.1f x a cached glyph "
      "drawn (%.2f us)\n",
      missSeconds * 1e6, missSeconds / cachedSeconds, cachedSeconds * 1e6);
  // The same misses with the texture left out: the glyphs alone (rendered, not uploaded).
  std::string third = kanji(0x8D);
  ResetGlyphCache(f);
  f->useTexture = 0;
  a = Now();
  TextWidthWithFont(third.c_str(), -1, font);
  double renderSeconds = (Now() - a) / 400.0;
  f->useTexture = 1;
  ResetGlyphCache(f);
  printf("  of which rendering the glyphs: %.1f us per glyph\n", renderSeconds * 1e6);

  // Where a miss goes: the platform's glyph alone, and the cell upload alone.
  PlatformGlyphContext* ctx = PlatformGlyphOpen(f->platformFont);
  std::vector<uint8_t> buffer(1 << 16);
  a = Now();
  for (size_t i = 0; i + 1 < fresh.size(); i += 2) {
    PlatformGlyphInfo info;
    unsigned code = (uint8_t)fresh[i] * 256u + (uint8_t)fresh[i + 1];
    PlatformGlyphOutline(ctx, code, 0, &info, buffer.data(), (uint32_t)buffer.size());
  }
  double glyphSeconds = (Now() - a) / 400.0;
  PlatformGlyphClose(ctx);
  a = Now();
  for (int i = 0; i < 40; i++) UploadCell(f, i % f->capacity);
  double uploadSeconds = (Now() - a) / 40.0;
  f->dirtyLeft = 1;
  f->dirtyTop = 1;
  f->dirtyRight = 481;
  f->dirtyBottom = 505;
  a = Now();
  UploadDirtyCells(f);
  printf("  one upload of 480 x 504 cells: %.1f ms\n", (Now() - a) * 1e3);
  printf(
      "a lone miss: GetGlyphOutlineA %.1f us + one cell upload %.1f us = %.1f x a cached glyph\n",
      glyphSeconds * 1e6, uploadSeconds * 1e6, (glyphSeconds + uploadSeconds) / cachedSeconds);
  fflush(stdout);
  EndLibrary();
  return 0;
}
