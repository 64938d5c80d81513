// Font creation, the glyph caches, drawing, measuring and deletion, against the simulated
// device and the synthetic platform font of the host build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "font/font.h"
#include "font/font_platform_host.h"
#include "font/font_record.h"
#include "graphics/draw_graphic.h"
#include "graphics/graphic_record.h"
#include "graphics/render_state.h"
#include "graphics/vertex_batch.h"
#include "image/base_image.h"
#include "tests/support/log_capture.h"
#include "tests/graphics/pipe_fixture.h"

using namespace LmLib;
using namespace lmtest;

namespace {

// Fixture over the simulated device: each test starts a fresh font system against a reset host
// font fake and ends by checking that every platform font and glyph context it made was released.
class FontCache : public SimGraphicsTest {
 protected:
  void SetUp() override {
    // The log capture is started once for the whole run; mark_ records how much was logged before
    // the test, so NewLog returns only this test's lines.
    static bool logStarted = false;
    if (!logStarted) {
      StartCapturedLog();
      logStarted = true;
    }
    // The fake is reset before the system starts so the default font is made against it;
    // creationCount is cleared afterwards so a test's counts leave out the default font.
    HostFontReset();
    FontSystem.textureCacheOff = 0;
    FontSystem.requestedCacheSize = 0;
    SimGraphicsTest::SetUp();
    ASSERT_EQ(FontSystemStart(), 0);
    HostFont.creationCount = 0;
    mark_ = ReadCapturedLog().size();
  }
  void TearDown() override {
    // Ending the system must release the default font too, or the leak counts below would not
    // reach zero.
    EXPECT_EQ(FontSystemEnd(), 0);
    EXPECT_EQ(HostFont.liveFonts, 0) << "platform fonts leaked";
    EXPECT_EQ(HostFont.liveContexts, 0) << "glyph contexts leaked";
    // Both cache settings are put back so a test that changed them cannot affect the next.
    FontSystem.textureCacheOff = 0;
    FontSystem.requestedCacheSize = 0;
    SimGraphicsTest::TearDown();
  }
  std::string NewLog() { return ReadCapturedLog().substr(mark_); }
  FontRecord* Font(int handle) { return FontCheck(handle); }
  // 16-bit pixel of the font's cache texture.
  uint16_t CachePixel(FontRecord* f, int x, int y) {
    // Reads a pixel from the first tile's texture of the font's body graphic, 2 bytes per pixel at
    // the row pitch.
    GraphicRecord* g = GraphicCheck(f->bodyGraphic);
    SimObject* o = SimCast(g->textureSet->tiles[0].texture, kSimTexture);
    return *reinterpret_cast<uint16_t*>(o->pixels[0] + (size_t)y * o->pitch[0] + (size_t)x * 2);
  }
  size_t mark_ = 0;
};

TEST_F(FontCache, StartMakesTheDefaultFontAndLogsIt) {
  EXPECT_EQ(FontHandleValid(DefaultFontHandle()), 1);
  EXPECT_NE(ReadCapturedLog().find("フォントの初期化を行います\r\n"), std::string::npos);
  EXPECT_NE(ReadCapturedLog().find("フォントの初期化は正常に終了しました\r\n"), std::string::npos);
  // A second start while running fails with -1.
  EXPECT_EQ(FontSystemStart(), -1);
}

TEST_F(FontCache, HeightIsMadeAgainAndTheCellAndCacheFollow) {
  int h = CreateFontToHandle(nullptr, 16, 6);
  ASSERT_GE(h, 0);
  // The font is made twice: at the asked 16 and again at a larger height, so that once
  // heightAdjust of 2 is taken off the glyphs are 16 pixels.
  ASSERT_EQ(HostFont.creationCount, 2);
  EXPECT_STREQ(HostFont.creations[0].face, "ＭＳ ゴシック");
  EXPECT_EQ(HostFont.creations[0].height, 16);
  EXPECT_EQ(HostFont.creations[1].height, 18);  // 16 / (1 - 2/16)
  FontRecord* f = Font(h);
  EXPECT_EQ(f->heightAdjust, 2);
  EXPECT_EQ(f->cellSize, 24);  // tmMaxCharWidth 18 + 2 -> 24
  EXPECT_EQ(f->cellHeight, 18);
  EXPECT_EQ(f->useTexture, 1);
  // A 512-pixel texture of 24-pixel cells behind a one-pixel margin holds (512 - 1) / 24 = 21
  // cells each way, 21 × 21 = 441.
  EXPECT_EQ(f->textureWidth, 512);
  EXPECT_EQ(f->textureHeight, 512);
  EXPECT_EQ(f->capacity, 441);
  // The slot just past capacity holds index -1.
  EXPECT_EQ(f->slots[441].index, -1);
  // The line height is the 18-pixel cell height; the pixel size is the asked 16.
  EXPECT_EQ(FontLineHeight(h), 18);
  EXPECT_EQ(FontPixelSize(h), 16);
  char name[256] = "x";
  int thickness = 0, size = 0;
  EXPECT_EQ(QueryFontSettings(h, name, &thickness, &size), 0);
  // A null face is reported back as an empty name.
  EXPECT_STREQ(name, "");
  EXPECT_EQ(thickness, 6);
  EXPECT_EQ(size, 16);
}

TEST_F(FontCache, TypeRules) {
  struct Case {
    int type, edge, colorBits, expectedType, expectedEdge;
  } cases[] = {
      {0, 2, 32, 1, 2},                       // an edge above 1 sets the edge bit
      {0, 1, 32, 0, 1},   {2, -1, 32, 2, 1},  // -1: the default edge size
      {0, -5, 32, 0, 1},  // any negative edge is the default, never a negative cell
      {3, 3, 8, 1, 3},    // no anti-aliasing at 8 colour bits
      {-1, -1, 32, 0, 1},
  };
  for (const Case& c : cases) {
    // Colour depth is set before each create because anti-aliasing depends on it; it is put back
    // to 32 after the loop.
    ScreenSettings.colorBits = c.colorBits;
    // The fourth argument is the type and the sixth the edge; a type of -1 becomes 0, as the last
    // case shows.
    int h = CreateFontToHandle("HostSans", 16, 6, c.type, -1, c.edge);
    ASSERT_GE(h, 0);
    EXPECT_EQ(Font(h)->fontType, c.expectedType) << c.type << " " << c.edge;
    EXPECT_EQ(Font(h)->edgeSize, c.expectedEdge) << c.type << " " << c.edge;
    EXPECT_EQ(DeleteFont(h), 0);
  }
  ScreenSettings.colorBits = 32;
}

TEST_F(FontCache, FallBackOrderAndItsLines) {
  int before = FontTable.count;
  // An unknown face fails after three attempts, the first two with character set 1 and the third
  // with 128.
  EXPECT_EQ(CreateFontToHandle("NoSuchFace", 16, 6), -1);
  ASSERT_EQ(HostFont.creationCount, 3);
  EXPECT_EQ(HostFont.creations[0].charSet, 1);
  EXPECT_EQ(HostFont.creations[1].charSet, 1);
  EXPECT_EQ(HostFont.creations[2].charSet, 128);
  EXPECT_NE(NewLog().find("指定のフォントの作成に失敗しました\r\n"), std::string::npos);
  // A failed create leaves the font table count unchanged.
  EXPECT_EQ(FontTable.count, before);

  HostFont.creationCount = 0;
  // With the default face refused, creation falls back; the third attempt asks for an empty face
  // name.
  HostFont.refuseDefaultFace = 1;
  int h = CreateFontToHandle(nullptr, 16, 6, 0, -1, -1, 1);
  ASSERT_GE(h, 0);
  ASSERT_GE(HostFont.creationCount, 3);
  EXPECT_EQ(HostFont.creations[0].italic, 1);
  EXPECT_EQ(HostFont.creations[1].italic, 0);  // the retries are not italic
  EXPECT_STREQ(HostFont.creations[2].face, "");
  DeleteFont(h);

  // With every attempt refused the unnamed create also fails, with its own log line and no table
  // entry.
  HostFont.refuseAll = 1;
  mark_ = ReadCapturedLog().size();
  EXPECT_EQ(CreateFontToHandle(nullptr, 16, 6), -1);
  EXPECT_NE(NewLog().find("フォントの作成に失敗しました\r\n"), std::string::npos);
  EXPECT_EQ(FontTable.count, before);
}

TEST_F(FontCache, TextureGlyphsCarryThePlatformLevels) {
  for (int type : {0, 2}) {
    int h = CreateFontToHandle("HostSans", 16, 6, type);
    ASSERT_GE(h, 0);
    ASSERT_EQ(DrawTextWithFont(10, 10, "A", 0xFFFFFF, h), 0);
    FlushVertexBatch(0);  // the new cell reaches the texture before the batch drawing it
    FontRecord* f = Font(h);
    // lookup is indexed by character code; its slot gives the cell index and the glyph's width and
    // height.
    GlyphSlot* s = f->lookup['A'].slot;
    ASSERT_NE(s, nullptr);
    int cx, cy;
    CellPosition(f, s->index, &cx, &cy);
    EXPECT_EQ(cx, 1);  // the texture cache leaves a one-pixel margin
    int mismatches = 0;
    for (int y = 0; y < s->height; y++)
      for (int x = 0; x < s->width; x++) {
        int level = HostGlyphLevel('A', x, y, type == 2);
        uint16_t p = CachePixel(f, cx + x, cy + y);
        // Cache pixels are 16-bit: type 2 keeps a 4-bit alpha in the top nibble, type 0 a 1-bit
        // alpha in the top bit.
        int alpha = type == 2 ? p >> 12 : p >> 15;
        // A platform level L is stored as L - 1, so level 5 becomes alpha 4 and level 0 stays 0;
        // type 0 stores 1 for any covered pixel.
        int expected = type == 2 ? (level ? level - 1 : 0) : (level ? 1 : 0);
        mismatches += alpha != expected;
      }
    EXPECT_EQ(mismatches, 0) << "type " << type;
    DeleteFont(h);
  }
}

TEST_F(FontCache, ABlendGraphicIsPutAsideWhileTextIsDrawn) {
  BaseImage image;
  ASSERT_EQ(CreateXrgb32Image(64, 64, &image), 0);
  memset(image.pixels, 0, (size_t)image.pitch * 64);  // a blend graphic that masks everything
  int blend = CreateGraphicFromBaseImage(&image, nullptr);
  ReleaseBaseImage(&image);
  ASSERT_GE(blend, 0);
  // Installs the blend graphic with type 1 and parameters 40 and 20, which must come back
  // unchanged after the text is drawn.
  ASSERT_EQ(SetBlendGraphic(blend, 1, 40, 20), 0);
  int h = CreateFontToHandle("HostSans", 16, 6, 0);
  ASSERT_GE(h, 0);
  // Flushing and clearing the call count first leaves only the text's own draw in the log of
  // calls.
  FlushVertexBatch(0);
  SimDevice.callCount = 0;
  ASSERT_EQ(DrawTextWithFont(10, 10, "A", 0xFFFFFF, h), 0);
  FlushVertexBatch(0);
  // The glyph went out as a one-texture quad from the cache, not masked by the blend graphic.
  int draw = SimFindCall(kCallDrawPrimitiveUP);
  ASSERT_GE(draw, 0);
  // Argument 2 of the draw call is the vertex stride; a stride of Vertex2DTex is the one-texture
  // vertex format.
  EXPECT_EQ(SimDevice.calls[draw].arg[2], sizeof(Vertex2DTex));
  // The program's blend graphic is back as it was.
  EXPECT_EQ(DrawState.blendGraphic, blend);
  EXPECT_EQ(DrawState.blendGraphicType, 1);
  EXPECT_EQ(DrawState.blendGraphicParam1, 40);
  EXPECT_EQ(DrawState.blendGraphicParam2, 20);
  SetBlendGraphic(-1, 0, 0, 0);
  DeleteFont(h);
  DeleteGraphic(blend);
}

TEST_F(FontCache, EdgeHalfFollowsTheMask) {
  for (int e : {1, 2, 3, 4, 5}) {
    int h = CreateFontToHandle("HostSans", 16, 6, 1, -1, e);
    ASSERT_GE(h, 0);
    // The last argument is the edge colour, black here.
    ASSERT_EQ(DrawTextWithFont(0, 0, "B", 0xFFFFFF, h, 0x000000), 0);
    FontRecord* f = Font(h);
    GlyphSlot* s = f->lookup['B'].slot;
    ASSERT_NE(s, nullptr);
    int cx, cy;
    CellPosition(f, s->index, &cx, &cy);
    // The body is the cell less e on each side; an edge pixel is expected where some covered body
    // pixel lies at an offset contained in the size-e edge mask.
    int bw = s->width - 2 * e, bh = s->height - 2 * e, wrong = 0;
    for (int y = 0; y < s->height; y++)
      for (int x = 0; x < s->width; x++) {
        bool expected = false;
        for (int by = 0; by < bh && !expected; by++)
          for (int bx = 0; bx < bw && !expected; bx++)
            expected = HostGlyphLevel('B', bx, by, 0) && EdgeMaskHas(e, x - e - bx, y - e - by);
        // Edge cells lie in the right half of the cache texture, textureWidth to the right of the
        // body cell; the top bit is the 1-bit edge alpha.
        bool edge = CachePixel(f, f->textureWidth + cx + x, cy + y) >> 15;
        wrong += edge != expected;
      }
    EXPECT_EQ(wrong, 0) << "edge " << e;
    DeleteFont(h);
  }
}

TEST_F(FontCache, MemoryCacheEncodings) {
  // With the texture cache off, glyphs go to the memory cache instead.
  FontSystem.textureCacheOff = 1;
  for (int type = 0; type < 4; type++) {
    // Odd types get an edge of 1, even types the default.
    int h = CreateFontToHandle("HostSans", 16, 6, type, -1, type & 1 ? 1 : -1);
    ASSERT_GE(h, 0);
    FontRecord* f = Font(h);
    EXPECT_EQ(f->useTexture, 0);
    // Type 0 stores 1 bit per pixel, the other types a byte per pixel.
    EXPECT_EQ(f->memBits, type == 0 ? 1 : 8);
    // Measuring alone is enough to load the glyph into the cache.
    ASSERT_GT(TextWidthWithFont("C", -1, h), 0);
    GlyphSlot* s = f->lookup['C'].slot;
    ASSERT_NE(s, nullptr);
    // Each cell is cellSize rows of memPitch bytes, stored one after another by slot index.
    const uint8_t* cell = f->memCache + (size_t)s->index * f->cellSize * f->memPitch;
    int e = type & 1 ? 1 : 0, wrong = 0;
    int bw = s->width - 2 * e, bh = s->height - 2 * e;
    for (int y = 0; y < s->height; y++)
      for (int x = 0; x < s->width; x++) {
        int bx = x - e, by = y - e;
        int v =
            bx >= 0 && by >= 0 && bx < bw && by < bh ? HostGlyphLevel('C', bx, by, type >= 2) : 0;
        int near = 0;  // highest level of a body pixel whose edge covers (x, y)
        for (int dy = -1; dy <= 1; dy++)
          for (int dx = -1; dx <= 1; dx++) {
            int ox = bx + dx, oy = by + dy;
            if (e && EdgeMaskHas(1, dx, dy) && ox >= 0 && oy >= 0 && ox < bw && oy < bh) {
              int l = HostGlyphLevel('C', ox, oy, type >= 2);
              if (l > near) near = l;
            }
          }
        // Type 0 packs 8 pixels per byte, most significant bit first: x = 10 is bit 5 of byte 1.
        int got = type == 0 ? (cell[(size_t)y * f->memPitch + x / 8] >> (7 - (x & 7))) & 1
                            : cell[(size_t)y * f->memPitch + x];
        // Type 2 holds level - 1; type 1 holds 1 for body and 2 for edge only; type 3 holds the
        // body alpha in the low nibble and the edge alpha in the high one, so body level 3 with
        // edge level 9 gives 2 | 8 << 4 = 0x82.
        int expected = type == 0   ? (v ? 1 : 0)
                       : type == 2 ? (v ? v - 1 : 0)
                       : type == 1 ? (v      ? 1
                                      : near ? 2
                                             : 0)
                                   : ((v ? v - 1 : 0) | (near ? near - 1 : 0) << 4);
        wrong += got != expected;
      }
    EXPECT_EQ(wrong, 0) << "type " << type;
    DeleteFont(h);
  }
}

TEST_F(FontCache, SpacesAdvanceWithoutDrawing) {
  int h = CreateFontToHandle("HostSans", 16, 6);
  ASSERT_GE(h, 0);
  FlushVertexBatch(0);
  // Both characters are cached with width 0 and produce no vertices.
  ASSERT_EQ(DrawTextWithFont(0, 0, " \x81\x40", 0xFFFFFF, h), 0);
  EXPECT_EQ(VertexBatch.count, 0);
  FontRecord* f = Font(h);
  EXPECT_EQ(f->lookup[0x20].slot->width, 0);
  // A double-byte character's lookup index is lead + 256 × trail.
  EXPECT_EQ(f->lookup[0x81 + 256 * 0x40].slot->width, 0);
  ASSERT_EQ(DrawTextWithFont(0, 0, "a a", 0xFFFFFF, h), 0);
  EXPECT_EQ(VertexBatch.count, 12);  // two glyphs, one quad each
  int a = TextWidthWithFont("a", -1, h), space = TextWidthWithFont(" ", -1, h);
  EXPECT_GT(space, 0);
  EXPECT_EQ(TextWidthWithFont("a a", -1, h), 2 * a + space);
  EXPECT_EQ(SetCharacterSpacing(3, h), 0);
  // Spacing 3 is added after each of the three characters: 9 more.
  EXPECT_EQ(TextWidthWithFont("a a", -1, h), 2 * a + space + 9);
  // A length of 1 measures only "a", plus one spacing of 3.
  EXPECT_EQ(TextWidthWithFont("a a", 1, h), a + 3);
  DeleteFont(h);
}

// Each character of the text (double-byte, all different) as CP932 bytes.
std::string DistinctCharacters(int count) {
  // Walks lead bytes 0x88 to 0x9F and trail bytes 0x40 to 0xFC, skipping 0x7F: 188 characters per
  // lead, 4512 at most.
  std::string text;
  for (int lead = 0x88; lead <= 0x9F && (int)text.size() < 2 * count; lead++)
    for (int trail = 0x40; trail <= 0xFC && (int)text.size() < 2 * count; trail++) {
      if (trail == 0x7F) continue;
      text += (char)lead;
      text += (char)trail;
    }
  return text;
}

// Stands in for the rasteriser: every quad drawn from the watched font's cache texture must find
// its character's glyph in the cell it shows at the moment its batch is drawn.
struct GlyphQuadCheck {
  // The font whose cache texture is checked; null turns the check off.
  FontRecord* font;
  // Body quads checked, edge quads counted, and pixels that differed from the expected level.
  int quads, edgeQuads, wrongPixels;
};
// Global because the device hook is a plain function pointer with no context argument.
GlyphQuadCheck QuadCheck;

// Rounds half away from zero.
int Round(float v) { return (int)(v + (v < 0 ? -0.5f : 0.5f)); }

void CheckGlyphQuads(uint32_t, uint32_t triangles, const void* data, uint32_t stride) {
  FontRecord* f = QuadCheck.font;
  // Only one-texture vertices are checked; other batches, such as filled boxes, pass untouched.
  if (!f || stride != sizeof(Vertex2DTex)) return;
  GraphicRecord* g = GraphicCheck(f->bodyGraphic);
  SimObject* t = SimCast(g->textureSet->tiles[0].texture, kSimTexture);
  const auto* v = static_cast<const Vertex2DTex*>(data);
  int gray = (f->fontType & kFontAntialiasBit) != 0;
  int e = (f->fontType & kFontEdgeBit) ? f->edgeSize : 0;
  // Each quad is two triangles of six vertices; the bounding box of their texture coordinates,
  // scaled by the texture size, gives the cell rectangle in pixels.
  for (uint32_t q = 0; q + 1 < triangles; q += 2, v += 6) {
    float u0 = v[0].u, v0 = v[0].v, u1 = v[0].u, v1 = v[0].v;
    for (int i = 1; i < 6; i++) {
      u0 = std::min(u0, v[i].u), v0 = std::min(v0, v[i].v);
      u1 = std::max(u1, v[i].u), v1 = std::max(v1, v[i].v);
    }
    int left = Round(u0 * (float)t->width), top = Round(v0 * (float)t->height);
    int w = Round((u1 - u0) * (float)t->width), h = Round((v1 - v0) * (float)t->height);
    // Quads starting in the right half read edge cells and are only counted.
    if (left >= f->textureWidth) {
      QuadCheck.edgeQuads++;
      continue;
    }
    // The one-pixel margin is taken off before dividing by cellSize, and slots run column by
    // column: left 25 with cellSize 24 is column 1, so index = 1 × rows + row.
    const GlyphSlot* s = &f->slots[(left - 1) / f->cellSize * f->rows + (top - 1) / f->cellSize];
    // The slot points back at its lookup entry, whose offset in lookup is the character code.
    unsigned code = (unsigned)(s->lookup - f->lookup);
    int bw = s->width - 2 * e, bh = s->height - 2 * e;
    // The whole quad is compared, edge margin included; pixels outside the body must be 0.
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        int bx = x - e, by = y - e;
        int level =
            bx >= 0 && by >= 0 && bx < bw && by < bh ? HostGlyphLevel(code, bx, by, gray) : 0;
        uint16_t p;
        memcpy(&p, t->pixels[0] + (size_t)(top + y) * t->pitch[0] + (size_t)(left + x) * 2, 2);
        int alpha = gray ? p >> 12 : p >> 15;
        QuadCheck.wrongPixels += alpha != (gray ? (level ? level - 1 : 0) : (level ? 1 : 0));
      }
    QuadCheck.quads++;
  }
}

void WatchGlyphQuads(FontRecord* f) {
  QuadCheck = GlyphQuadCheck{f, 0, 0, 0};
  // Clears the counters and installs the hook, or removes it for null.
  SimDevice.drawHook = f ? CheckGlyphQuads : nullptr;
}

// Lines of distinct double-byte characters, none drawn before.
std::vector<std::string> NewLines(int lines, int perLine) {
  std::string all = DistinctCharacters(lines * perLine);
  std::vector<std::string> out;
  // Each line takes its own 2 × perLine bytes, so no character repeats across lines.
  for (int i = 0; i < lines; i++) out.push_back(all.substr((size_t)i * 2 * perLine, 2 * perLine));
  return out;
}

TEST_F(FontCache, NewGlyphsReachTheTextureInOneWriteBeforeTheBatchDrawingThem) {
  struct Case {
    const char* what;
    int type, edge, cacheSize, boxScale;
    int boxBetweenLines;  // a filled box between the lines: a batch of its own each time
    int lines, perLine;
    int maxWrites;      // texture locks in all (-1: no bound)
    int callsPerGlyph;  // GetGlyphOutline calls for each new glyph
  } cases[] = {
      {"plain", 0, -1, 0, 1, 0, 10, 12, 1, 1},
      {"anti-aliased", 2, -1, 0, 1, 0, 10, 12, 1, 1},
      // A white body and a black edge are batches of their own (one modulates the colour, the
      // other does not), so each line's first batch writes its new cells, both halves at once.
      {"edged", 1, 2, 0, 1, 0, 10, 12, 10, 1},
      {"a box between the lines", 2, -1, 0, 1, 1, 10, 12, 10, 1},
      {"black boxes cut to the cell", 0, -1, 0, 3, 0, 3, 8, 1, 1},
      {"black boxes beyond the scratch block", 2, -1, 0, 4, 0, 3, 8, 1, 3},
      {"a cache of four cells, reused within the line", 0, -1, 3, 1, 0, 2, 12, -1, 1},
  };
  for (const Case& c : cases) {
    // A cache size of 0 leaves the font's own default.
    FontSystem.requestedCacheSize = c.cacheSize;
    // Scale 3 and 4 give the box glyphs the case names describe; in the second, each new glyph
    // takes three outline calls.
    HostFont.boxScale = c.boxScale;
    int h = CreateFontToHandle("HostSans", 16, 6, c.type, -1, c.edge);
    ASSERT_GE(h, 0) << c.what;
    FontRecord* f = Font(h);
    std::vector<std::string> lines = NewLines(c.lines, c.perLine);
    FlushVertexBatch(0);
    WatchGlyphQuads(f);
    SimDevice.callCount = 0;
    HostFont.outlineCalls = 0;
    for (size_t i = 0; i < lines.size(); i++) {
      if (c.boxBetweenLines && i > 0) DrawFilledBox(600, 0, 610, 10, 0xFF0000);
      ASSERT_EQ(DrawTextWithFont(0, 20 * (int)i, lines[i].c_str(), 0xFFFFFF, h), 0) << c.what;
    }
    // Locks counted before the last flush show whether cell writes waited for a batch to be sent.
    int writesBeforeTheLastBatch = SimCountCalls(kCallTextureLockRect);
    FlushVertexBatch(0);
    int writes = SimCountCalls(kCallTextureLockRect);
    EXPECT_GE(writes, 1) << c.what;
    if (c.maxWrites >= 0) EXPECT_LE(writes, c.maxWrites) << c.what;
    // Lines drawn into one batch write nothing until it is sent.
    if (c.maxWrites == 1) EXPECT_EQ(writesBeforeTheLastBatch, 0) << c.what;
    int glyphs = c.lines * c.perLine;
    EXPECT_EQ(QuadCheck.quads, glyphs) << c.what;
    // An edged font draws one edge quad per glyph besides its body quad.
    EXPECT_EQ(QuadCheck.edgeQuads, c.edge > 0 ? glyphs : 0) << c.what;
    EXPECT_EQ(QuadCheck.wrongPixels, 0) << c.what;
    EXPECT_EQ(HostFont.outlineCalls, glyphs * c.callsPerGlyph) << c.what;
    // The font keeps one platform context for all its lines, and lets it go with itself.
    EXPECT_EQ(HostFont.liveContexts, 1) << c.what;
    WatchGlyphQuads(nullptr);
    DeleteFont(h);
    EXPECT_EQ(HostFont.liveContexts, 0) << c.what;
  }
  HostFont.boxScale = 0;
}

TEST_F(FontCache, AFontDeletedWithCellsWaitingDrawsThemBeforeItGoes) {
  int h = CreateFontToHandle("HostSans", 16, 6, 2);
  ASSERT_GE(h, 0);
  FlushVertexBatch(0);
  WatchGlyphQuads(Font(h));
  // Twelve new glyphs queue cell writes that the hook checks when the batch is drawn.
  ASSERT_EQ(DrawTextWithFont(0, 0, NewLines(1, 12)[0].c_str(), 0xFFFFFF, h), 0);
  // Its texture is the one the batch draws from: deleting it sends the batch, cells first.
  EXPECT_EQ(DeleteFont(h), 0);
  EXPECT_EQ(QuadCheck.quads, 12);
  EXPECT_EQ(QuadCheck.wrongPixels, 0);
  WatchGlyphQuads(nullptr);
  // Nothing is left waiting for the font that is gone.
  DrawFilledBox(0, 0, 4, 4, 0xFFFFFF);
  SimDevice.callCount = 0;
  FlushVertexBatch(0);
  EXPECT_EQ(SimCountCalls(kCallTextureLockRect), 0);
  EXPECT_EQ(SimCountCalls(kCallDrawPrimitiveUP), 1);
}

TEST_F(FontCache, TheCharacterAfterAFullCacheEvictsTheFirst) {
  FontSystem.textureCacheOff = 1;
  // The largest cache size gives 2024 cells.
  FontSystem.requestedCacheSize = kMaxCacheCells;
  int h = CreateFontToHandle("HostSans", 16, 6);
  ASSERT_GE(h, 0);
  FontRecord* f = Font(h);
  ASSERT_EQ(f->capacity, 2024);
  std::string text = DistinctCharacters(2025);
  // Measuring exactly 2024 characters of 2 bytes fills every cell, and nextSlot wraps to 0.
  ASSERT_GT(TextWidthWithFont(text.c_str(), 2 * 2024, h), 0);
  unsigned first = (unsigned char)text[0] + 256u * (unsigned char)text[1];
  EXPECT_EQ(f->lookup[first].cached, 1);
  EXPECT_EQ(f->nextSlot, 0);
  // The 2025th character takes slot 0 from the first while the second stays cached, so cells are
  // reused in slot order.
  ASSERT_GT(TextWidthWithFont(text.c_str() + 2 * 2024, 2, h), 0);
  unsigned last = (unsigned char)text[2 * 2024] + 256u * (unsigned char)text[2 * 2024 + 1];
  EXPECT_EQ(f->lookup[first].cached, 0);
  EXPECT_EQ(f->lookup[last].slot->index, 0);
  unsigned second = (unsigned char)text[2] + 256u * (unsigned char)text[3];
  EXPECT_EQ(f->lookup[second].cached, 1);
  DeleteFont(h);
}

TEST_F(FontCache, ATextLongerThanTheCacheStillDrawsWhole) {
  FontSystem.requestedCacheSize = 3;
  int h = CreateFontToHandle("HostSans", 16, 6);
  ASSERT_GE(h, 0);
  ASSERT_EQ(Font(h)->capacity, 4);  // (1 + 1) x 24 -> 64: 2 x 2 cells
  FlushVertexBatch(0);
  int drawsBefore = SimCountCalls(kCallDrawPrimitiveUP);
  // Eight new characters for four cells force reuse within one text.
  ASSERT_EQ(DrawTextWithFont(0, 0, "abcdefgh", 0xFFFFFF, h), 0);
  FlushVertexBatch(0);
  // Cells are reused while the text is drawn, so the batch is sent before each reuse.
  EXPECT_GE(SimCountCalls(kCallDrawPrimitiveUP) - drawsBefore, 2);
  // Widths add up whatever the cache holds, since measuring reloads evicted glyphs.
  EXPECT_EQ(TextWidthWithFont("abcdefgh", -1, h),
            TextWidthWithFont("abcd", -1, h) + TextWidthWithFont("efgh", -1, h));
  DeleteFont(h);
}

TEST_F(FontCache, BadInput) {
  int h = CreateFontToHandle("HostSans", 16, 6);
  ASSERT_GE(h, 0);
  // h + 1 is not a live handle and is logged as a bad handle.
  EXPECT_EQ(DrawTextWithFont(0, 0, "a", 0xFFFFFF, h + 1), -1);
  EXPECT_NE(NewLog().find("フォントハンドル値が異常です\r\n"), std::string::npos);
  EXPECT_EQ(DrawTextWithFont(0, 0, "a", 0xFFFFFF, -1), -1);
  // Null or empty text draws nothing and still returns 0.
  EXPECT_EQ(DrawTextWithFont(0, 0, nullptr, 0xFFFFFF, h), 0);
  EXPECT_EQ(DrawTextWithFont(0, 0, "", 0xFFFFFF, h), 0);
  EXPECT_EQ(DrawTextWithFont(0, 0, "a", 0xFFFFFF, 12345), -1);
  EXPECT_EQ(TextWidthWithFont("a", -1, -1), -1);
  EXPECT_EQ(TextWidthWithFont(nullptr, -1, h), 0);
  EXPECT_EQ(FontLineHeight(-1), -1);
  EXPECT_EQ(SetCharacterSpacing(1, -1), -1);
  EXPECT_EQ(WatchFontDeletion(-1, nullptr), -1);
  EXPECT_EQ(FontHandleValid(-1), 0);
  // A glyph the platform refuses is skipped; the rest of the text draws.
  HostFont.failCode = 'q';
  mark_ = ReadCapturedLog().size();
  EXPECT_EQ(DrawTextWithFont(0, 0, "pqr", 0xFFFFFF, h), 0);
  EXPECT_NE(NewLog().find("GetGlyphOutline 関数が失敗しました\r\n"), std::string::npos);
  EXPECT_EQ(Font(h)->lookup['q'].cached, 0);
  EXPECT_EQ(Font(h)->lookup['r'].cached, 1);
  // Size 0 lets the platform choose the height.
  int zero = CreateFontToHandle("HostSans", 0, 6);
  EXPECT_GE(zero, 0);
  EXPECT_EQ(DeleteFont(zero), 0);
  // A second delete of the same handle returns -1.
  EXPECT_EQ(DeleteFont(zero), -1);
  DeleteFont(h);
}

TEST_F(FontCache, DeletionIsWatchedAndRecreationKeepsTheHandle) {
  int h = CreateFontToHandle("HostSans", 20, 6, 1, -1, 2);
  ASSERT_GE(h, 0);
  int watched = 5;
  // Watching sets the flag to 0 at once, and deletion later sets it to 1.
  EXPECT_EQ(WatchFontDeletion(h, &watched), 0);
  EXPECT_EQ(watched, 0);
  SetCharacterSpacing(2, h);
  ASSERT_EQ(DrawTextWithFont(0, 0, "xy", 0xFF0000, h, 0x0000FF), 0);
  int width = TextWidthWithFont("xy", -1, h);
  int liveGraphics = GraphicTable.count;
  // Recreation keeps the handle, spacing and edge size, empties the cache and leaves the graphic
  // count unchanged.
  EXPECT_EQ(RecreateAllFonts(), 0);
  EXPECT_EQ(FontHandleValid(h), 1);
  EXPECT_EQ(watched, 0);
  EXPECT_EQ(Font(h)->spacing, 2);
  EXPECT_EQ(Font(h)->edgeSize, 2);
  EXPECT_EQ(Font(h)->lookup['x'].cached, 0);  // the cache starts empty again
  EXPECT_EQ(GraphicTable.count, liveGraphics);
  EXPECT_EQ(TextWidthWithFont("xy", -1, h), width);
  EXPECT_EQ(DeleteFont(h), 0);
  EXPECT_EQ(watched, 1);
}

TEST_F(FontCache, DefaultFontChangesOnlyWhenAskedForSomethingElse) {
  int before = DefaultFontHandle();
  // Null face and -1 sizes ask for nothing new, so no platform font is made and the handle stays.
  EXPECT_EQ(ChangeDefaultFont(nullptr, -1, -1), 0);
  EXPECT_EQ(DefaultFontHandle(), before);
  EXPECT_EQ(HostFont.creationCount, 0);
  EXPECT_EQ(ChangeDefaultFont("HostSans", 24, 4), 0);
  EXPECT_EQ(FontPixelSize(DefaultFontHandle()), 24);
  EXPECT_GT(TextWidth("abc"), 0);
  EXPECT_EQ(DrawTextWithDefaultFont(0, 0, "abc", 0xFFFFFF), 0);
}

TEST_F(FontCache, ALostCacheTextureIsMadeAgainOnTheNextDraw) {
  int h = CreateFontToHandle("HostSans", 16, 6);
  ASSERT_GE(h, 0);
  ASSERT_EQ(DrawTextWithFont(0, 0, "z", 0xFFFFFF, h), 0);
  DeleteGraphic(Font(h)->bodyGraphic);  // what a device restart does to it
  // Deleting the cache graphic flags the font's texture as lost.
  EXPECT_EQ(Font(h)->textureLost, 1);
  // Clearing the handle makes the next draw build a new cache texture, after which the flag is
  // cleared and the glyph cached again.
  Font(h)->bodyGraphic = -1;
  ASSERT_EQ(DrawTextWithFont(0, 0, "z", 0xFFFFFF, h), 0);
  EXPECT_EQ(Font(h)->textureLost, 0);
  EXPECT_EQ(Font(h)->lookup['z'].cached, 1);
  DeleteFont(h);
}

}  // namespace
