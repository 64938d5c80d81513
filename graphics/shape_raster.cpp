// The pixel rules of the shapes (graphics/shape_raster.h), in exact integer arithmetic wherever
// the geometry allows it, and only over the rows and columns of the clip rectangle, so a shape
// reaching far off the target costs no more than one that fits.
#include "graphics/shape_raster.h"

#include <cmath>
#include <utility>

namespace LmLib {

namespace {

// Floor and ceiling of a / b for any signs (b != 0).
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

int64_t Max64(int64_t a, int64_t b) { return a > b ? a : b; }
int64_t Min64(int64_t a, int64_t b) { return a < b ? a : b; }

void PutClipped(const SpanSink& sink, const IntRect& clip, int64_t left, int64_t top, int64_t right,
                int64_t bottom) {
  left = Max64(left, clip.left);
  top = Max64(top, clip.top);
  right = Min64(right, clip.right);
  bottom = Min64(bottom, clip.bottom);
  if (left < right && top < bottom)
    sink.put(sink.context, (int)left, (int)top, (int)right, (int)bottom);
}

// Pixels of a thin line that follow each other along its long axis on the same row (or column)
// go out as one run.
struct RunBuilder {
  const SpanSink* sink;
  const IntRect* clip;
  bool steep;  // runs are columns
  bool open;
  int64_t across, from, to;  // row (column) of the run and its first and last pixel

  void Add(int64_t x, int64_t y) {
    int64_t a = steep ? x : y, along = steep ? y : x;
    if (open && a == across && (along == to + 1 || along == to - 1)) {
      to = along;
      return;
    }
    Flush();
    open = true;
    across = a;
    from = to = along;
  }
  void Flush() {
    if (!open) return;
    open = false;
    int64_t lo = Min64(from, to), hi = Max64(from, to) + 1;
    if (steep)
      PutClipped(*sink, *clip, across, lo, across + 1, hi);
    else
      PutClipped(*sink, *clip, lo, across, hi, across + 1);
  }
};

bool TopLeftNormal(int64_t nx, int64_t ny) { return nx < 0 || (nx == 0 && ny < 0); }

// a * b of two values below 2^63 as 128 bits (high, low): the squared comparisons of the thick
// line stay exact without floating point, whose precision a Direct3D device may have cut to 24
// bits on this thread.
struct Wide {
  uint64_t high, low;
};

Wide Multiply(uint64_t a, uint64_t b) {
  uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  uint64_t low = a0 * b0, middle1 = a1 * b0, middle2 = a0 * b1, high = a1 * b1;
  uint64_t carry = ((low >> 32) + (middle1 & 0xFFFFFFFFu) + (middle2 & 0xFFFFFFFFu)) >> 32;
  return {high + (middle1 >> 32) + (middle2 >> 32) + carry,
          low + (middle1 << 32) + (middle2 << 32)};
}

int Compare(const Wide& a, const Wide& b) {
  if (a.high != b.high) return a.high < b.high ? -1 : 1;
  return a.low < b.low ? -1 : a.low > b.low ? 1 : 0;
}

// The thick line's rectangle: dot = d . v must lie in [0, |d|^2) (start cap in, end cap out) and
// cross = d x v within t/2 |d| (squared: 4 cross^2 <= t^2 |d|^2), v being the pixel's offset
// from the start pixel.
struct ThickLine {
  int64_t x1, y1, dx, dy, lengthSquared;
  Wide limit;  // t^2 |d|^2

  bool SideInside(int64_t cross) const {
    uint64_t magnitude = (uint64_t)(cross < 0 ? -cross : cross);
    int c = Compare(Multiply(2 * magnitude, 2 * magnitude), limit);
    if (c != 0) return c < 0;
    return cross > 0 ? TopLeftNormal(-dy, dx) : TopLeftNormal(dy, -dx);
  }
  int64_t Cross(int64_t px, int64_t py) const { return dx * (py - y1) - dy * (px - x1); }
};

int64_t ISqrt(int64_t v) {
  if (v <= 0) return 0;
  int64_t r = (int64_t)std::sqrt((double)v);
  while (r * r > v) r--;
  while ((r + 1) * (r + 1) <= v) r++;
  return r;
}

// Half-width of the disc's row dy: the largest dx with dx^2 + dy^2 <= r^2 + r; -1 off the disc.
int64_t DiscHalfWidth(int64_t r, int64_t dy) {
  if (dy < -r || dy > r) return -1;
  return ISqrt(r * r + r - dy * dy);
}

}  // namespace

void RasterBox(const IntRect& box, int filled, const IntRect& clip, const SpanSink& sink) {
  int64_t l = Min64(box.left, box.right), r = Max64(box.left, box.right);
  int64_t t = Min64(box.top, box.bottom), b = Max64(box.top, box.bottom);
  if (l >= r || t >= b) return;
  if (filled || r - l <= 2 || b - t <= 2) {
    PutClipped(sink, clip, l, t, r, b);
    return;
  }
  PutClipped(sink, clip, l, t, r, t + 1);
  PutClipped(sink, clip, l, t + 1, l + 1, b - 1);
  PutClipped(sink, clip, r - 1, t + 1, r, b - 1);
  PutClipped(sink, clip, l, b - 1, r, b);
}

void RasterThinLine(int x1, int y1, int x2, int y2, const IntRect& clip, const SpanSink& sink) {
  int64_t dx = (int64_t)x2 - x1, dy = (int64_t)y2 - y1;
  int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  if (adx == 0 && ady == 0) return;
  const bool steep = ady > adx;
  // Along the long axis: start a, step s, length n; the short axis starts at b and moves by
  // delta over the n steps.
  const int64_t a = steep ? y1 : x1, b = steep ? x1 : y1, n = steep ? ady : adx;
  const int64_t delta = steep ? dx : dy, s = (steep ? dy : dx) > 0 ? 1 : -1;
  const int64_t lo = steep ? clip.top : clip.left, hi = (steep ? clip.bottom : clip.right) - 1;
  int64_t first = s > 0 ? lo - a : a - hi, last = s > 0 ? hi - a : a - lo;
  first = Max64(first, 0);
  last = Min64(last, n - 1);
  RunBuilder run = {&sink, &clip, steep, false, 0, 0, 0};
  for (int64_t i = first; i <= last; i++) {
    // The short axis rounded, halves toward the smaller coordinate.
    int64_t across = b + CeilDiv(2 * i * delta - n, 2 * n);
    int64_t along = a + s * i;
    run.Add(steep ? across : along, steep ? along : across);
  }
  run.Flush();
}

void RasterThickLine(int x1, int y1, int x2, int y2, int thickness, const IntRect& clip,
                     const SpanSink& sink) {
  if (thickness <= 1) {
    RasterThinLine(x1, y1, x2, y2, clip, sink);
    return;
  }
  ThickLine line = {};
  line.x1 = x1;
  line.y1 = y1;
  line.dx = (int64_t)x2 - x1;
  line.dy = (int64_t)y2 - y1;
  line.lengthSquared = line.dx * line.dx + line.dy * line.dy;
  if (line.lengthSquared == 0) return;
  line.limit = Multiply((uint64_t)thickness * (uint64_t)thickness, (uint64_t)line.lengthSquared);
  const int64_t reach = thickness / 2 + 1;
  int64_t rowFirst = Max64(clip.top, Min64(y1, y2) - reach);
  int64_t rowLast = Min64(clip.bottom - 1LL, Max64(y1, y2) + reach);
  for (int64_t py = rowFirst; py <= rowLast; py++) {
    // The caps bound the run exactly: 0 <= dx px + k < |d|^2.
    int64_t from = clip.left, to = clip.right - 1LL;
    const int64_t k = -line.dx * x1 + line.dy * (py - y1), last = line.lengthSquared - 1 - k;
    if (line.dx > 0) {
      from = Max64(from, CeilDiv(-k, line.dx));
      to = Min64(to, FloorDiv(last, line.dx));
    } else if (line.dx < 0) {
      to = Min64(to, FloorDiv(-k, line.dx));
      from = Max64(from, CeilDiv(last, line.dx));
    } else if (k < 0 || k > line.lengthSquared - 1) {
      continue;
    }
    if (from > to) continue;
    // The sides hold on one stretch of the row: the cross product is linear in px and zero on
    // the line. Binary searches find the stretch's ends inside from ... to.
    auto inside = [&](int64_t px) { return line.SideInside(line.Cross(px, py)); };
    int64_t centre;  // a column inside the sides, or the side of the run that is nearer
    if (line.dy == 0) {
      if (!inside(from)) continue;
      centre = from;
    } else {
      centre = FloorDiv(line.dx * (py - y1) + line.dy * x1, line.dy);
      centre = Min64(Max64(centre, from), to);
      if (!inside(centre)) continue;
    }
    int64_t lo = from, hi = centre;  // first inside column in [from, centre]
    while (lo < hi) {
      int64_t mid = lo + (hi - lo) / 2;
      if (inside(mid))
        hi = mid;
      else
        lo = mid + 1;
    }
    int64_t first = lo;
    lo = centre, hi = to;  // last inside column in [centre, to]
    while (lo < hi) {
      int64_t mid = hi - (hi - lo) / 2;
      if (inside(mid))
        lo = mid;
      else
        hi = mid - 1;
    }
    sink.put(sink.context, (int)first, (int)py, (int)lo + 1, (int)py + 1);
  }
}

void RasterCircle(int cx, int cy, int radius, int filled, const IntRect& clip,
                  const SpanSink& sink) {
  if (radius < 0) return;
  const int64_t r = radius;
  int64_t rowFirst = Max64(clip.top, (int64_t)cy - r), rowLast = Min64(clip.bottom - 1LL, cy + r);
  for (int64_t y = rowFirst; y <= rowLast; y++) {
    int64_t dy = y - cy, w = DiscHalfWidth(r, dy);
    if (filled) {
      PutClipped(sink, clip, cx - w, y, cx + w + 1, y + 1);
      continue;
    }
    // Pixels of the row whose neighbour above or below (or beside, at the ends) is outside.
    int64_t inner = Min64(Min64(DiscHalfWidth(r, dy - 1), DiscHalfWidth(r, dy + 1)), w - 1);
    if (inner < 0) {
      PutClipped(sink, clip, cx - w, y, cx + w + 1, y + 1);
    } else {
      PutClipped(sink, clip, cx - w, y, cx - inner, y + 1);
      PutClipped(sink, clip, cx + inner + 1, y, cx + w + 1, y + 1);
    }
  }
}

namespace {

// A triangle in doubled coordinates (pixel centres on odd whole numbers), wound so that every
// edge function is positive inside; bias 0 lets a centre on a top or left edge count.
struct Triangle {
  int64_t X[3], Y[3], bias[3];
  int64_t top, bottom;  // rows that can hold pixels
};

bool MakeTriangle(const int x[3], const int y[3], Triangle* t) {
  for (int i = 0; i < 3; i++) t->X[i] = 2LL * x[i], t->Y[i] = 2LL * y[i];
  int64_t area =
      (t->X[1] - t->X[0]) * (t->Y[2] - t->Y[0]) - (t->Y[1] - t->Y[0]) * (t->X[2] - t->X[0]);
  if (area == 0) return false;
  if (area < 0) std::swap(t->X[1], t->X[2]), std::swap(t->Y[1], t->Y[2]);
  for (int e = 0; e < 3; e++) {
    int64_t ax = t->X[e], ay = t->Y[e], bx = t->X[(e + 1) % 3], by = t->Y[(e + 1) % 3];
    t->bias[e] = (by < ay || (by == ay && bx > ax)) ? 0 : 1;
  }
  t->top = Min64(Min64(y[0], y[1]), y[2]);
  t->bottom = Max64(Max64(y[0], y[1]), y[2]);
  return true;
}

// The run of row py inside the triangle, within columns from ... to; false when it is empty.
bool TriangleRow(const Triangle& t, int64_t py, int64_t* from, int64_t* to) {
  if (py < t.top || py > t.bottom) return false;
  const int64_t sy = 2 * py + 1;
  for (int e = 0; e < 3 && *from <= *to; e++) {
    int64_t ax = t.X[e], ay = t.Y[e], bx = t.X[(e + 1) % 3], by = t.Y[(e + 1) % 3];
    // edge(sx) = slope * sx + offset >= bias, with sx = 2 px + 1.
    int64_t slope = ay - by, offset = (bx - ax) * (sy - ay) + (by - ay) * ax;
    int64_t need = t.bias[e] - offset - slope;  // 2 slope px >= need
    if (slope > 0)
      *from = Max64(*from, CeilDiv(need, 2 * slope));
    else if (slope < 0)
      *to = Min64(*to, FloorDiv(need, 2 * slope));
    else if (need > 0)
      *to = *from - 1;
  }
  return *from <= *to;
}

}  // namespace

void RasterTriangle(const int x[3], const int y[3], int filled, const IntRect& clip,
                    const SpanSink& sink) {
  Triangle t;
  if (!MakeTriangle(x, y, &t)) return;
  int64_t rowFirst = Max64(clip.top, t.top), rowLast = Min64(clip.bottom - 1LL, t.bottom);
  // One column beyond the clip on each side tells whether a run's clipped end is a real end.
  const int64_t left = clip.left - 1LL, right = clip.right;
  for (int64_t py = rowFirst; py <= rowLast; py++) {
    int64_t from = left, to = right;
    if (!TriangleRow(t, py, &from, &to)) continue;
    if (filled) {
      PutClipped(sink, clip, from, py, to + 1, py + 1);
      continue;
    }
    // The outline: pixels of the run whose neighbour beside, above or below is outside.
    int64_t innerFrom = from + 1, innerTo = to - 1;
    for (int64_t ny : {py - 1, py + 1}) {
      int64_t a = left, b = right;
      if (!TriangleRow(t, ny, &a, &b)) {
        innerTo = innerFrom - 1;
        break;
      }
      innerFrom = Max64(innerFrom, a);
      innerTo = Min64(innerTo, b);
    }
    if (innerFrom > innerTo) {
      PutClipped(sink, clip, from, py, to + 1, py + 1);
    } else {
      PutClipped(sink, clip, from, py, innerFrom, py + 1);
      PutClipped(sink, clip, innerTo + 1, py, to + 1, py + 1);
    }
  }
}

namespace {

IntRect ClipBounds(int64_t left, int64_t top, int64_t right, int64_t bottom, const IntRect& clip) {
  IntRect r;
  r.left = (int)Max64(left, clip.left);
  r.top = (int)Max64(top, clip.top);
  r.right = (int)Min64(right, clip.right);
  r.bottom = (int)Min64(bottom, clip.bottom);
  if (r.left > r.right) r.right = r.left;
  if (r.top > r.bottom) r.bottom = r.top;
  return r;
}

}  // namespace

IntRect LineBounds(int x1, int y1, int x2, int y2, int thickness, const IntRect& clip) {
  int64_t grow = thickness > 1 ? thickness / 2 + 1 : 0;
  return ClipBounds(Min64(x1, x2) - grow, Min64(y1, y2) - grow, Max64(x1, x2) + 1 + grow,
                    Max64(y1, y2) + 1 + grow, clip);
}

IntRect CircleBounds(int cx, int cy, int radius, const IntRect& clip) {
  return ClipBounds((int64_t)cx - radius, (int64_t)cy - radius, (int64_t)cx + radius + 1,
                    (int64_t)cy + radius + 1, clip);
}

IntRect TriangleBounds(const int x[3], const int y[3], const IntRect& clip) {
  return ClipBounds(Min64(Min64(x[0], x[1]), x[2]), Min64(Min64(y[0], y[1]), y[2]),
                    Max64(Max64(x[0], x[1]), x[2]) + 1, Max64(Max64(y[0], y[1]), y[2]) + 1, clip);
}

}  // namespace LmLib
