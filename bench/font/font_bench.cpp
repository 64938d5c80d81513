// Text drawing under the real device: a paragraph of 2000 mixed ASCII and kanji characters,
// already cached, drawn per frame with DrawTextWithFont, against the same quads drawn as sprites
// (DrawGraphic of graphics showing each glyph's cell of the same cache texture) in the same run,
// rounds interleaved. Then first glyphs: a page of 400 CP932 characters the font has never drawn
// (20 lines of 20, a fresh font each round) against the same page once cached, each drawn and
// its batch sent, with the sum of the platform's GetGlyphOutlineA times for the same 400 characters
// as the reference (one call each, the bitmap the font asks for), rounds alternating which goes
// first.
//
//   font_bench.exe [frames] [rounds]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LmLib.h"
#include "font/font_record.h"
#include "graphics/draw_target.h"
#include "graphics/vertex_batch.h"
#include "tests/support/screen_readback.h"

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

double Least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Kanji of CP932 whose lead bytes are filled through (0x89-0x97, 0x99-0x9F, 0xE0-0xE9: 188
// characters each), in code order: round r of the first glyphs takes characters 400r ... 400r +
// 399, so no round meets a character an earlier one drew.
constexpr size_t kKanjiCount = 32 * 188;
std::vector<unsigned> KanjiFrom(size_t first, size_t count) {
  std::vector<unsigned> codes;
  size_t n = 0;
  for (unsigned lead = 0x89; lead <= 0xE9 && codes.size() < count; lead++) {
    if (lead == 0x98 || (lead > 0x9F && lead < 0xE0)) continue;
    for (unsigned trail = 0x40; trail <= 0xFC && codes.size() < count; trail++)
      if (trail != 0x7F && n++ >= first) codes.push_back(lead * 256 + trail);
  }
  return codes;
}

// Seconds the program spends on one page: the lines drawn and their batch sent to the device
// (new cells written first). The page is then read back, untimed, so the device has finished
// it before the next page starts: its own drawing runs beside the program, on its threads.
double PageWork(const std::vector<std::string>& lines, int font, int step) {
  ClearDrawTarget(nullptr);
  double a = Now();
  for (size_t l = 0; l < lines.size(); l++)
    DrawTextWithFont(0, (int)l * step, lines[l].c_str(), 0xFFFFFF, font);
  FlushVertexBatch(0);
  double seconds = Now() - a;
  lmtest::ReadBackScreen(0, 0, 1, 1);
  return seconds;
}

// Sum of GetGlyphOutlineA's times for the characters, one call each with a buffer large enough,
// in the format the font's glyphs are asked in.
double PlatformGlyphSeconds(FontRecord* f, const std::vector<unsigned>& codes) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(f->platformFont));
  static const MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  UINT format = (f->fontType & kFontAntialiasBit) ? GGO_GRAY4_BITMAP : GGO_BITMAP;
  std::vector<uint8_t> buffer(1 << 16);
  GLYPHMETRICS gm;
  double a = Now();
  for (unsigned code : codes)
    GetGlyphOutlineA(dc, code, format, &gm, (DWORD)buffer.size(), buffer.data(), &kIdentity);
  double seconds = Now() - a;
  SelectObject(dc, old);
  DeleteDC(dc);
  return seconds;
}

// Rounds of a fresh font and 400 new characters: the page with every glyph missing, the same
// page cached, an empty page, and the platform's glyph times for the same characters. On a
// shared machine a round is often slowed by others, never sped up: each figure is the least of
// its rounds (the median of each round's own ratio is printed beside).
void FirstGlyphs(int rounds, double cachedGlyphsPerSecond) {
  const size_t kPage = 400, kPerLine = 20;
  std::vector<double> platform, missPages, cachedPages, emptyPages, paired;
  // A cache that holds the page: with fewer cells the page would evict its own first lines and
  // never be found cached.
  FontSystem.requestedCacheSize = (int)kPage;
  int capacity = 0;
  for (int r = 0; r < rounds; r++) {
    int font = CreateFontToHandle(nullptr, 16, 6, 0);
    FontRecord* f = FontCheck(font);
    if (!f || !f->useTexture) {
      printf("first glyphs: no texture cache\n");
      return;
    }
    std::vector<unsigned> codes = KanjiFrom(r * kPage, kPage);
    std::vector<std::string> lines;
    for (size_t i = 0; i < codes.size(); i++) {
      if (i % kPerLine == 0) lines.emplace_back();
      lines.back() += (char)(codes[i] >> 8);
      lines.back() += (char)(codes[i] & 0xFF);
    }
    capacity = f->capacity;
    int step = FontLineHeight(font);
    PageWork({}, font, step);  // the font's blank texture is on the device
    // Which goes first alternates, so neither gains from the other having read the face's
    // outlines from the file.
    if (r % 2) platform.push_back(PlatformGlyphSeconds(f, codes));
    missPages.push_back(PageWork(lines, font, step));
    if (r % 2 == 0) platform.push_back(PlatformGlyphSeconds(f, codes));
    cachedPages.push_back(PageWork(lines, font, step));
    emptyPages.push_back(PageWork({}, font, step));
    paired.push_back((missPages.back() - cachedPages.back()) / platform.back());
    DeleteFont(font);
  }
  FontSystem.requestedCacheSize = 0;
  double reference = Least(platform), miss = Least(missPages), cached = Least(cachedPages),
         empty = Least(emptyPages);
  printf(
      "first glyphs, a page of %zu new characters in a cache of %d (least of %d rounds; medians in "
      "brackets): "
      "page %.1f ms (%.1f), the same page cached %.1f ms (%.1f), an empty page %.1f ms (%.1f), "
      "GetGlyphOutlineA for the %zu characters %.1f ms (%.1f)\n",
      kPage, capacity, rounds, miss * 1e3, Median(missPages) * 1e3, cached * 1e3,
      Median(cachedPages) * 1e3, empty * 1e3, Median(emptyPages) * 1e3, kPage, reference * 1e3,
      Median(platform) * 1e3);
  printf(
      "first glyphs: new page's cost over cached / GetGlyphOutlineA: ratio %.2f (target <= 1.5)\n",
      (miss - cached) / reference);
  printf("first glyphs: new page over an empty page / GetGlyphOutlineA: ratio %.2f\n",
         (miss - empty) / reference);
  printf("first glyphs: median of the rounds' own (new - cached) / GetGlyphOutlineA: ratio %.2f\n",
         Median(paired));
  printf("a glyph missing costs %.1f us, %.0f x a cached glyph drawn (%.2f us)\n",
         (miss - cached) / kPage * 1e6, (miss - cached) / kPage * cachedGlyphsPerSecond,
         1e6 / cachedGlyphsPerSecond);
}

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? atoi(argv[1]) : 60;
  int rounds = argc > 2 ? atoi(argv[2]) : 3;
  ChangeWindowMode(1);
  SetScreenMode(640, 480, 32, 60);
  // Frames as fast as they are drawn: the refresh rate would hide what drawing costs.
  SetWaitVSync(0);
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

  // The rounds of the first glyphs: at least 9 (their least is taken), as many as new kanji last.
  int firstRounds = rounds < 9 ? 9 : rounds;
  if (firstRounds > (int)(kKanjiCount / 400)) firstRounds = (int)(kKanjiCount / 400);
  FirstGlyphs(firstRounds, t);
  fflush(stdout);
  EndLibrary();
  return 0;
}
