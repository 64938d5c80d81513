// DrawTextWithFont and measuring: the characters are cached first, then each one is drawn from
// its cell, tinted with the text colour (and the edge colour for edged fonts).
#include <cstring>

#include "base/lifecycle.h"
#include "core/log_lines.h"
#include "core/log.h"
#include "font/font.h"
#include "font/font_record.h"
#include "graphics/draw_graphic.h"
#include "graphics/graphic_record.h"
#include "graphics/render_state.h"

namespace LmLib {

namespace {

int Tint(int channel, int brightness) { return channel * brightness / 255; }

void SetTint(int color, int r, int g, int b) {
  SetBrightness(Tint(color >> 16 & 255, r), Tint(color >> 8 & 255, g), Tint(color & 255, b));
}

// One cell of graphic at the glyph's place: upright, or turned a quarter clockwise around the
// line for vertical text (the glyph's top faces right, the pen runs down).
void DrawCell(const FontRecord* f, const GlyphSlot* s, int graphic, float x, float y, float pen,
              int vertical) {
  int cx, cy;
  CellPosition(f, s->index, &cx, &cy);
  float gx = pen + s->xOffset, gy = (float)s->yOffset;
  if (!vertical) {
    DrawGraphicRect((int)(x + gx), (int)(y + gy), cx, cy, s->width, s->height, graphic, 1, 0);
    return;
  }
  int part = DeriveGraphicHandle(cx, cy, s->width, s->height, graphic);
  if (part < 0) return;
  float right = x + (float)f->cellHeight - gy, left = right - (float)s->height;
  float top = y + gx, bottom = top + (float)s->width;
  DrawGraphicQuadF(right, top, right, bottom, left, bottom, left, top, part, 1);
  DeleteGraphic(part);
}

}  // namespace

int DrawGlyphsDevice(FontRecord* f, float x, float y, const char* text, int length, int color,
                     int edgeColor, int vertical) {
  int br = DrawState.brightRed, bg = DrawState.brightGreen, bb = DrawState.brightBlue;
  int edged = (f->fontType & kFontEdgeBit) && f->edgeGraphic != -1;
  float pen = 0;
  unsigned lookupCode, platformCode;
  for (int i = 0, step;
       (step = NextCharacter(text, i, length, f->charSet, &lookupCode, &platformCode)) > 0;
       i += step) {
    GlyphSlot* s = GlyphFor(f, lookupCode, platformCode);
    if (!s) continue;
    if (s->width > 0 && s->height > 0) {
      if (edged) {
        SetTint(edgeColor, br, bg, bb);
        DrawCell(f, s, f->edgeGraphic, x, y, pen, vertical);
      }
      SetTint(color, br, bg, bb);
      DrawCell(f, s, f->bodyGraphic, x, y, pen, vertical);
    }
    pen += s->advance + f->spacing;
  }
  SetBrightness(br, bg, bb);
  return 0;
}

int DrawTextWithFont(int x, int y, const char* text, int color, int handle, int edgeColor,
                     int vertical) {
  ClearLastError();
  if (!text || !text[0]) return 0;
  // The handle is checked first: after a quit or EndLibrary a handle that is no font is still
  // refused, not taken for a drawing skipped.
  FontRecord* f = FontCheck(handle);
  if (!f) {
    LogAdd("フォントハンドル値が異常です\n");
    return -1;
  }
  if (DrawingStopped) return 0;
  int length = (int)strlen(text);
  if (vertical)
    x -= f->heightAdjust / 2;
  else
    y -= f->heightAdjust / 2;
  if (f->useTexture && f->textureLost && CreateCacheTexture(f) < 0) return -1;
  if (CacheTextCharacters(f, text, length) < 0) {
    LogAdd("テキストキャッシュの作成に失敗しました");
    return -1;
  }
  // Glyphs come from the cache alone: a blend graphic the program set would mask them, so it is
  // put aside while the text is drawn and set again afterwards.
  const DrawStateRecord kept = DrawState;
  if (kept.blendGraphic != -1) SetBlendGraphic(-1, 0, 0, 0);
  int result =
      f->useTexture
          ? DrawGlyphsDevice(f, (float)x, (float)y, text, length, color, edgeColor, vertical)
          : DrawGlyphsSoftware(f, x, y, text, length, color, edgeColor, vertical);
  if (kept.blendGraphic != -1)
    SetBlendGraphic(kept.blendGraphic, kept.blendGraphicType, kept.blendGraphicParam1,
                    kept.blendGraphicParam2);
  return result;
}

int DrawTextWithDefaultFont(int x, int y, const char* text, int color, int edgeColor) {
  ClearLastError();
  return DrawTextWithFont(x, y, text, color, FontSystem.defaultFont, edgeColor, 0);
}

int TextWidthWithFont(const char* text, int length, int handle) {
  ClearLastError();
  FontRecord* f = FontCheck(handle);
  if (!f) {
    LogAdd("フォントハンドル値が異常です\n");
    return -1;
  }
  if (!text) return 0;
  int whole = (int)strlen(text);
  if (length < 0 || length > whole) length = whole;
  if (length == 0) return 0;
  if (f->useTexture && f->textureLost && CreateCacheTexture(f) < 0) return -1;
  if (CacheTextCharacters(f, text, length) < 0) {
    LogAdd("テキストキャッシュの作成に失敗しました");
    return -1;
  }
  int width = 0;
  unsigned lookupCode, platformCode;
  for (int i = 0, step;
       (step = NextCharacter(text, i, length, f->charSet, &lookupCode, &platformCode)) > 0;
       i += step)
    if (GlyphSlot* s = GlyphFor(f, lookupCode, platformCode)) width += s->advance + f->spacing;
  return width;
}

int TextWidth(const char* text, int length) {
  ClearLastError();
  return TextWidthWithFont(text, length, FontSystem.defaultFont);
}

int FontLineHeight(int handle) {
  ClearLastError();
  FontRecord* f = FontCheck(handle);
  return f ? f->cellHeight : -1;
}

}  // namespace LmLib
