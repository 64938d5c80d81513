#pragma once
// The pixel rules of the shapes, written pixel by pixel straight from their definitions (one
// membership test per pixel, no runs, no clipping), to check the library's run-based drawing
// against: on its own, on the simulated device and read back from the real one.
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace lmtest {

using PixelTest = std::function<bool(int x, int y)>;

// Pixel (x, y) has its centre at (x + 0.5, y + 0.5); doubled, the centre is (2x + 1, 2y + 1).
inline PixelTest BoxPixels(int l, int t, int r, int b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  return [=](int x, int y) { return x >= l && x < r && y >= t && y < b; };
}

// Inside, or on an edge that is a top edge (horizontal, the triangle below it) or a left edge
// (the triangle to its right).
inline PixelTest TrianglePixels(const int xs[3], const int ys[3]) {
  std::vector<int64_t> X = {2LL * xs[0], 2LL * xs[1], 2LL * xs[2]};
  std::vector<int64_t> Y = {2LL * ys[0], 2LL * ys[1], 2LL * ys[2]};
  return [=](int x, int y) {
    const int64_t px = 2LL * x + 1, py = 2LL * y + 1;
    if ((X[1] - X[0]) * (Y[2] - Y[0]) == (Y[1] - Y[0]) * (X[2] - X[0])) return false;
    for (int e = 0; e < 3; e++) {
      int64_t ax = X[e], ay = Y[e], bx = X[(e + 1) % 3], by = Y[(e + 1) % 3];
      int64_t cx = X[(e + 2) % 3], cy = Y[(e + 2) % 3];
      auto side = [&](int64_t qx, int64_t qy) {
        return (bx - ax) * (qy - ay) - (by - ay) * (qx - ax);
      };
      int64_t p = side(px, py), c = side(cx, cy);
      if ((p > 0 && c < 0) || (p < 0 && c > 0)) return false;
      if (p != 0) continue;
      bool top = ay == by && cy > ay;
      // Left: the third corner lies to the right of the edge's line at its own height.
      bool left =
          ay != by && ((cx - ax) * (by - ay) - (bx - ax) * (cy - ay)) * (by - ay > 0 ? 1 : -1) > 0;
      if (!top && !left) return false;
    }
    return true;
  };
}

// One pixel per step of the long axis, start in, end out; the short axis rounded, halves to the
// smaller coordinate: the pixel whose centre is within half a pixel, the lower half included.
inline PixelTest ThinLinePixels(int x1, int y1, int x2, int y2) {
  return [=](int x, int y) {
    int64_t dx = (int64_t)x2 - x1, dy = (int64_t)y2 - y1;
    int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    if (adx == 0 && ady == 0) return false;
    bool steep = ady > adx;
    int64_t along = steep ? (int64_t)y - y1 : (int64_t)x - x1, n = steep ? ady : adx;
    int64_t step = steep ? (dy > 0 ? 1 : -1) : (dx > 0 ? 1 : -1);
    int64_t i = along * step;
    if (i < 0 || i >= n) return false;
    // The line's short coordinate at step i, relative to the start, times n: i * delta.
    int64_t across = steep ? (int64_t)x - x1 : (int64_t)y - y1, delta = steep ? dx : dy;
    // across - 1/2 < i delta / n <= across + 1/2
    return 2 * across * n - n < 2 * i * delta && 2 * i * delta <= 2 * across * n + n;
  };
}

// The rectangle of width t about the segment between the pixel centres; start cap in, end cap
// out; on a side, in for a top or left side. Whole numbers throughout: the projection along the
// segment times its length, and the distance from it squared times its length squared (Direct3D
// may run the processor's floating point at 24 bits, so doubles would decide ties by chance).
inline PixelTest ThickLinePixels(int x1, int y1, int x2, int y2, int t) {
  return [=](int x, int y) {
    int64_t dx = x2 - x1, dy = y2 - y1, vx = x - x1, vy = y - y1;
    int64_t lengthSquared = dx * dx + dy * dy;
    int64_t along = dx * vx + dy * vy, across = dx * vy - dy * vx;
    if (lengthSquared == 0 || along < 0 || along >= lengthSquared) return false;
    int64_t distance = 4 * across * across, limit = (int64_t)t * t * lengthSquared;
    if (distance != limit) return distance < limit;
    // On a side: its outward normal pointing left, or straight up, makes it a left or top side.
    int64_t nx = across > 0 ? -dy : dy, ny = across > 0 ? dx : -dx;
    return nx < 0 || (nx == 0 && ny < 0);
  };
}

inline PixelTest DiscPixels(int cx, int cy, int r) {
  return [=](int x, int y) {
    int64_t dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= (int64_t)r * r + r;
  };
}

// The pixels of a filled shape with a side neighbour outside it.
inline PixelTest OutlineOf(PixelTest filled) {
  return [=](int x, int y) {
    return filled(x, y) &&
           (!filled(x - 1, y) || !filled(x + 1, y) || !filled(x, y - 1) || !filled(x, y + 1));
  };
}

}  // namespace lmtest
