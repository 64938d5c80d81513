// The glyph cache of a font: a ring of cells, filled on first use of a character with the
// platform's glyph bitmap and emptied oldest first when every cell is taken.
#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "font/font_platform.h"
#include "font/font_record.h"
#include "graphics/system_link.h"
#include "graphics/vertex_batch.h"

namespace LmLib {

namespace {

constexpr unsigned kHalfWidthSpace = 0x20;
constexpr unsigned kFullWidthSpace = 0x81 + 256u * 0x40;

void ClearCell(FontRecord* f, int slot) {
  int x, y;
  CellPosition(f, slot, &x, &y);
  int cs = f->cellSize;
  if (!f->useTexture) {
    if (f->memCache)
      memset(f->memCache + (size_t)slot * cs * f->memPitch, 0, (size_t)cs * f->memPitch);
    return;
  }
  if (!f->staging) return;
  int bpp = f->glyphFormat.bytesPerPixel;
  uint32_t clear = GlyphPixel(&f->glyphFormat, 0);
  int halves = (f->fontType & kFontEdgeBit) ? 2 : 1;
  for (int half = 0; half < halves; half++)
    for (int row = y; row < y + cs && row < f->stagingHeight; row++)
      for (int col = x + half * f->textureWidth, end = col + cs; col < end && col < f->stagingWidth;
           col++) {
        uint8_t* p = f->staging + (size_t)row * f->stagingPitch + (size_t)col * bpp;
        if (bpp == 2) {
          uint16_t s = (uint16_t)clear;
          memcpy(p, &s, 2);
        } else {
          memcpy(p, &clear, 4);
        }
      }
}

// Turns the platform's bitmap into one level (0..16) per pixel.
void ToLevels(const uint8_t* bitmap, uint32_t size, int gray, int w, int h, uint8_t* levels) {
  int pitch = gray ? (w + 3) & ~3 : ((w + 31) / 32) * 4;
  // A bitmap shorter than its black box says is cut, never read past.
  if ((uint64_t)pitch * h > size) h = pitch ? (int)(size / (uint32_t)pitch) : 0;
  for (int y = 0; y < h; y++) {
    const uint8_t* row = bitmap + (size_t)y * pitch;
    for (int x = 0; x < w; x++) {
      int v = gray ? row[x] : ((row[x >> 3] >> (7 - (x & 7))) & 1) * 16;
      levels[(size_t)y * w + x] = (uint8_t)(v > 16 ? 16 : v);
    }
  }
}

void FillSlot(FontRecord* f, GlyphSlot* s, GlyphLookup* entry) {
  int twice = (f->fontType & kFontEdgeBit) ? 2 * f->edgeSize : 0;
  s->advance = (int16_t)(s->advance + twice);
  if (s->width || s->height) {
    s->width = (int16_t)(s->width + twice);
    s->height = (int16_t)(s->height + twice);
  }
  s->inUse = 1;
  s->lookup = entry;
  entry->cached = 1;
  entry->slot = s;
  f->nextSlot = f->nextSlot + 1 >= f->capacity ? 0 : f->nextSlot + 1;
}

}  // namespace

void ResetGlyphCache(FontRecord* f) {
  memset(f->lookup, 0, sizeof(f->lookup));
  memset(f->slots, 0, sizeof(f->slots));
  for (int i = 0; i < f->capacity; i++) f->slots[i].index = i;
  f->slots[f->capacity].index = -1;
  f->nextSlot = 0;
  // Cells rendered before are no longer looked up: they need not be written.
  f->dirtyLeft = f->dirtyTop = f->dirtyRight = f->dirtyBottom = 0;
}

int OpenGlyphRun(FontRecord* f, GlyphRun* run) {
  // The context stays with the font: making a device context and selecting the font into it
  // costs, under Wine, as much as a line of glyphs.
  if (!f->glyphContext) {
    f->glyphContext = PlatformGlyphOpen(f->platformFont);
    if (!f->glyphContext)
      GraphicsFatalError("テキストキャッシュサーフェスのＤＣの取得に失敗しました");
  }
  // Room for the bitmap of a glyph up to twice the cell each way, with its levels behind it, so
  // that the usual glyph takes one platform call: asking for the size first costs nearly as
  // much as the bitmap itself.
  if (!f->glyphScratch) {
    int side = 2 * (f->cellSize > 0 ? f->cellSize : 1);
    uint32_t bitmap = (uint32_t)((side + 3) & ~3) * (uint32_t)side;
    f->glyphScratchSize = bitmap + (uint32_t)side * (uint32_t)side;
    f->glyphScratch = static_cast<uint8_t*>(TrackedAlloc(f->glyphScratchSize, "", 0));
    if (!f->glyphScratch) f->glyphScratchSize = 0;
  }
  run->context = f->glyphContext;
  run->scratch = f->glyphScratch;
  run->scratchSize = f->glyphScratchSize;
  return 0;
}

void CloseGlyphContext(FontRecord* f) {
  PlatformGlyphClose(f->glyphContext);
  f->glyphContext = nullptr;
  if (f->glyphScratch) TrackedFree(f->glyphScratch);
  f->glyphScratch = nullptr;
  f->glyphScratchSize = 0;
}

namespace {

constexpr uint64_t kLargestGlyphBytes = 64u << 20;

uint64_t BlackBoxBytes(const PlatformGlyphInfo* info) {
  int w = info->blackBoxX > 0 ? info->blackBoxX : 0, h = info->blackBoxY > 0 ? info->blackBoxY : 0;
  return (uint64_t)w * (uint64_t)h;
}

// The glyph's bitmap in the run's scratch block: one call when it fits, else the size first and
// a block of its own (*own, freed by the caller). Returns the bitmap's size or -1.
int FetchGlyph(GlyphRun* run, unsigned code, int gray, PlatformGlyphInfo* info, uint8_t** bits,
               uint8_t** own) {
  *own = nullptr;
  *bits = run->scratch;
  int half = (int)(run->scratchSize / 2);
  if (run->scratch) {
    memset(run->scratch, 0, (size_t)half);
    int size = PlatformGlyphOutline(run->context, code, gray, info, run->scratch, (uint32_t)half);
    // The levels go behind the bitmap: they need one byte per pixel of the black box.
    if (size >= 0 && BlackBoxBytes(info) <= run->scratchSize - (uint32_t)half) return size;
  }
  // Too large for the scratch block, an empty glyph (for which the platform refuses a buffer) or
  // a failure: ask as the platform asks to be asked.
  int size = PlatformGlyphOutline(run->context, code, gray, info, nullptr, 0);
  if (size <= 0) return size;
  // A black box no glyph has is a failure, not a block of gigabytes.
  uint64_t bytes = (uint64_t)(uint32_t)size + BlackBoxBytes(info);
  if (bytes > kLargestGlyphBytes) return -1;
  *own = static_cast<uint8_t*>(TrackedAllocZeroed((uint32_t)bytes, "", 0));
  if (!*own) GraphicsFatalError("アンチエイリアス文字取得用バッファの確保に失敗しました");
  *bits = *own;
  return PlatformGlyphOutline(run->context, code, gray, info, *own, (uint32_t)size);
}

}  // namespace

int RenderGlyph(FontRecord* f, GlyphRun* run, unsigned lookupCode, unsigned platformCode) {
  if (f->capacity <= 0) return -1;
  GlyphSlot* s = &f->slots[f->nextSlot];
  if (s->inUse && s->lookup) {
    // The oldest glyph goes. Quads still waiting in the batch may show its cell, so they are
    // drawn (after the cells they show are written) before the cell changes.
    if (f->useTexture) FlushVertexBatch(0);
    s->lookup->cached = 0;
    s->lookup->slot = nullptr;
  }
  int index = s->index;
  memset(s, 0, sizeof(*s));
  s->index = index;
  ClearCell(f, f->nextSlot);

  int gray = (f->fontType & kFontAntialiasBit) ? 1 : 0;
  PlatformGlyphInfo info = {};
  uint8_t *bits, *own;
  int size = FetchGlyph(run, platformCode, gray, &info, &bits, &own);
  if (size < 0) {
    if (own) TrackedFree(own);
    LogAdd("GetGlyphOutline 関数が失敗しました\n");
    return -1;
  }
  GlyphLookup* entry = &f->lookup[lookupCode & 0xFFFF];
  s->advance = (int16_t)info.cellIncX;
  if (lookupCode == kHalfWidthSpace || lookupCode == kFullWidthSpace) {
    if (own) TrackedFree(own);
    FillSlot(f, s, entry);
    return 0;
  }
  s->xOffset = (int16_t)info.originX;
  s->yOffset = (int16_t)(f->ascent - info.originY);
  int w = info.blackBoxX, h = info.blackBoxY;
  // The black box never needs more than a cell; a larger one is cut to the cell.
  if (w > f->cellSize) w = f->cellSize;
  if (h > f->cellSize) h = f->cellSize;
  if (w < 0) w = 0;
  if (h < 0) h = 0;
  s->width = (int16_t)w;
  s->height = (int16_t)h;
  int x, y;
  CellPosition(f, f->nextSlot, &x, &y);
  if (size > 0 && w > 0 && h > 0) {
    uint8_t* levels = bits + size;
    memset(levels, 0, (size_t)info.blackBoxX * h);
    ToLevels(bits, (uint32_t)size, gray, info.blackBoxX, h, levels);
    // ToLevels wrote rows of the platform's width; re-pack them when the box was cut.
    if (info.blackBoxX != w)
      for (int row = 0; row < h; row++)
        memmove(levels + (size_t)row * w, levels + (size_t)row * info.blackBoxX, (size_t)w);
    if (f->useTexture) {
      EncodeStagingGlyph(f, levels, w, h, x, y);
    } else if (f->memCache) {
      EncodeMemoryGlyph(f, levels, w, h,
                        f->memCache + (size_t)f->nextSlot * f->cellSize * f->memPitch);
    }
  }
  if (own) TrackedFree(own);
  // The cell goes to the texture with the others of this frame, before the batch drawing them.
  if (f->useTexture) MarkCellWritten(f, x, y);
  FillSlot(f, s, entry);
  return 0;
}

int CacheTextCharacters(FontRecord* f, const char* text, int length) {
  // Collect first, so that a character met twice is rendered once and a text never evicts the
  // glyphs it is about to use (at most capacity characters per call).
  unsigned fixed[2 * 256];
  unsigned* codes = fixed;
  if (length > 256) {
    codes = static_cast<unsigned*>(TrackedAlloc((uint32_t)length * 2 * sizeof(unsigned), "", 0));
    if (!codes) return -1;
  }
  int n = 0;
  unsigned lookupCode, platformCode;
  for (int i = 0, step; n < f->capacity && (step = NextCharacter(text, i, length, f->charSet,
                                                                 &lookupCode, &platformCode)) > 0;
       i += step) {
    GlyphLookup* e = &f->lookup[lookupCode & 0xFFFF];
    if (e->cached) continue;
    e->cached = 2;
    codes[2 * n] = lookupCode;
    codes[2 * n + 1] = platformCode;
    n++;
  }
  for (int i = 0; i < n; i++) f->lookup[codes[2 * i] & 0xFFFF].cached = 0;
  if (n > 0) {
    GlyphRun run;
    OpenGlyphRun(f, &run);
    for (int i = 0; i < n; i++) RenderGlyph(f, &run, codes[2 * i], codes[2 * i + 1]);
    WriteCellsUnlessDeferred(f);
  }
  if (codes != fixed) TrackedFree(codes);
  return 0;
}

}  // namespace LmLib

namespace LmLib {

GlyphSlot* GlyphFor(FontRecord* f, unsigned lookupCode, unsigned platformCode) {
  GlyphLookup* e = &f->lookup[lookupCode & 0xFFFF];
  if (e->cached == 1 && e->slot) return e->slot;
  // A text with more different characters than the cache holds renders the rest one by one.
  GlyphRun run;
  OpenGlyphRun(f, &run);
  int r = RenderGlyph(f, &run, lookupCode, platformCode);
  WriteCellsUnlessDeferred(f);
  return r == 0 && e->cached == 1 ? e->slot : nullptr;
}

}  // namespace LmLib
