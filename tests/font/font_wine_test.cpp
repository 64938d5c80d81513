// Fonts on the real device under Wine: the glyphs drawn from the texture cache, read back from
// the back screen, are GetGlyphOutlineA's own bitmaps for the same font; edges follow their
// masks; a double-byte character with a backslash trail byte is itself; a device rebuild
// leaves the font drawing the same.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "LmLib.h"
#include "core/screen_log.h"
#include "font/font_record.h"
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
