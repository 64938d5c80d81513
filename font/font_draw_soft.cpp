// Drawing from the memory cache into the software draw target (no Direct3D device): each
// glyph pixel's body and edge coverage blends the text and edge colours into the surface.
#include <cstddef>

#include "font/font_record.h"
#include "graphics/render_state.h"
#include "graphics/software_screen.h"
#include "image/memimg.h"

namespace LmLib {

namespace {

// The target image with its colour format and bytes per pixel; left, top, right and bottom form a
// half-open rectangle cut to both the draw area and the image, so Blend needs no other bounds
// check.
struct Surface {
  MEMIMG* image;
  const ColorFormat* format;
  int bpp;
  int left, top, right, bottom;  // drawing area cut to the surface
};

// Coverage (0..255) of body and edge of one cell pixel, by the cache's encoding.
void Coverage(const FontRecord* f, const uint8_t* cell, int x, int y, int* body, int* edge) {
  *body = *edge = 0;
  // One-bit caches pack eight pixels per byte, leftmost in the high bit: pixel x = 10 is byte 1,
  // mask 0x80 >> 2 = 0x20; a set bit is full body coverage and there is never an edge.
  if (f->memBits == 1) {
    if (cell[(size_t)y * f->memPitch + x / 8] & (0x80 >> (x & 7))) *body = 255;
    return;
  }
  int v = cell[(size_t)y * f->memPitch + x];
  // Byte caches are read by font type: type 1 stores 1 for body and 2 for edge, type 2 a 0..15
  // body level, the others body in the low nibble and edge in the high; level 8 scales to 8 × 255
  // / 15 = 136.
  switch (f->fontType) {
    case 1:
      *body = v == 1 ? 255 : 0;
      *edge = v == 2 ? 255 : 0;
      break;
    case 2: *body = v * 255 / 15; break;
    default:
      *body = (v & 15) * 255 / 15;
      *edge = (v >> 4) * 255 / 15;
      break;
  }
}

uint32_t ReadPixel(const Surface& s, int x, int y) {
  const uint8_t* p = s.image->pixels + (size_t)y * s.image->base->pitch + (size_t)x * s.bpp;
  return s.bpp == 2 ? (uint32_t)(p[0] | p[1] << 8)
                    : (uint32_t)(p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24);
}

void WritePixel(const Surface& s, int x, int y, uint32_t v) {
  uint8_t* p = s.image->pixels + (size_t)y * s.image->base->pitch + (size_t)x * s.bpp;
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  if (s.bpp == 4) {
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
  }
}

void Blend(const Surface& s, int x, int y, int color, int alpha) {
  if (alpha <= 0 || x < s.left || y < s.top || x >= s.right || y >= s.bottom) return;
  int r, g, b, a;
  UnpackColor(s.format, ReadPixel(s, x, y), &r, &g, &b, &a);
  int cr = (color >> 16 & 255) * DrawState.brightRed / 255;
  int cg = (color >> 8 & 255) * DrawState.brightGreen / 255;
  int cb = (color & 255) * DrawState.brightBlue / 255;
  // Linear blend toward the tinted colour by coverage: with r = 0, cr = 200 and alpha 128, r
  // becomes 200 × 128 / 255 = 100; the destination alpha is written back unchanged.
  r += (cr - r) * alpha / 255;
  g += (cg - g) * alpha / 255;
  b += (cb - b) * alpha / 255;
  WritePixel(s, x, y, PackColor(s.format, r, g, b, a));
}

}  // namespace

int DrawGlyphsSoftware(FontRecord* f, int x, int y, const char* text, int length, int color,
                       int edgeColor, int vertical) {
  MEMIMG* target = SoftwareDrawTarget;
  // Without a valid software target or a memory cache nothing is drawn, yet 0 is still returned.
  if (!target || !MemImgIsValid(target) || !f->memCache) return 0;
  Surface s = {target, target->base->format, MemImgBytesPerPixel(target->base), 0, 0, 0, 0};
  if (!s.format || (s.bpp != 2 && s.bpp != 4)) return 0;
  s.left = DrawState.areaLeft > 0 ? DrawState.areaLeft : 0;
  s.top = DrawState.areaTop > 0 ? DrawState.areaTop : 0;
  s.right = DrawState.areaRight < target->width ? DrawState.areaRight : target->width;
  s.bottom = DrawState.areaBottom < target->height ? DrawState.areaBottom : target->height;
  int pen = 0;
  unsigned lookupCode, platformCode;
  for (int i = 0, step;
       (step = NextCharacter(text, i, length, f->charSet, &lookupCode, &platformCode)) > 0;
       i += step) {
    GlyphSlot* g = GlyphFor(f, lookupCode, platformCode);
    if (!g) continue;
    // Cells are cellSize rows of memPitch bytes each, stored one after another by slot index.
    const uint8_t* cell = f->memCache + (size_t)g->index * f->cellSize * f->memPitch;
    for (int cy = 0; cy < g->height && cy < f->cellSize; cy++)
      for (int cx = 0; cx < g->width && cx < f->cellSize; cx++) {
        int body, edge;
        Coverage(f, cell, cx, cy, &body, &edge);
        if (!body && !edge) continue;
        int u = pen + g->xOffset + cx, v = g->yOffset + cy;
        // Vertical text turns each pixel a quarter clockwise, as DrawCell does on the device:
        // glyph row v becomes column cellHeight - 1 - v, and the pen runs down.
        int px = vertical ? x + f->cellHeight - 1 - v : x + u;
        int py = vertical ? y + u : y + v;
        // Edge before body, so where both cover a pixel the text colour lands on top.
        Blend(s, px, py, edgeColor, edge);
        Blend(s, px, py, color, body);
      }
    pen += g->advance + f->spacing;
  }
  return 0;
}

}  // namespace LmLib
