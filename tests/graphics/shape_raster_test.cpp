// The runs of every shape against its rule written pixel by pixel (shape_reference.h): each
// pixel covered once, exactly the rule's pixels, cut to the clip rectangle, however far the
// shape reaches beyond it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/shape_raster.h"
#include "shape_reference.h"

using namespace LmLib;
using namespace lmtest;

namespace {

constexpr int kW = 96, kH = 80;

struct Grid {
  std::vector<int> hits = std::vector<int>(kW * kH, 0);
  int outside = 0;  // runs reaching past the clip
  IntRect clip;
};

// Adds one hit for each pixel of the half-open run [l, r) by [t, b). For example, l=3, r=6, t=4,
// b=5 touches three pixels of row 4. A run with l >= r or t >= b touches nothing.
void Count(void* context, int l, int t, int r, int b) {
  auto* g = static_cast<Grid*>(context);
  for (int y = t; y < b; y++)
    for (int x = l; x < r; x++) {
      // Testing against the clip before indexing keeps every write into hits inside the grid,
      // provided the clip itself lies within kW by kH. Pixels past the clip are only counted, so
      // the check can report them.
      if (x < g->clip.left || x >= g->clip.right || y < g->clip.top || y >= g->clip.bottom)
        g->outside++;
      else
        g->hits[y * kW + x]++;
    }
}

using Raster = std::function<void(const IntRect&, const SpanSink&)>;

// Draws through the clip and compares every pixel of the grid with the rule.
void Check(const std::string& what, const IntRect& clip, const Raster& raster,
           const PixelTest& rule) {
  Grid g;
  g.clip = clip;
  // The raster gets the same clip that Count tests against. Any run it emits past that clip
  // therefore shows up in outside rather than in hits.
  raster(clip, SpanSink{Count, &g});
  EXPECT_EQ(g.outside, 0) << what;
  int wrong = 0, covered = 0;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      // The rule is only asked about pixels inside the clip. Every pixel outside it must have zero
      // hits, whatever the rule says.
      bool inClip = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
      int want = inClip && rule(x, y) ? 1 : 0;
      covered += want;
      // Every mismatch is counted, but only the first four are printed. A pixel covered by two
      // runs has 2 hits where the rule wants 1, so overlaps fail here as well as gaps.
      if (g.hits[y * kW + x] != want && wrong++ < 4)
        ADD_FAILURE() << what << ": pixel " << x << "," << y << " drawn " << g.hits[y * kW + x]
                      << " times, rule says " << want;
    }
  EXPECT_EQ(wrong, 0) << what;
  // Only the whole-grid clip starts at the origin. kCut may legitimately miss a shape, so the
  // covers-something check runs only for the whole grid.
  if (clip.left == 0 && clip.top == 0) {
    EXPECT_GT(covered, 0) << what << " covers nothing: the case tests nothing";
  }
}

const IntRect kWhole = {0, 0, kW, kH};
// The cut rectangle sits inside the grid on all four sides, so a shape can be trimmed at each clip
// edge.
const IntRect kCut = {13, 9, 61, 47};

TEST(ShapeRaster, LinesFollowTheirRules) {
  struct Case {
    int x1, y1, x2, y2, thickness;
  } cases[] = {
      {3, 4, 70, 4, 1},
      {70, 4, 3, 4, 1},
      {5, 2, 5, 60, 1},
      {8, 3, 80, 40, 1},
      {80, 40, 8, 3, 1},
      {10, 70, 40, 5, 1},
      {4, 4, 24, 24, 1},
      {60, 2, 52, 75, 1},
      {2, 20, 30, 34, 1},
      {30, 34, 2, 20, 1},
      {3, 30, 90, 30, 2},
      {3, 30, 90, 30, 3},
      {40, 3, 40, 70, 2},
      {40, 70, 40, 3, 4},
      {6, 6, 70, 60, 4},
      {70, 10, 12, 50, 3},
      {20, 20, 23, 24, 6},
      {-500, 21, 900, 40, 1},
      {-3000, -100, 4000, 200, 5},
  };
  for (const Case& c : cases) {
    std::string what = "line " + std::to_string(c.x1) + "," + std::to_string(c.y1) + " " +
                       std::to_string(c.x2) + "," + std::to_string(c.y2) + " t" +
                       std::to_string(c.thickness);
    // The thin rule applies only to thickness 1. Every other thickness is checked against the
    // rectangle rule.
    PixelTest rule = c.thickness == 1 ? ThinLinePixels(c.x1, c.y1, c.x2, c.y2)
                                      : ThickLinePixels(c.x1, c.y1, c.x2, c.y2, c.thickness);
    for (const IntRect& clip : {kWhole, kCut})
      Check(
          what, clip,
          [&](const IntRect& r, const SpanSink& s) {
            // One call handles every thickness; only the rule it is compared with differs.
            RasterThickLine(c.x1, c.y1, c.x2, c.y2, c.thickness, r, s);
          },
          rule);
  }
}

TEST(ShapeRaster, BoxesCirclesAndTrianglesWithTheirOutlines) {
  struct Case {
    const char* what;
    Raster raster;
    PixelTest filled;
  };
  // Each factory captures its arguments by value, so the draw lambda and the rule stay valid after
  // the factory returns.
  auto box = [](int l, int t, int r, int b) {
    return Case{"box",
                [=](const IntRect& clip, const SpanSink& s) {
                  RasterBox({l, t, r, b}, 1, clip, s);
                },
                BoxPixels(l, t, r, b)};
  };
  auto circle = [](int cx, int cy, int radius) {
    return Case{
        "circle",
        [=](const IntRect& clip, const SpanSink& s) { RasterCircle(cx, cy, radius, 1, clip, s); },
        DiscPixels(cx, cy, radius)};
  };
  // p holds the three corners interleaved as x0, y0, x1, y1, x2, y2. The raster and the rule both
  // take them split into separate x and y arrays.
  auto triangle = [](std::vector<int> p) {
    return Case{"triangle",
                [=](const IntRect& clip, const SpanSink& s) {
                  const int x[3] = {p[0], p[2], p[4]}, y[3] = {p[1], p[3], p[5]};
                  RasterTriangle(x, y, 1, clip, s);
                },
                TrianglePixels(std::vector<int>{p[0], p[2], p[4]}.data(),
                               std::vector<int>{p[1], p[3], p[5]}.data())};
  };
  // The table includes swapped box corners, both windings of the same triangle, and shapes
  // reaching far past the grid. These check that order and distance do not change coverage.
  std::vector<Case> cases = {
      box(10, 12, 50, 40),
      box(50, 40, 10, 12),
      box(20, 20, 22, 60),
      box(-100, 30, 400, 31),
      circle(40, 30, 0),
      circle(40, 30, 1),
      circle(40, 30, 2),
      circle(45, 37, 19),
      circle(30, 28, 44),
      circle(20, 330, 300),
      triangle({5, 5, 80, 20, 30, 70}),
      triangle({5, 5, 30, 70, 80, 20}),
      triangle({10, 10, 60, 10, 10, 60}),
      triangle({60, 10, 60, 60, 10, 60}),
      triangle({40, 2, 70, 75, 8, 75}),
      triangle({3, 40, 90, 43, 4, 44}),
      triangle({-900, -50, 800, 30, 40, 2000}),
  };
  // Each rule lives in its own case's lambda, built before the table is walked.
  for (const Case& c : cases) {
    for (const IntRect& clip : {kWhole, kCut}) {
      // The width argument 1 asks each raster for the filled shape. The outline cases below pass 0
      // instead.
      Check(std::string(c.what) + " filled", clip, c.raster, c.filled);
    }
  }
  // The outlines: the filled shape's pixels with a side neighbour outside it.
  struct Outline {
    const char* what;
    Raster raster;
    PixelTest filled;
  } outlines[] = {
      {"box outline",
       [](const IntRect& c, const SpanSink& s) {
         RasterBox({10, 12, 50, 40}, 0, c, s);
       },
       BoxPixels(10, 12, 50, 40)},
      {"thin box outline",
       [](const IntRect& c, const SpanSink& s) {
         RasterBox({10, 12, 12, 40}, 0, c, s);
       },
       BoxPixels(10, 12, 12, 40)},
      {"circle outline r19",
       [](const IntRect& c, const SpanSink& s) { RasterCircle(45, 37, 19, 0, c, s); },
       DiscPixels(45, 37, 19)},
      {"circle outline r1",
       [](const IntRect& c, const SpanSink& s) { RasterCircle(40, 30, 1, 0, c, s); },
       DiscPixels(40, 30, 1)},
      {"circle outline r300",
       [](const IntRect& c, const SpanSink& s) { RasterCircle(20, 330, 300, 0, c, s); },
       DiscPixels(20, 330, 300)},
  };
  for (const Outline& o : outlines)
    for (const IntRect& clip : {kWhole, kCut}) Check(o.what, clip, o.raster, OutlineOf(o.filled));
  const int tx[3] = {5, 80, 30}, ty[3] = {5, 20, 70};
  for (const IntRect& clip : {kWhole, kCut})
    Check(
        "triangle outline", clip,
        [&](const IntRect& c, const SpanSink& s) { RasterTriangle(tx, ty, 0, c, s); },
        OutlineOf(TrianglePixels(tx, ty)));
}

// Triangles that share edges cover their union once: four triangles fanned about an inner point
// of a box cover exactly the box.
TEST(ShapeRaster, TrianglesSharingEdgesTileWithoutGapsOrOverlaps) {
  const int l = 7, t = 5, r = 83, b = 71, cx = 31, cy = 44;
  const int corners[4][2] = {{l, t}, {r, t}, {r, b}, {l, b}};
  Grid g;
  g.clip = kWhole;
  for (int i = 0; i < 4; i++) {
    // Triangle i joins corner i, the next corner (corner 3 wraps to 0) and the inner point. Each
    // edge to the inner point is shared by two triangles, so a pixel on it must be drawn by
    // exactly one of them.
    const int x[3] = {corners[i][0], corners[(i + 1) % 4][0], cx};
    const int y[3] = {corners[i][1], corners[(i + 1) % 4][1], cy};
    RasterTriangle(x, y, 1, kWhole, SpanSink{Count, &g});
  }
  int wrong = 0;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++)
      wrong += g.hits[y * kW + x] != (BoxPixels(l, t, r, b)(x, y) ? 1 : 0);
  EXPECT_EQ(wrong, 0);
}

// Degenerate input draws nothing and costs nothing, however large.
TEST(ShapeRaster, DegenerateAndFarShapes) {
  Grid g;
  g.clip = kWhole;
  SpanSink sink = {Count, &g};
  // Lines of zero length, at thickness 1 and 7, must draw nothing.
  RasterThickLine(5, 5, 5, 5, 1, kWhole, sink);
  RasterThickLine(5, 5, 5, 5, 7, kWhole, sink);
  RasterBox({10, 10, 10, 50}, 1, kWhole, sink);
  // The three points satisfy y = (x + 1) / 2 exactly, so the triangle has no area.
  const int x[3] = {1, 20, 39}, y[3] = {1, 11, 21};  // on one line
  RasterTriangle(x, y, 1, kWhole, sink);
  RasterTriangle(x, y, 0, kWhole, sink);
  // The centre lies at -kShapeCoordinateLimit and the radius is 200 short of it. The disc ends
  // near x = -200, well left of the grid.
  RasterCircle(-kShapeCoordinateLimit, 0, kShapeCoordinateLimit - 200, 1, kWhole, sink);
  // The line runs along y = -kShapeCoordinateLimit, far above the grid, so none of its width lands
  // inside.
  RasterThickLine(-kShapeCoordinateLimit, -kShapeCoordinateLimit, kShapeCoordinateLimit,
                  -kShapeCoordinateLimit + 1, 3, kWhole, sink);
  int drawn = 0;
  for (int h : g.hits) drawn += h;
  // Nothing may reach the grid or spill past the clip, so both totals must be zero.
  EXPECT_EQ(drawn + g.outside, 0);
  // A circle as large as allowed, about a point far away, still draws its edge exactly.
  const int far = kShapeCoordinateLimit, radius = kShapeCoordinateLimit - 40;
  Check(
      "far circle", kWhole,
      [&](const IntRect& c, const SpanSink& s) { RasterCircle(far, 30, radius, 1, c, s); },
      DiscPixels(far, 30, radius));
  Check(
      "far line", kWhole,
      [&](const IntRect& c, const SpanSink& s) { RasterThickLine(-far, 7, far, 61, 1, c, s); },
      ThinLinePixels(-far, 7, far, 61));
  // A thick diagonal from far corner to far corner: the pixels within t / sqrt(2) of the
  // diagonal, |x - y| <= 5 for t = 8, with products far beyond 64 bits on the way.
  Check(
      "far thick diagonal", kWhole,
      [&](const IntRect& c, const SpanSink& s) { RasterThickLine(-far, -far, far, far, 8, c, s); },
      [](int x, int y) { return std::abs(x - y) <= 5; });
}

}  // namespace
