// DrawGraphic and its stretched, mirrored, cut-out and distorted forms, and the filled box.
#include "graphics/draw_graphic.h"
#include "core/log_lines.h"

#include "core/number.h"
#include "graphics/device/device_state.h"
#include "graphics/draw_quad.h"
#include "graphics/math.h"
#include "graphics/present_link.h"
#include "graphics/render_state.h"
#include "graphics/software_screen.h"
#include "graphics/vertex_batch.h"
#include "base/lifecycle.h"

namespace LmLib {

namespace {

// Builds a kind-0 map, where target = origin + corner × scale. The -0.5 that callers add to the
// origin puts the picture's edges half a pixel before the pixel centres.
CornerMap LinearMap(float ox, float oy, float sx, float sy) {
  CornerMap m = {};
  m.kind = 0;
  m.ox = ox;
  m.oy = oy;
  m.sx = sx;
  m.sy = sy;
  return m;
}

// Draws a graphic through the map, with the subtraction emulation around it when the device
// has no blend operations; bounds is the picture's rectangle on the target (ordered).
int DrawMapped(int handle, const CornerMap& map, int drawFlags, float left, float top, float right,
               float bottom) {
  GraphicRecord* g;
  int r = BeginGraphicDraw(handle, &g);
  // BeginGraphicDraw's 0 (nothing to draw) and -1 are passed straight back.
  if (r <= 0) return r;
  // A software-path graphic goes to the memory-image renderer through its own view. The map and
  // the bounds are not used.
  if (!g->textureSet->params.v[kTpDevicePath]) {
    if (SoftwareDrawTarget)
      MemImgDraw(SoftwareDrawTarget, &g->softView, drawFlags & kDrawTransparent);
    return 0;
  }
  // Quads are cut to the drawing area only when the ordered bounds are not wholly inside it.
  bool inside = left >= DrawState.areaLeft && top >= DrawState.areaTop &&
                right <= DrawState.areaRight && bottom <= DrawState.areaBottom;
  int mode = DrawState.blendMode, param = DrawState.blendParam;
  // Mode 3 is subtraction. Any other mode, or a device with blend operations, draws the pieces
  // directly.
  if (mode != 3 || DeviceHasBlendOp()) return DrawPieces(g, map, drawFlags, !inside);
  // Subtraction without blend operations: invert the destination, add, invert again, which
  // leaves destination - source x alpha.
  int br = DrawState.brightRed, bg = DrawState.brightGreen, bb = DrawState.brightBlue;
  // The bounds are truncated to whole pixels for the two inverting boxes. The caller's brightness
  // is saved because those boxes need full white.
  int l = (int)left, t = (int)top, rr = (int)right, b = (int)bottom;
  SetBrightness(255, 255, 255);
  SetBlendMode(3, 255);
  DrawFilledBox(l, t, rr, b, 0xFFFFFF);
  SetBrightness(br, bg, bb);
  SetBlendMode(5, param);
  // The record is looked up again before the second draw. If it is missing, the result is -1, but
  // the second inversion still runs, so the destination is turned back.
  g = GraphicCheck(handle);
  r = g ? DrawPieces(g, map, drawFlags, !inside) : -1;
  SetBrightness(255, 255, 255);
  SetBlendMode(3, 255);
  DrawFilledBox(l, t, rr, b, 0xFFFFFF);
  SetBrightness(br, bg, bb);
  // Ends in subtraction with the caller's parameter, as on entry.
  SetBlendMode(3, param);
  return r;
}

// Shared by the integer and float forms. The float corners build the map, and the integer ones
// give the degenerate test and the bounds.
int ExtendBody(float x1, float y1, float x2, float y2, int ix1, int iy1, int ix2, int iy2,
               int handle, int transparent) {
  if (!LibraryInitialised) return -1;
  if (DrawState.areaEmpty) return 0;
  GraphicRecord* g = GraphicCheck(handle);
  if (!g) return -1;
  // A zero width or height is rejected only on the device path.
  if (Direct3DActive && (ix1 == ix2 || iy1 == iy2)) return -1;
  int flags = transparent ? kDrawTransparent : 0;
  // Unlike DrawGraphic, which always sets kDrawTextured, this adds it only when filterMode is not
  // 1.
  if (DrawState.filterMode != 1) flags |= kDrawTextured;
  // The scale is the target size over the graphic size. A graphic 100 wide drawn from x1 = 10 to
  // x2 = 210 gives sx = 2, and x2 < x1 gives a negative scale, which mirrors the picture.
  CornerMap m = LinearMap(x1 - 0.5f, y1 - 0.5f, (x2 - x1) / g->width, (y2 - y1) / g->height);
  // The bounds are ordered, so a mirrored request still gives left ≤ right.
  float l = ix1 < ix2 ? ix1 : ix2, r = ix1 < ix2 ? ix2 : ix1;
  float t = iy1 < iy2 ? iy1 : iy2, b = iy1 < iy2 ? iy2 : iy1;
  return DrawMapped(handle, m, flags, l, t, r, b);
}

}  // namespace

int DrawGraphic(int x, int y, int handle, int transparent) {
  ClearLastError();
  if (!LibraryInitialised) return -1;
  if (DrawState.areaEmpty) return 0;
  GraphicRecord* g = GraphicCheck(handle);
  if (!g) return -1;
  int flags = kDrawTextured | (transparent ? kDrawTransparent : 0);
  // Scale 1. The bounds are the graphic's own rectangle placed at (x, y).
  CornerMap m = LinearMap(x - 0.5f, y - 0.5f, 1.0f, 1.0f);
  return DrawMapped(handle, m, flags, (float)x, (float)y, (float)(x + g->width),
                    (float)(y + g->height));
}

int DrawGraphicExtend(int x1, int y1, int x2, int y2, int handle, int transparent) {
  ClearLastError();
  return ExtendBody((float)x1, (float)y1, (float)x2, (float)y2, x1, y1, x2, y2, handle,
                    transparent);
}

int DrawGraphicExtendF(float x1, float y1, float x2, float y2, int handle, int transparent) {
  ClearLastError();
  // The float corners are kept for the map. FloatToInt values serve only the bounds and the
  // degenerate test.
  return ExtendBody(x1, y1, x2, y2, FloatToInt(x1), FloatToInt(y1), FloatToInt(x2), FloatToInt(y2),
                    handle, transparent);
}

int DrawGraphicMirrored(int x, int y, int handle, int transparent) {
  ClearLastError();
  GraphicRecord* g = GraphicCheck(handle);
  if (!g) return -1;
  // Swapping the x corners makes sx = -width / width = -1, which flips the graphic within its own
  // rectangle.
  return DrawGraphicExtend(x + g->width, y, x, y + g->height, handle, transparent);
}

// Narrows the drawing area to the destination rectangle, cut by the current area. It then draws
// the whole graphic shifted so the source rectangle falls into that area. For example, x = 100,
// srcX = 20, width = 50 draws at 80, and the area 100–150 shows source columns 20–69.
int DrawGraphicRect(int x, int y, int srcX, int srcY, int width, int height, int handle,
                    int transparent, int mirrored) {
  ClearLastError();
  if (width <= 0 || height <= 0) return -1;
  GraphicRecord* g = GraphicCheck(handle);
  if (!g) return -1;
  int gw = g->width;
  IntRect saved = {DrawState.areaLeft, DrawState.areaTop, DrawState.areaRight,
                   DrawState.areaBottom};
  IntRect r = {x, y, x + width, y + height};
  ClipRectangle(&r, &saved);
  SetDrawingAreaValues(r.left, r.top, r.right, r.bottom);
  // The mirrored graphic spans x + srcX + width - gw to x + srcX + width. Source column srcX
  // therefore lands at the area's right edge, and the following columns run leftward.
  int result = mirrored ? DrawGraphicMirrored(x + srcX + width - gw, y - srcY, handle, transparent)
                        : DrawGraphic(x - srcX, y - srcY, handle, transparent);
  // The area is restored whatever the draw returned.
  SetDrawingAreaValues(saved.left, saved.top, saved.right, saved.bottom);
  return result;
}

int DrawGraphicRectExtendF(float x1, float y1, float x2, float y2, int srcX, int srcY, int width,
                           int height, int handle, int transparent) {
  ClearLastError();
  if (width <= 0 || height <= 0) return -1;
  // A temporary handle for the source rectangle, deleted after the draw whatever its result.
  int part = DeriveGraphicHandle(srcX, srcY, width, height, handle);
  if (part < 0) return -1;
  int r = DrawGraphicExtendF(x1, y1, x2, y2, part, transparent);
  DeleteGraphic(part);
  return r;
}

int DrawGraphicQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                     int handle, int transparent) {
  ClearLastError();
  if (!LibraryInitialised) return -1;
  if (DrawState.areaEmpty) return 0;
  GraphicRecord* g = GraphicCheck(handle);
  if (!g) return -1;
  CornerMap m = {};
  m.kind = 1;
  // The corners are taken as top-left, top-right, bottom-right, bottom-left, the order CornerMap's
  // bilinear points use.
  const float px[4] = {x1, x2, x3, x4}, py[4] = {y1, y2, y3, y4};
  for (int i = 0; i < 4; i++) {
    m.px[i] = px[i] - 0.5f;
    m.py[i] = py[i] - 0.5f;
  }
  m.width = (float)g->width;
  m.height = (float)g->height;
  // The bounds are the bounding box of the four points.
  float l = x1, t = y1, r = x1, b = y1;
  for (int i = 1; i < 4; i++) {
    l = px[i] < l ? px[i] : l;
    r = px[i] > r ? px[i] : r;
    t = py[i] < t ? py[i] : t;
    b = py[i] > b ? py[i] : b;
  }
  return DrawMapped(handle, m, kDrawTextured | (transparent ? kDrawTransparent : 0), l, t, r, b);
}

int DrawFilledBox(int left, int top, int right, int bottom, int color) {
  ClearLastError();
  if (!LibraryInitialised) return -1;
  // The corners are ordered, so either diagonal describes the box. The right and bottom edges are
  // excluded when the box is written.
  IntRect r = {left < right ? left : right, top < bottom ? top : bottom,
               left < right ? right : left, top < bottom ? bottom : top};
  IntRect area = {DrawState.areaLeft, DrawState.areaTop, DrawState.areaRight, DrawState.areaBottom};
  ClipRectangle(&r, &area);
  // A box cut away entirely by the drawing area draws nothing and returns 0.
  if (r.left >= r.right || r.top >= r.bottom) return 0;
  // Without the device the box is a filled shape, blended into the software screen like one.
  if (!Direct3DActive) return DrawBox(r.left, r.top, r.right, r.bottom, color, 1);
  if (!DeviceState.device) return -1;
  BeginSceneOnce();
  ApplyDrawSettings(nullptr, nullptr, 0);
  // Settings applied without a texture must select untextured vertices. Otherwise nothing is
  // drawn.
  if (CurrentVertexType() != kVertexNoTexture) return 0;
  // Each channel is scaled by the brightness. For example, red 200 with brightRed 128 gives 200 ×
  // 128 / 255 = 100 after integer division. Alpha comes from the top byte of DrawState.diffuse.
  uint32_t red = ((uint32_t)color >> 16 & 255) * DrawState.brightRed / 255;
  uint32_t green = ((uint32_t)color >> 8 & 255) * DrawState.brightGreen / 255;
  uint32_t blue = ((uint32_t)color & 255) * DrawState.brightBlue / 255;
  WriteFlatRect(r.left, r.top, r.right, r.bottom,
                (DrawState.diffuse & 0xFF000000u) | red << 16 | green << 8 | blue);
  return 0;
}

// A handle of -1 clears the blend graphic. Otherwise only types 0 and 1 are accepted. Both
// parameters are clamped to 0–255, so 300 becomes 255, and the second is kept only for type 1.
int SetBlendGraphic(int handle, int type, int param1, int param2) {
  ClearLastError();
  GraphicRecord* blend = nullptr;
  if (handle != -1) {
    blend = GraphicCheck(handle);
    if (!blend || !blend->textureSet || (type != 0 && type != 1)) return -1;
  }
  auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
  DrawState.blendGraphic = handle;
  DrawState.blendGraphicType = blend ? type : 0;
  DrawState.blendGraphicParam1 = blend ? clamp(param1) : 0;
  DrawState.blendGraphicParam2 = blend && type == 1 ? clamp(param2) : 0;
  // The software renderer keeps a software-path blend graphic's image (it draws nothing).
  const bool software = blend && !blend->textureSet->params.v[kTpDevicePath];
  MemImgSetBlendImage(software ? &blend->softView : nullptr, DrawState.blendOffsetX,
                      DrawState.blendOffsetY, DrawState.blendGraphicParam1,
                      DrawState.blendGraphicParam2);
  if (Direct3DActive && DeviceState.device) {
    bool device = blend && blend->textureSet->params.v[kTpDevicePath] && blend->pieceCount > 0;
    // The factor carries the first parameter in its alpha byte, so 128 gives 0x80FFFFFF. A null
    // texture unbinds the blend texture.
    BindBlendTexture(device ? blend->pieces[0].tile->texture : nullptr, BlendGraphicFactor());
  }
  return 0;
}

}  // namespace LmLib
