#pragma once
// Which pixels a shape covers, as horizontal runs, cut to a clip rectangle. Every shape is drawn
// from these runs (pixel-exact rectangles on the device, pixel writes in software), so what a
// shape covers never depends on how a driver rasterises lines or breaks ties.
//
// Rules, with pixel (x, y) covering the square (x, y)-(x + 1, y + 1) and its centre at
// (x + 0.5, y + 0.5):
// - box (left, top, right, bottom): pixels left ... right - 1, top ... bottom - 1; its outline
//   is the ring of those pixels one pixel wide.
// - triangle with corners on the pixel grid: the pixels whose centre lies inside; a centre on
//   an edge counts for a top edge (horizontal, inside below it) or a left edge (inside to its
//   right) only: the top-left rule, so two triangles sharing an edge never share a pixel.
//   Its outline is the pixels of that set with a side neighbour outside it.
// - thin line from pixel (x1, y1) to pixel (x2, y2): one pixel per step along the longer axis,
//   the start included and the end excluded; the other coordinate is the line's value rounded,
//   halves going up (or left for a steep line).
// - thick line (thickness t): the pixels whose centre lies in the rectangle of width t around
//   the segment between the two pixel centres; a centre on the start cap counts, on the end cap
//   not, on a side by the top-left rule.
// - circle of radius r about pixel (cx, cy): the pixels whose centre lies within r + 1/2 of the
//   centre pixel's centre (dx^2 + dy^2 <= r^2 + r); its outline is the pixels of that disc with
//   a side neighbour outside it.
// Every outline lies inside its filled shape, so a border drawn over a fill sits on its edge.
// Every run is given once and runs never overlap, so a blended shape mixes each pixel once.
#include <cstdint>

#include "graphics/math.h"

namespace LmLib {

// Where the runs go: put(context, left, top, right, bottom) covers pixels left ... right - 1 of
// rows top ... bottom - 1 (a run is one row high; a filled box or a box side comes whole).
struct SpanSink {
  void (*put)(void* context, int left, int top, int right, int bottom);
  void* context;
};

// Coordinates (and radii) beyond this are refused by the shape operations: it keeps the exact
// integer arithmetic of the rules inside 64 bits.
constexpr int kShapeCoordinateLimit = 1 << 28;
constexpr int kShapeThicknessLimit = 1 << 16;

void RasterBox(const IntRect& box, int filled, const IntRect& clip, const SpanSink& sink);
void RasterThinLine(int x1, int y1, int x2, int y2, const IntRect& clip, const SpanSink& sink);
void RasterThickLine(int x1, int y1, int x2, int y2, int thickness, const IntRect& clip,
                     const SpanSink& sink);
void RasterCircle(int cx, int cy, int radius, int filled, const IntRect& clip,
                  const SpanSink& sink);
void RasterTriangle(const int x[3], const int y[3], int filled, const IntRect& clip,
                    const SpanSink& sink);

// The bounding rectangle of what each shape can cover, cut to clip (for the subtraction
// emulation, which inverts the destination under the shape).
IntRect LineBounds(int x1, int y1, int x2, int y2, int thickness, const IntRect& clip);
IntRect CircleBounds(int cx, int cy, int radius, const IntRect& clip);
IntRect TriangleBounds(const int x[3], const int y[3], const IntRect& clip);

}  // namespace LmLib
