// The platform font through GDI.
#include <windows.h>

#include "core/memory.h"
#include "font/font_platform.h"

namespace LmLib {

struct PlatformGlyphContext {
  HDC dc;
  HGDIOBJ previous;
};

void* PlatformFontCreate(const char* face, int height, int weight, int italic,
                         int platformCharSet) {
  // Non-antialiased quality and fixed pitch are always asked for; a null HFONT is the refusal the
  // interface promises.
  HFONT font = CreateFontA(height, 0, 0, 0, weight, italic ? TRUE : FALSE, FALSE, FALSE,
                           (DWORD)platformCharSet, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           NONANTIALIASED_QUALITY, FIXED_PITCH, face);
  return font;
}

void PlatformFontDelete(void* font) {
  if (font) DeleteObject(static_cast<HFONT>(font));
}

int PlatformFontReadMetrics(void* font, PlatformFontMetrics* m) {
  // A throwaway memory DC just for the metrics; the previous object is selected back before
  // DeleteDC, as GDI expects.
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return -1;
  HGDIOBJ previous = SelectObject(dc, static_cast<HFONT>(font));
  TEXTMETRICA tm;
  BOOL ok = GetTextMetricsA(dc, &tm);
  SelectObject(dc, previous);
  DeleteDC(dc);
  if (!ok) return -1;
  m->height = tm.tmHeight;
  m->ascent = tm.tmAscent;
  m->internalLeading = tm.tmInternalLeading;
  m->externalLeading = tm.tmExternalLeading;
  m->maxCharWidth = tm.tmMaxCharWidth;
  return 0;
}

PlatformGlyphContext* PlatformGlyphOpen(void* font) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return nullptr;
  // The context keeps the font selected in its DC across glyphs until PlatformGlyphClose restores
  // the old object and frees both; if this allocation fails the DC is deleted at once.
  auto* c = static_cast<PlatformGlyphContext*>(TrackedAlloc(sizeof(PlatformGlyphContext), "", 0));
  if (!c) {
    DeleteDC(dc);
    return nullptr;
  }
  c->dc = dc;
  c->previous = SelectObject(dc, static_cast<HFONT>(font));
  return c;
}

void PlatformGlyphClose(PlatformGlyphContext* c) {
  if (!c) return;
  SelectObject(c->dc, c->previous);
  DeleteDC(c->dc);
  TrackedFree(c);
}

int PlatformGlyphOutline(PlatformGlyphContext* c, unsigned code, int gray, PlatformGlyphInfo* info,
                         void* buffer, uint32_t bufferSize) {
  // Identity transform (each FIXED is fraction then whole value, so eM11 and eM22 are 1): glyphs
  // come out unscaled and unrotated.
  static const MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS gm;
  // With no buffer the size passed is 0, so GDI returns the bitmap size; GGO_GRAY4_BITMAP gives
  // levels 0..16 per byte.
  DWORD r = GetGlyphOutlineA(c->dc, code, gray ? GGO_GRAY4_BITMAP : GGO_BITMAP, &gm,
                             buffer ? bufferSize : 0, buffer, &kIdentity);
  if (r == GDI_ERROR) return -1;
  info->blackBoxX = (int)gm.gmBlackBoxX;
  info->blackBoxY = (int)gm.gmBlackBoxY;
  info->originX = gm.gmptGlyphOrigin.x;
  info->originY = gm.gmptGlyphOrigin.y;
  info->cellIncX = gm.gmCellIncX;
  return (int)r;
}

}  // namespace LmLib
