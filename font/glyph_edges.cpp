// Edge patterns around glyph pixels and the pixel encodings of the two caches: the memory
// cache's 1-bit and 8-bit cells and the texture cache's white glyphs with alpha.
#include <cstring>

#include "core/memory.h"
#include "font/font_record.h"

namespace LmLib {

namespace {

// Rows from top to bottom; '#' belongs to the edge.
const char* const kMask2[5] = {".###.", "#####", "#####", "#####", ".###."};
const char* const kMask3[7] = {"...#...", ".#####.", ".#####.", "#######",
                               ".#####.", ".#####.", "...#..."};
const char* const kMask4[9] = {"..#####..", ".#######.", "#########", "#########", "#########",
                               "#########", "#########", ".#######.", "..#####.."};

// Calls f(dx, dy) for every offset of the edge pattern of size e.
template <typename F>
void ForEachEdgeOffset(int e, F f) {
  for (int dy = -e; dy <= e; dy++)
    for (int dx = -e; dx <= e; dx++)
      if (EdgeMaskHas(e, dx, dy)) f(dx, dy);
}

}  // namespace

int EdgeMaskHas(int e, int dx, int dy) {
  if (e < 1 || dx < -e || dx > e || dy < -e || dy > e) return 0;
  switch (e) {
    case 1: return (dx == 0) != (dy == 0);
    case 2: return kMask2[dy + 2][dx + 2] == '#';
    case 3: return kMask3[dy + 3][dx + 3] == '#';
    case 4: return kMask4[dy + 4][dx + 4] == '#';
    default: return 1;
  }
}

int CoverEdgeLevel(int old, int v) { return (256 - (16 - old) * (16 - v)) / 16; }

uint32_t GlyphPixel(const ColorFormat* f, int level) {
  uint32_t white = f->redFieldMask | f->greenFieldMask | f->blueFieldMask;
  if (level <= 0 || f->alphaBitCount == 0) return white;
  uint32_t max = (1u << f->alphaBitCount) - 1;
  // The 4-bit alpha format takes the platform's 17 levels as 0..15 directly.
  uint32_t a = f->alphaBitCount == 4 ? (uint32_t)(level - 1) : (uint32_t)level * max / 16;
  if (a > max) a = max;
  return white | (a << f->alphaShift);
}

void EncodeMemoryGlyph(FontRecord* f, const uint8_t* levels, int w, int h, uint8_t* cell) {
  int e = (f->fontType & kFontEdgeBit) ? f->edgeSize : 0;
  int cs = f->cellSize, pitch = f->memPitch;
  auto at = [&](int x, int y) -> uint8_t* {
    return (x < 0 || y < 0 || x >= cs || y >= cs) ? nullptr : cell + (size_t)y * pitch + x;
  };
  for (int gy = 0; gy < h; gy++)
    for (int gx = 0; gx < w; gx++) {
      int v = levels[(size_t)gy * w + gx];
      if (v == 0) continue;
      int x = gx + e, y = gy + e;
      switch (f->fontType) {
        case 0:
          if (x < cs && y < cs) cell[(size_t)y * pitch + x / 8] |= (uint8_t)(0x80 >> (x & 7));
          break;
        case 2:
          if (uint8_t* p = at(x, y)) *p = (uint8_t)(v - 1);
          break;
        case 1:
          if (uint8_t* p = at(x, y)) *p = 1;
          ForEachEdgeOffset(e, [&](int dx, int dy) {
            if (uint8_t* q = at(x + dx, y + dy))
              if (*q != 1) *q = 2;
          });
          break;
        default:  // 3: body level in the low nibble, edge level in the high one
          if (uint8_t* p = at(x, y)) *p |= (uint8_t)(v - 1);
          ForEachEdgeOffset(e, [&](int dx, int dy) {
            if (uint8_t* q = at(x + dx, y + dy)) {
              int high = *q >> 4;
              if (v - 1 > high) *q = (uint8_t)((*q & 0x0F) | (v - 1) << 4);
            }
          });
          break;
      }
    }
}

void EncodeStagingGlyph(FontRecord* f, const uint8_t* levels, int w, int h, int x, int y) {
  int e = (f->fontType & kFontEdgeBit) ? f->edgeSize : 0;
  int bpp = f->glyphFormat.bytesPerPixel;
  auto put = [&](int px, int py, int level) {
    if (px < 0 || py < 0 || px >= f->stagingWidth || py >= f->stagingHeight) return;
    uint8_t* p = f->staging + (size_t)py * f->stagingPitch + (size_t)px * bpp;
    uint32_t v = GlyphPixel(&f->glyphFormat, level);
    if (bpp == 2) {
      uint16_t s = (uint16_t)v;
      memcpy(p, &s, 2);
    } else {
      memcpy(p, &v, 4);
    }
  };
  for (int gy = 0; gy < h; gy++)
    for (int gx = 0; gx < w; gx++) {
      int v = levels[(size_t)gy * w + gx];
      if (v) put(x + e + gx, y + e + gy, v);
    }
  if (!e) return;
  // The edge levels of the whole glyph first, each pixel covered by every body pixel near it.
  int ew = w + 2 * e, eh = h + 2 * e;
  auto* edge = static_cast<uint8_t*>(TrackedAllocZeroed((uint32_t)(ew * eh), "", 0));
  if (!edge) return;
  for (int gy = 0; gy < h; gy++)
    for (int gx = 0; gx < w; gx++) {
      int v = levels[(size_t)gy * w + gx];
      if (!v) continue;
      ForEachEdgeOffset(e, [&](int dx, int dy) {
        uint8_t* q = &edge[(size_t)(gy + e + dy) * ew + gx + e + dx];
        *q = (uint8_t)CoverEdgeLevel(*q, v);
      });
    }
  for (int ey = 0; ey < eh; ey++)
    for (int ex = 0; ex < ew; ex++)
      if (int v = edge[(size_t)ey * ew + ex]) put(x + f->textureWidth + ex, y + ey, v);
  TrackedFree(edge);
}

}  // namespace LmLib
