// Draw pieces into the vertex batch: two triangles of pre-transformed vertices per piece,
// cut to the drawing area when the picture is not wholly inside it.
#include "graphics/draw_quad.h"

#include "graphics/device/device_state.h"
#include "graphics/movie_hooks.h"
#include "graphics/present_link.h"
#include "graphics/render_state.h"
#include "graphics/vertex_batch.h"
#include "base/lifecycle.h"

namespace LmLib {

namespace {

// u, v: the graphic's own texture; bu, bv: the blend graphic's (two-texture drawing).
struct QuadCorner {
  float x, y, u, v, bu, bv;
};

// The blend graphic's piece that a piece of the drawn graphic is paired with.
const DrawPiece* BlendPieceFor(const GraphicRecord* blend, const GraphicRecord* g, int index) {
  return blend->pieceCount == g->pieceCount ? &blend->pieces[index] : &blend->pieces[0];
}

// Blend coordinates of a point of the drawn graphic (relative to its top-left corner).
void BlendCoords(const DrawPiece* bp, float cx, float cy, QuadCorner* q) {
  q->bu = bp->corners[0].u + (cx - bp->destX + DrawState.blendOffsetX) / bp->tile->textureWidth;
  q->bv = bp->corners[0].v + (cy - bp->destY + DrawState.blendOffsetY) / bp->tile->textureHeight;
}

// Order A, B, C, D, C, B: triangles (A, B, C) and (D, C, B). Flat shading takes each
// triangle's colour from its first vertex, so only A and D carry the diffuse colour.
constexpr int kQuadOrder[6] = {0, 1, 2, 3, 2, 1};

void WriteQuad(const QuadCorner q[4], uint32_t diffuse) {
  auto* v = reinterpret_cast<Vertex2DTex*>(VertexBatch.write);
  float z = DrawState.depth2D;
  for (int i = 0; i < 6; i++) {
    const QuadCorner& c = q[kQuadOrder[i]];
    v[i].x = c.x;
    v[i].y = c.y;
    v[i].z = z;
    v[i].u = c.u;
    v[i].v = c.v;
  }
  v[0].diffuse = diffuse;
  v[3].diffuse = diffuse;
  VertexBatch.write += 6 * sizeof(Vertex2DTex);
  VertexBatch.count += 6;
}

// The first coordinate pair is the blend graphic's, the second the graphic's own.
void WriteQuadTwoTextures(const QuadCorner q[4], uint32_t diffuse) {
  auto* v = reinterpret_cast<Vertex2DTex2*>(VertexBatch.write);
  float z = DrawState.depth2D;
  for (int i = 0; i < 6; i++) {
    const QuadCorner& c = q[kQuadOrder[i]];
    v[i].x = c.x;
    v[i].y = c.y;
    v[i].z = z;
    v[i].u1 = c.bu;
    v[i].v1 = c.bv;
    v[i].u2 = c.u;
    v[i].v2 = c.v;
  }
  v[0].diffuse = diffuse;
  v[3].diffuse = diffuse;
  VertexBatch.write += 6 * sizeof(Vertex2DTex2);
  VertexBatch.count += 6;
}

void PutQuad(const QuadCorner q[4], uint32_t diffuse) {
  ReserveBatchRoom(6);
  if (CurrentVertexType() == kVertexTwoTextures)
    WriteQuadTwoTextures(q, diffuse);
  else
    WriteQuad(q, diffuse);
}

void MapCorner(const CornerMap& m, float cx, float cy, float* x, float* y) {
  if (m.kind == 0) {
    *x = m.ox + cx * m.sx;
    *y = m.oy + cy * m.sy;
    return;
  }
  float u = cx / m.width, v = cy / m.height;
  float lx = m.px[0] + v * (m.px[3] - m.px[0]), ly = m.py[0] + v * (m.py[3] - m.py[0]);
  float rx = m.px[1] + v * (m.px[2] - m.px[1]), ry = m.py[1] + v * (m.py[2] - m.py[1]);
  *x = lx + u * (rx - lx);
  *y = ly + u * (ry - ly);
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// Cuts an axis-aligned quad to the drawing area, moving u and v with the cut.
void ClipQuad(QuadCorner q[4]) {
  float l = DrawState.areaLeftF - 0.5f, t = DrawState.areaTopF - 0.5f;
  float r = DrawState.areaRightF - 0.5f, b = DrawState.areaBottomF - 0.5f;
  float dx = q[1].x - q[0].x, dy = q[2].y - q[0].y;
  float dudx = dx != 0 ? (q[1].u - q[0].u) / dx : 0, dvdy = dy != 0 ? (q[2].v - q[0].v) / dy : 0;
  float dbudx = dx != 0 ? (q[1].bu - q[0].bu) / dx : 0;
  float dbvdy = dy != 0 ? (q[2].bv - q[0].bv) / dy : 0;
  for (int i = 0; i < 4; i++) {
    float nx = Clamp(q[i].x, l, r), ny = Clamp(q[i].y, t, b);
    q[i].u += (nx - q[i].x) * dudx;
    q[i].v += (ny - q[i].y) * dvdy;
    q[i].bu += (nx - q[i].x) * dbudx;
    q[i].bv += (ny - q[i].y) * dbvdy;
    q[i].x = nx;
    q[i].y = ny;
  }
}

bool IsParallelogram(const QuadCorner q[4]) {
  auto near = [](float a, float b) { return a - b < 1.0f && b - a < 1.0f; };
  // top-right - top-left against bottom-right - bottom-left; bottom-left - top-left against
  // bottom-right - top-right.
  return near(q[1].x - q[0].x, q[3].x - q[2].x) && near(q[1].y - q[0].y, q[3].y - q[2].y) &&
         near(q[2].x - q[0].x, q[3].x - q[1].x) && near(q[2].y - q[0].y, q[3].y - q[1].y);
}

void WriteGrid(const CornerMap& m, const DrawPiece* p, const DrawPiece* bp, uint32_t diffuse) {
  constexpr int kSteps = 8;
  for (int gy = 0; gy < kSteps; gy++)
    for (int gx = 0; gx < kSteps; gx++) {
      QuadCorner q[4];
      for (int c = 0; c < 4; c++) {
        float fx = (gx + (c & 1)) / (float)kSteps, fy = (gy + (c >> 1)) / (float)kSteps;
        float cx = p->corners[0].x + fx * (p->corners[1].x - p->corners[0].x);
        float cy = p->corners[0].y + fy * (p->corners[2].y - p->corners[0].y);
        MapCorner(m, cx, cy, &q[c].x, &q[c].y);
        q[c].u = p->corners[0].u + fx * (p->corners[1].u - p->corners[0].u);
        q[c].v = p->corners[0].v + fy * (p->corners[2].v - p->corners[0].v);
        if (bp) BlendCoords(bp, cx, cy, &q[c]);
      }
      PutQuad(q, diffuse);
    }
}

}  // namespace

int BeginGraphicDraw(int handle, GraphicRecord** out) {
  if (!LibraryInitialised) return -1;
  if (DrawState.areaEmpty) return 0;
  GraphicRecord* g = GraphicCheck(handle);
  if (!g || !g->textureSet) return -1;
  if (DrawState.blendGraphic != -1) {
    GraphicRecord* b = GraphicCheck(DrawState.blendGraphic);
    if (!b || b->width < g->width || b->height < g->height) return -1;
  }
  PresentWaitWhileInactive();
  // The wait pumps messages, which may delete the graphic.
  g = GraphicCheck(handle);
  if (!g) return -1;
  if (g->movie != -1 && MovieHooks.updateFrame) {
    MovieHooks.updateFrame(g->movie);
    g = GraphicCheck(handle);  // the frame's upload may have moved the record
    if (!g) return -1;
  }
  *out = g;
  return 1;
}

uint32_t BlendGraphicFactor() { return (uint32_t)DrawState.blendGraphicParam1 << 24 | 0x00FFFFFFu; }

int DrawPieces(GraphicRecord* g, const CornerMap& map, int drawFlags, int clip) {
  if (!DeviceState.device) return -1;
  TextureSet* set = g->textureSet;
  GraphicRecord* blend = nullptr;
  if (DrawState.blendGraphic != -1) {
    blend = GraphicCheck(DrawState.blendGraphic);
    if (blend && (!blend->textureSet || !blend->textureSet->params.v[kTpDevicePath] ||
                  blend->pieceCount <= 0))
      blend = nullptr;
  }
  const uint32_t factor = BlendGraphicFactor();
  BeginSceneOnce();
  // The blend texture is bound first: it decides the vertex type the settings select.
  BindBlendTexture(blend ? BlendPieceFor(blend, g, 0)->tile->texture : nullptr, factor);
  ApplyDrawSettings(&set->params, set->tiles[0].texture, drawFlags);
  const int type = CurrentVertexType();
  if (type != kVertexOneTexture && type != kVertexTwoTextures) return 0;
  uint32_t diffuse = DrawState.diffuse;
  for (int i = 0; i < g->pieceCount; i++) {
    const DrawPiece* p = &g->pieces[i];
    const DrawPiece* bp = blend ? BlendPieceFor(blend, g, i) : nullptr;
    if (bp && bp->tile->texture != BoundBlendTexture()) BindBlendTexture(bp->tile->texture, factor);
    if (p->tile->texture != BoundTexture()) BindTexture(p->tile->texture);
    if (PendingStateDirty()) ApplyPendingState();
    QuadCorner q[4];
    for (int c = 0; c < 4; c++) {
      MapCorner(map, p->corners[c].x, p->corners[c].y, &q[c].x, &q[c].y);
      q[c].u = p->corners[c].u;
      q[c].v = p->corners[c].v;
      q[c].bu = q[c].bv = 0;
      if (bp) BlendCoords(bp, p->corners[c].x, p->corners[c].y, &q[c]);
    }
    if (map.kind == 1 && !IsParallelogram(q)) {
      WriteGrid(map, p, bp, diffuse);
      continue;
    }
    if (clip && map.kind == 0) ClipQuad(q);
    PutQuad(q, diffuse);
  }
  return 0;
}

void WriteFlatRect(int left, int top, int right, int bottom, uint32_t diffuse) {
  ReserveBatchRoom(6);
  auto* v = reinterpret_cast<Vertex2D*>(VertexBatch.write);
  // Edges half a pixel before the pixel centres: the rectangle holds exactly its pixels.
  const float xs[4] = {left - 0.5f, right - 0.5f, left - 0.5f, right - 0.5f};
  const float ys[4] = {top - 0.5f, top - 0.5f, bottom - 0.5f, bottom - 0.5f};
  static const int kOrder[6] = {0, 1, 2, 3, 2, 1};
  for (int i = 0; i < 6; i++) {
    v[i].x = xs[kOrder[i]];
    v[i].y = ys[kOrder[i]];
    v[i].z = DrawState.depth2D;
  }
  // Flat shading reads each triangle's first vertex only.
  v[0].diffuse = v[3].diffuse = diffuse;
  VertexBatch.write += 6 * sizeof(Vertex2D);
  VertexBatch.count += 6;
}

}  // namespace LmLib
