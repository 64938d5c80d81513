// Fonts on the real device under Wine: the glyphs drawn from the texture cache, read back from
// the back screen, are GetGlyphOutlineA's own bitmaps for the same font; edges follow their
// masks; a double-byte character with a backslash trail byte is itself; a device rebuild
// leaves the font drawing the same; a page of new glyphs, written to the cache at once, looks as
// it does cached; the software screen draws the same bitmaps from its memory cache.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LmLib.h"
#include "core/screen_log.h"
#include "font/font_record.h"
#include "graphics/device/device_state.h"
#include "graphics/draw_target.h"
#include "graphics/graphic_record.h"
#include "graphics/vertex_batch.h"
#include "tests/support/screen_readback.h"

using namespace LmLib;

namespace {

constexpr int kX = 40, kY = 40, kW = 200, kH = 100;

// The back screen's pixels at (kX, kY) as 0xRRGGBB.
std::vector<uint32_t> ReadBack() { return lmtest::ReadBackScreen(kX, kY, kW, kH); }

struct Glyph {
  int w = 0, h = 0, ox = 0, oy = 0;
  std::vector<int> levels;  // 0..16
};

// The platform's own bitmap of a character for the font of a handle.
Glyph PlatformGlyph(int handle, unsigned code, int gray) {
  FontRecord* f = FontCheck(handle);
  Glyph g;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(f->platformFont));
  MAT2 m = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS gm;
  UINT format = gray ? GGO_GRAY4_BITMAP : GGO_BITMAP;
  DWORD size = GetGlyphOutlineA(dc, code, format, &gm, 0, nullptr, &m);
  std::vector<uint8_t> bits(size ? size : 1);
  GetGlyphOutlineA(dc, code, format, &gm, size, bits.data(), &m);
  SelectObject(dc, old);
  DeleteDC(dc);
  g.w = (int)gm.gmBlackBoxX;
  g.h = (int)gm.gmBlackBoxY;
  g.ox = gm.gmptGlyphOrigin.x;
  g.oy = f->ascent - gm.gmptGlyphOrigin.y;
  g.levels.assign(g.w * g.h, 0);
  int pitch = gray ? (g.w + 3) & ~3 : ((g.w + 31) / 32) * 4;
  for (int y = 0; y < g.h && size; y++)
    for (int x = 0; x < g.w; x++)
      g.levels[y * g.w + x] =
          gray ? bits[y * pitch + x] : ((bits[y * pitch + x / 8] >> (7 - (x & 7))) & 1) * 16;
  return g;
}

class FontWine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ChangeWindowMode(1);
    SetScreenMode(640, 480, 32, 60);
    ASSERT_EQ(InitLibrary(), 0);
    ASSERT_EQ(SetDrawTarget(kBackScreen), 0);
  }
  static void TearDownTestSuite() { EndLibrary(); }
  void Clear() {
    SetDrawingArea(0, 0, 640, 480);
    // The software screen draws no boxes: it is cleared to its (black) background instead.
    if (!Direct3DActive)
      ClearDrawTarget(nullptr);
    else
      DrawFilledBox(0, 0, 640, 480, 0x000000);
  }
  // Draws one character at (kX, kY) and returns the pixels around it.
  std::vector<uint32_t> DrawOne(int handle, const char* text, int color = 0xFFFFFF, int edge = 0) {
    Clear();
    EXPECT_EQ(DrawTextWithFont(kX, kY, text, color, handle, edge), 0);
    return ReadBack();
  }
};

TEST_F(FontWine, TheLibraryStartedTheFontSystem) {
  EXPECT_EQ(FontHandleValid(DefaultFontHandle()), 1);
  EXPECT_GT(TextWidth("abc"), 0);
}

TEST_F(FontWine, PlainGlyphsAreTheBitmapsExactly) {
  int h = CreateFontToHandle(nullptr, 24, 6, 0);
  ASSERT_GE(h, 0);
  FontRecord* f = FontCheck(h);
  ASSERT_EQ(f->useTexture, 1);
  struct Char {
    const char* text;
    unsigned code;
  } chars[] = {{"A", 'A'}, {"g", 'g'}, {"あ", 0x82A0}, {"表", 0x955C}, {"ソ", 0x835C}};
  for (const Char& c : chars) {
    std::vector<uint32_t> px = DrawOne(h, c.text);
    Glyph g = PlatformGlyph(h, c.code, 0);
    ASSERT_GT(g.w * g.h, 0) << c.text;
    int top = -f->heightAdjust / 2 + g.oy, wrong = 0, lit = 0;
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) {
        int gx = x - g.ox, gy = y - top;
        bool on = gx >= 0 && gy >= 0 && gx < g.w && gy < g.h && g.levels[gy * g.w + gx];
        uint32_t want = on ? 0xFFFFFF : 0x000000;
        wrong += px[y * kW + x] != want;
        lit += on;
      }
    EXPECT_GT(lit, 10) << c.text;
    EXPECT_EQ(wrong, 0) << c.text << " (code " << std::hex << c.code << ")";
  }
  // The backslash trail byte: the character is not a lead byte followed by "\".
  Clear();
  DrawTextWithFont(kX, kY, "表", 0xFFFFFF, h);
  std::vector<uint32_t> whole = ReadBack();
  Clear();
  DrawTextWithFont(kX, kY, "\\", 0xFFFFFF, h);
  EXPECT_NE(ReadBack(), whole);
  EXPECT_EQ(TextWidthWithFont("表", -1, h), TextWidthWithFont("あ", -1, h));
  DeleteFont(h);
}

TEST_F(FontWine, AntialiasedGlyphsAreWithinOneAlphaStep) {
  int h = CreateFontToHandle(nullptr, 24, 6, 2);
  ASSERT_GE(h, 0);
  FontRecord* f = FontCheck(h);
  for (const char* text : {"A", "漢"}) {
    unsigned code = text[1] ? (uint8_t)text[0] * 256u + (uint8_t)text[1] : (uint8_t)text[0];
    std::vector<uint32_t> px = DrawOne(h, text);
    Glyph g = PlatformGlyph(h, code, 1);
    int top = -f->heightAdjust / 2 + g.oy, worst = 0, grey = 0;
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) {
        int gx = x - g.ox, gy = y - top;
        int v = gx >= 0 && gy >= 0 && gx < g.w && gy < g.h ? g.levels[gy * g.w + gx] : 0;
        int want = v * 255 / 16;
        int got = (int)(px[y * kW + x] & 0xFF);
        int d = got > want ? got - want : want - got;
        if (d > worst) worst = d;
        grey += v > 0 && v < 16;
      }
    EXPECT_GT(grey, 0) << text;
    EXPECT_LE(worst, 17) << text;  // one step of the 4-bit alpha
  }
  DeleteFont(h);
}

TEST_F(FontWine, EdgesFollowTheirMasks) {
  for (int e : {1, 2, 3, 4}) {
    int h = CreateFontToHandle(nullptr, 24, 6, 1, -1, e);
    ASSERT_GE(h, 0);
    FontRecord* f = FontCheck(h);
    std::vector<uint32_t> px = DrawOne(h, "A", 0xFFFFFF, 0xFF0000);
    Glyph g = PlatformGlyph(h, 'A', 0);
    // The body sits e pixels into the cell.
    int left = g.ox + e, top = -f->heightAdjust / 2 + g.oy + e, wrong = 0, red = 0;
    auto body = [&](int x, int y) {
      int gx = x - left, gy = y - top;
      return gx >= 0 && gy >= 0 && gx < g.w && gy < g.h && g.levels[gy * g.w + gx];
    };
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) {
        bool edge = false;
        for (int dy = -e; dy <= e && !edge; dy++)
          for (int dx = -e; dx <= e && !edge; dx++)
            edge = EdgeMaskHas(e, dx, dy) && body(x - dx, y - dy);
        uint32_t want = body(x, y) ? 0xFFFFFF : edge ? 0xFF0000 : 0x000000;
        wrong += px[y * kW + x] != want;
        red += want == 0xFF0000;
      }
    EXPECT_GT(red, 0) << "edge " << e;
    EXPECT_EQ(wrong, 0) << "edge " << e;
    DeleteFont(h);
  }
}

TEST_F(FontWine, AFontSurvivesADeviceRebuild) {
  int h = CreateFontToHandle(nullptr, 20, 6, 1, -1, 2);
  ASSERT_GE(h, 0);
  std::vector<uint32_t> before = DrawOne(h, "再構築 OK");
  int oldBody = FontCheck(h)->bodyGraphic;
  ASSERT_EQ(RebuildGraphicsDevice(0, -1, -1, -1, -1), 0);
  ASSERT_EQ(SetDrawTarget(kBackScreen), 0);
  ASSERT_EQ(FontHandleValid(h), 1);
  EXPECT_EQ(GraphicCheck(oldBody), nullptr);  // the cache texture was made anew
  std::vector<uint32_t> after = DrawOne(h, "再構築 OK");
  EXPECT_EQ(after, before);
  DeleteFont(h);
}

// Lines of distinct kanji (CP932), from the given one on.
std::vector<std::string> KanjiLines(int lines, int perLine, unsigned first = 0x889F) {
  std::vector<std::string> out(lines);
  unsigned code = first;
  for (int l = 0; l < lines; l++)
    for (int i = 0; i < perLine; i++, code++) {
      if ((code & 0xFF) == 0x7F) code++;
      if ((code & 0xFF) > 0xFC) code += 0x100 - (code & 0xFF) + 0x40;
      out[l] += (char)(code >> 8);
      out[l] += (char)(code & 0xFF);
    }
  return out;
}

std::vector<uint32_t> WholeScreen() { return lmtest::ReadBackScreen(0, 0, 640, 480); }

int Lit(const std::vector<uint32_t>& px) {
  int n = 0;
  for (uint32_t p : px) n += p != 0;
  return n;
}

// A page of glyphs the font has never drawn, all written to its cache texture at once before
// the batch drawing them, looks exactly as the same page drawn again from the cache.
TEST_F(FontWine, APageOfNewGlyphsLooksAsItDoesCached) {
  struct Case {
    const char* what;
    int size, type, edge, boxBetweenLines;
  } cases[] = {
      {"plain", 16, 0, -1, 0},
      {"anti-aliased", 20, 2, -1, 0},
      {"edged", 18, 1, 2, 0},
      {"a box between the lines", 16, 2, -1, 1},
  };
  std::vector<std::string> lines = KanjiLines(10, 24);
  for (const Case& c : cases) {
    int h = CreateFontToHandle(nullptr, c.size, 6, c.type, -1, c.edge);
    ASSERT_GE(h, 0) << c.what;
    auto page = [&] {
      Clear();
      for (size_t i = 0; i < lines.size(); i++) {
        if (c.boxBetweenLines) DrawFilledBox(620, 4 * (int)i, 630, 4 * (int)i + 2, 0x00FF00);
        EXPECT_EQ(DrawTextWithFont(8, 8 + 40 * (int)i, lines[i].c_str(), 0xFFFFFF, h, 0xFF0000), 0);
      }
      return WholeScreen();
    };
    std::vector<uint32_t> first = page();
    std::vector<uint32_t> cached = page();
    EXPECT_GT(Lit(first), 240 * 20) << c.what;  // 240 glyphs, each lighting a few dozen pixels
    EXPECT_EQ(first, cached) << c.what;
    DeleteFont(h);
  }
}

// A cache of four cells renders, writes and draws each glyph of a longer text in turn: the text
// looks as it does from a font whose cache holds it all.
TEST_F(FontWine, ACacheSmallerThanTheTextStillDrawsIt) {
  const char* text = "日本語の文字表示 Glyphs 漢字";
  int whole = CreateFontToHandle(nullptr, 20, 6, 2);
  ASSERT_GE(whole, 0);
  FontSystem.requestedCacheSize = 3;
  int small = CreateFontToHandle(nullptr, 20, 6, 2);
  FontSystem.requestedCacheSize = 0;
  ASSERT_GE(small, 0);
  ASSERT_EQ(FontCheck(small)->capacity, 4);
  Clear();
  ASSERT_EQ(DrawTextWithFont(8, 8, text, 0xFFFFFF, whole), 0);
  std::vector<uint32_t> expected = WholeScreen();
  Clear();
  ASSERT_EQ(DrawTextWithFont(8, 8, text, 0xFFFFFF, small), 0);
  std::vector<uint32_t> got = WholeScreen();
  EXPECT_GT(Lit(expected), 100);
  EXPECT_EQ(got, expected);
  DeleteFont(small);
  DeleteFont(whole);
}

// Glyphs rendered but not yet written when the device is rebuilt: the font starts again with an
// empty cache and draws the text as a font that never lost its device.
TEST_F(FontWine, ADeviceRebuildWithGlyphsWaitingToBeWritten) {
  std::vector<std::string> lines = KanjiLines(2, 12, 0x8A40);
  int reference = CreateFontToHandle(nullptr, 20, 6, 1, -1, 2);
  int h = CreateFontToHandle(nullptr, 20, 6, 1, -1, 2);
  ASSERT_GE(reference, 0);
  ASSERT_GE(h, 0);
  auto draw = [&](int font) {
    for (size_t i = 0; i < lines.size(); i++)
      DrawTextWithFont(8, 8 + 30 * (int)i, lines[i].c_str(), 0xFFFF00, font, 0x0000FF);
  };
  Clear();
  draw(reference);
  std::vector<uint32_t> expected = WholeScreen();
  Clear();
  draw(h);  // its new cells wait for the batch; the rebuild comes first
  ASSERT_EQ(RebuildGraphicsDevice(0, -1, -1, -1, -1), 0);
  ASSERT_EQ(SetDrawTarget(kBackScreen), 0);
  ASSERT_EQ(FontHandleValid(h), 1);
  Clear();
  draw(h);
  EXPECT_GT(Lit(expected), 24 * 20);
  EXPECT_EQ(WholeScreen(), expected);
  DeleteFont(h);
  DeleteFont(reference);
}

TEST_F(FontWine, AsynchronousCreation) {
  int h = CreateFontToHandle(nullptr, 18, 6, 2, -1, -1, 0, -1, 1);
  ASSERT_GE(h, 0);
  WaitForPendingLoads();
  ASSERT_EQ(FontHandleValid(h), 1);
  std::vector<uint32_t> px = DrawOne(h, "非同期");
  int lit = 0;
  for (uint32_t p : px) lit += p != 0;
  EXPECT_GT(lit, 20);
  DeleteFont(h);
}

}  // namespace

namespace {

// The software screen: no Direct3D, glyphs kept in a memory cache and blended into the screen
// in main memory. They are the platform's bitmaps all the same.
class FontWineSoftware : public FontWine {
 protected:
  static void SetUpTestSuite() {
    SetSoftwareRendering(1);
    FontWine::SetUpTestSuite();
  }
  static void TearDownTestSuite() {
    FontWine::TearDownTestSuite();
    SetSoftwareRendering(0);
  }
};

TEST_F(FontWineSoftware, GlyphsAreTheBitmapsInAMemoryCache) {
  ASSERT_EQ(Direct3DActive, 0);
  for (int type : {0, 2}) {
    int h = CreateFontToHandle(nullptr, 24, 6, type);
    ASSERT_GE(h, 0);
    FontRecord* f = FontCheck(h);
    ASSERT_EQ(f->useTexture, 0);
    for (const char* text : {"A", "表", "漢"}) {
      unsigned code = text[1] ? (uint8_t)text[0] * 256u + (uint8_t)text[1] : (uint8_t)text[0];
      std::vector<uint32_t> px = DrawOne(h, text);
      Glyph g = PlatformGlyph(h, code, type == 2);
      int top = -f->heightAdjust / 2 + g.oy, worst = 0, lit = 0;
      for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
          int gx = x - g.ox, gy = y - top;
          int v = gx >= 0 && gy >= 0 && gx < g.w && gy < g.h ? g.levels[gy * g.w + gx] : 0;
          int want = type == 2 ? v * 255 / 16 : v ? 255 : 0;
          int got = (int)(px[y * kW + x] & 0xFF);
          int d = got > want ? got - want : want - got;
          if (d > worst) worst = d;
          lit += v > 0;
        }
      EXPECT_GT(lit, 10) << text;
      // Plain glyphs exactly; grey levels within one step of the cache's 16 levels.
      EXPECT_LE(worst, type == 2 ? 17 : 0) << text << " type " << type;
    }
    DeleteFont(h);
  }
}

// The on-screen log draws its lines with its own font just before the screen is presented.
TEST_F(FontWine, TheOnScreenLogDrawsItsLines) {
  ASSERT_EQ(ScreenLog.active, 1);  // set up by the library's start-up
  ASSERT_EQ(FontHandleValid(ScreenLog.fontHandle), 1);
  Clear();
  strcpy(ScreenLog.lines[3], "画面ログ");
  LogDrawToScreen = 1;
  ASSERT_EQ(FlipScreen(), 0);
  LogDrawToScreen = 0;
  memset(ScreenLog.lines[3], 0, sizeof(ScreenLog.lines[3]));
  // Line 3 lies at y = 48: in the read-back window (40 ... 140) near its top.
  std::vector<uint32_t> px = ReadBack();
  int white = 0;
  for (int y = 8; y < 8 + 16; y++)
    for (int x = 0; x < kW; x++) white += px[y * kW + x] == 0xFFFFFF;
  EXPECT_GT(white, 20);
  // Deleting its font behind its back makes it make a new one at the next draw.
  DeleteFont(ScreenLog.fontHandle);
  EXPECT_EQ(ScreenLog.fontLost, 1);
  EXPECT_EQ(ScreenLogDraw(), 0);
  EXPECT_EQ(ScreenLog.fontLost, 0);
  EXPECT_EQ(FontHandleValid(ScreenLog.fontHandle), 1);
}

}  // namespace
