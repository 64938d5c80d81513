#pragma once
// The font handle record, its glyph cache and the font system's process-wide state. Internal to
// font/; the public operations are in font/font.h.
#include <cstdint>

#include "core/handle.h"
#include "image/color_format.h"

namespace LmLib {

// Font types: a bit field.
constexpr int kFontEdgeBit = 1;
constexpr int kFontAntialiasBit = 2;

constexpr int kGlyphSlotCount = 2025;  // one past the last usable slot holds index -1
constexpr int kMaxCacheCells = 2024;
constexpr int kGlyphLookupCount = 65536;

struct GlyphLookup;
struct PlatformGlyphContext;

struct GlyphSlot {
  uint8_t inUse;
  int16_t xOffset;  // black box from the glyph origin
  int16_t yOffset;  // from the cell top: ascent - origin y
  int16_t advance;
  int index;
  int16_t width, height;
  GlyphLookup* lookup;  // the character it holds
};

struct GlyphLookup {
  int cached;  // 0 not cached, 1 cached, 2 collected for rendering (only inside one call)
  GlyphSlot* slot;
};

struct FontRecord {
  HandleHeader header;
  int* lostFlag;
  GlyphSlot slots[kGlyphSlotCount];
  GlyphLookup lookup[kGlyphLookupCount];
  int nextSlot;
  int capacity;
  uint8_t* memCache;
  int memPitch, memBits;
  char faceName[256];
  int thickness;
  int size;
  int cellHeight;
  int heightAdjust;
  int italic;
  int spacing;
  int cellSize;
  void* platformFont;
  PlatformGlyphContext* glyphContext;  // the platform font selected, kept for glyph after glyph
  uint8_t* glyphScratch;               // bitmaps and levels of one glyph at a time
  uint32_t glyphScratchSize;
  int fontType;
  int charSet;
  int edgeSize;
  int textureWidth, textureHeight;
  int rows;
  int bodyGraphic;
  int edgeGraphic;
  int textureLost;
  ColorFormat glyphFormat;
  int stagingWidth, stagingHeight, stagingPitch;
  uint8_t* staging;
  int useTexture;
  int ascent;  // of the platform font, for the glyphs' y offsets
  // Cells rendered but not yet written to the cache texture, as one rectangle of the body half
  // (x, y, right, bottom in the staging image; empty when right is 0). They are written with
  // one lock just before the next batch is drawn, so the glyphs a frame misses cost one write.
  int dirtyLeft, dirtyTop, dirtyRight, dirtyBottom;
  int writeQueued;  // the font is in the list of fonts whose cells wait for the next batch
};

struct FontSettingsRecord {
  char faceName[256];
  int size, thickness, fontType, charSet, edgeSize, italic, spacing;
};

struct FontSystemRecord {
  int started;
  int defaultFont;
  FontSettingsRecord defaults;
  int textureCacheOff;     // 1: never put the cache in a texture
  int requestedCacheSize;  // characters, 0 = automatic
};
extern FontSystemRecord FontSystem;
extern HandleTable FontTable;

inline FontRecord* FontCheck(int handle) { return HandleRecord<FontRecord>(&FontTable, handle); }
inline FontRecord* FontCheckManaged(int handle) {
  return reinterpret_cast<FontRecord*>(HandleCheckManaged(&FontTable, handle));
}

// Geometry (font_geometry.cpp): pure rules, shared by creation and the tests.
// The height that makes the glyphs themselves about size pixels tall; size when no leading.
int AdjustedFontHeight(int size, int internalLeading, int externalLeading, int tmHeight);
// Cell of a font from its metrics: sets cellSize and cellHeight.
void ComputeFontCell(int maxCharWidth, int tmHeight, int edgeSize, int edgeFont, int* cellSize,
                     int* cellHeight);
// Texture cache size and capacity for a requested number of characters (0 = automatic).
void ComputeTextureCache(int cellSize, int requested, int* width, int* height, int* capacity);
// Memory cache capacity for a requested number of characters (0 = automatic).
int ComputeMemoryCacheCapacity(int cellSize, int requested);
// Pixel position of a slot's cell (plus 1 in both directions for the texture cache).
void CellPosition(const FontRecord* f, int slot, int* x, int* y);
// The library character set code to the platform's.
int PlatformCharSetOf(int charSet);
// Splits the character at text[i]: its lookup code (lead + 256 x trail), the code the platform
// takes (lead x 256 + trail) and its length in bytes (0 at the end of the text or of length).
int NextCharacter(const char* text, int i, int length, int charSet, unsigned* lookupCode,
                  unsigned* platformCode);

// Cache (glyph_cache.cpp).
// One run of glyph rendering: the font's platform context with the font selected and its
// scratch block for the bitmaps, reused from glyph to glyph.
struct GlyphRun {
  PlatformGlyphContext* context;
  uint8_t* scratch;
  uint32_t scratchSize;
};
// Makes the font's context and scratch block when it has none yet; ends the program when no
// context can be had, as rendering a glyph without one would.
int OpenGlyphRun(FontRecord* f, GlyphRun* run);
// Before the platform font is deleted or replaced.
void CloseGlyphContext(FontRecord* f);
void ResetGlyphCache(FontRecord* f);
// Renders every character of the text that is not cached yet; 0, or -1 when one could not be.
int CacheTextCharacters(FontRecord* f, const char* text, int length);
// Renders one character into the next slot (evicting the oldest glyph): 0, or -1.
int RenderGlyph(FontRecord* f, GlyphRun* run, unsigned lookupCode, unsigned platformCode);
// The slot of a character, rendering it first when it is not cached; null when it cannot be.
GlyphSlot* GlyphFor(FontRecord* f, unsigned lookupCode, unsigned platformCode);

// Edge patterns and pixel encodings (glyph_edges.cpp).
// 1 when the pixel at (dx, dy) from a body pixel belongs to the edge of size e.
int EdgeMaskHas(int edgeSize, int dx, int dy);
// Writes a rendered glyph (levels 0..16 per pixel, w x h) into a memory cache cell.
void EncodeMemoryGlyph(FontRecord* f, const uint8_t* levels, int w, int h, uint8_t* cell);
// Writes a rendered glyph into the staging image at (x, y) (and, for edge fonts, its edge at
// x + textureWidth): white with alpha from the level.
void EncodeStagingGlyph(FontRecord* f, const uint8_t* levels, int w, int h, int x, int y);
// Covers an edge level: new = (256 - (16 - old) x (16 - v)) / 16 on a 0..16 scale.
int CoverEdgeLevel(int old, int v);
// Alpha of the glyph format for a 0..16 level.
uint32_t GlyphPixel(const ColorFormat* format, int level);

// Texture cache (font_texture_cache.cpp).
int CreateCacheTexture(FontRecord* f);
// Writes the cells rendered since the last upload in one rectangle (one lock for both halves).
int UploadDirtyCells(FontRecord* f);
// A cell at (x, y) of the staging image was rendered: it joins the rectangle to write.
void MarkCellWritten(FontRecord* f, int x, int y);
// Writes the rendered cells now unless they wait for the next batch (no one holds writes back
// while the font system is not started, e.g. in a program of its own around the cache).
void WriteCellsUnlessDeferred(FontRecord* f);
// Writes every font's waiting cells; the font system puts it before every batch drawn.
void WriteWaitingCells();
void StartDeferredCellWrites();
void EndDeferredCellWrites();
void ReleaseCacheTexture(FontRecord* f);

// Creation (font_create.cpp).
int CreateFontBody(FontRecord* f, const FontSettingsRecord* s, int onWorker);
// CreateFontToHandle without the library-wide asynchronous switch: asynchronous alone decides.
int CreateFontHandle(const char* face, int size, int thickness, int fontType, int charSet,
                     int edgeSize, int italic, int handle, int asynchronous);

// Drawing (font_draw.cpp, font_draw_soft.cpp).
int DrawGlyphsDevice(FontRecord* f, float x, float y, const char* text, int length, int color,
                     int edgeColor, int vertical);
int DrawGlyphsSoftware(FontRecord* f, int x, int y, const char* text, int length, int color,
                       int edgeColor, int vertical);

// Font table delete callback work (font_delete.cpp).
void ReleaseFontResources(FontRecord* f);

}  // namespace LmLib
