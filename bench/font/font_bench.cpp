// Text drawing under the real device: a paragraph of 2000 mixed ASCII and kanji characters,
// already cached, drawn per frame with DrawTextWithFont, against the same quads drawn as sprites
// (DrawGraphic of graphics showing each glyph's cell of the same cache texture) in the same run,
// rounds interleaved. Then first glyphs: a page of 400 CP932 characters the font has never drawn
// (20 lines of 20, a fresh font each round) against the same page once cached, each drawn and
// its batch sent, with the sum of the platform's GetGlyphOutlineA times for the same 400
// characters as the reference (one call each, the bitmap the font asks for), timed line by line
// in turns with the library's lines.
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

// GetGlyphOutlineA for characters, one call each with a buffer large enough, in the format the
// font's glyphs are asked in, on a device context of its own.
struct PlatformGlyphs {
  HDC dc;
  HGDIOBJ old;
  UINT format;
  std::vector<uint8_t> buffer;
};

void OpenPlatformGlyphs(FontRecord* f, PlatformGlyphs* p) {
  p->dc = CreateCompatibleDC(nullptr);
  p->old = SelectObject(p->dc, static_cast<HFONT>(f->platformFont));
  p->format = (f->fontType & kFontAntialiasBit) ? GGO_GRAY4_BITMAP : GGO_BITMAP;
  p->buffer.assign(1 << 16, 0);
}

void ClosePlatformGlyphs(PlatformGlyphs* p) {
  SelectObject(p->dc, p->old);
  DeleteDC(p->dc);
}

double PlatformGlyphSeconds(PlatformGlyphs* p, const std::string& line) {
  static const MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS gm;
  double a = Now();
  for (size_t i = 0; i + 1 < line.size(); i += 2) {
    unsigned code = (uint8_t)line[i] * 256u + (uint8_t)line[i + 1];
    GetGlyphOutlineA(p->dc, code, p->format, &gm, (DWORD)p->buffer.size(), p->buffer.data(),
                     &kIdentity);
  }
  return Now() - a;
}

// One page: each line drawn and, beside it, the platform's glyphs for the same characters (when
// platform is given), in turns whose order alternates from line to line, so that the load of a
// shared machine falls on both alike and neither gains from the other having read the outlines.
// Returns the seconds of the lines drawn and of their batch sent (new cells written first); the
// page is then read back, untimed, so the device has finished it before the next one.
double PageWork(const std::vector<std::string>& lines, int font, int step, PlatformGlyphs* platform,
                double* platformSeconds) {
  ClearDrawTarget(nullptr);
  double library = 0;
  for (size_t l = 0; l < lines.size(); l++) {
    if (platform && l % 2) *platformSeconds += PlatformGlyphSeconds(platform, lines[l]);
    double a = Now();
    DrawTextWithFont(0, (int)l * step, lines[l].c_str(), 0xFFFFFF, font);
    library += Now() - a;
    if (platform && l % 2 == 0) *platformSeconds += PlatformGlyphSeconds(platform, lines[l]);
  }
  double a = Now();
  FlushVertexBatch(0);
  library += Now() - a;
  lmtest::ReadBackScreen(0, 0, 1, 1);
  return library;
}

// Rounds of a fresh font and 400 new characters: the page with every glyph missing (the
// platform's glyphs for the same characters timed beside it, line by line), then the same page
// cached. Each round's ratio is (new page - cached page) / GetGlyphOutlineA; the median of the
// rounds is the figure.
void FirstGlyphs(int rounds, double cachedGlyphsPerSecond) {
  const size_t kPage = 400, kPerLine = 20;
  std::vector<double> platform, missPages, cachedPages, ratios;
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
    PageWork({}, font, step, nullptr, nullptr);  // the font's blank texture is on the device
    PlatformGlyphs glyphs;
    OpenPlatformGlyphs(f, &glyphs);
    double reference = 0;
    missPages.push_back(PageWork(lines, font, step, &glyphs, &reference));
    ClosePlatformGlyphs(&glyphs);
    platform.push_back(reference);
    cachedPages.push_back(PageWork(lines, font, step, nullptr, nullptr));
    ratios.push_back((missPages.back() - cachedPages.back()) / reference);
    DeleteFont(font);
  }
  FontSystem.requestedCacheSize = 0;
  double miss = Median(missPages), cached = Median(cachedPages), reference = Median(platform);
  printf(
      "first glyphs, a page of %zu new characters in a cache of %d (medians of %d rounds): page "
      "%.1f ms, the same page cached %.1f ms, GetGlyphOutlineA for the %zu characters %.1f ms "
      "(%.1f us each)\n",
      kPage, capacity, rounds, miss * 1e3, cached * 1e3, kPage, reference * 1e3,
      reference / kPage * 1e6);
  printf(
      "first glyphs: new page's cost over cached / GetGlyphOutlineA: ratio %.2f (target <= 1.5)\n",
      Median(ratios));
  printf("first glyphs: the rounds' ratios ranged %.2f ... %.2f\n", Least(ratios),
         *std::max_element(ratios.begin(), ratios.end()));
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
