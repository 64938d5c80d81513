// Vector and matrix operations, and the camera every draw target gets.
#include <gtest/gtest.h>

#include "graphics/graphics_settings.h"
#include "graphics/math.h"

using namespace LmLib;

namespace {

// Every element is compared within the tolerance, and the row and column of any mismatch are
// reported.
void ExpectMatrix(const Matrix4& m, const float (&want)[4][4], float tolerance = 1e-5f) {
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) EXPECT_NEAR(m.m[r][c], want[r][c], tolerance) << r << "," << c;
}

TEST(PipeMath, InverseTimesMatrixIsIdentityAndSingularIsRefused) {
  // The matrix is lower triangular, so its determinant is 2*4*1*1 = 8 and it can be inverted.
  Matrix4 m = {{{2, 0, 0, 0}, {0, 4, 0, 0}, {1, 0, 1, 0}, {3, 5, 7, 1}}};
  Matrix4 inv, product;
  ASSERT_EQ(MatrixInverse(&inv, &m), 0);
  MatrixMultiply(&product, &m, &inv);
  const float id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  ExpectMatrix(product, id);

  // Row 1 is twice row 0, so the determinant is zero.
  Matrix4 singular = {{{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  Matrix4 out;
  out.m[0][0] = 42;
  EXPECT_EQ(MatrixInverse(&out, &singular), -1);
  EXPECT_EQ(out.m[0][0], 42);  // untouched
}

TEST(PipeMath, MultiplyMayWriteIntoItsInput) {
  Matrix4 a = {{{1, 2, 0, 0}, {3, 4, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  // The output aliases both inputs: [[1,2],[3,4]] squared gives [[7,10],[15,22]] only if the
  // inputs are read before the output is written.
  MatrixMultiply(&a, &a, &a);
  const float want[4][4] = {{7, 10, 0, 0}, {15, 22, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  ExpectMatrix(a, want);
  Matrix4 t = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
  MatrixTranspose(&t, &t);
  EXPECT_EQ(t.m[0][1], 5);
  EXPECT_EQ(t.m[3][2], 12);
}

TEST(PipeMath, LookAtFromMinusOneZ) {
  Vector3 eye = {0, 0, -1}, at = {0, 0, 0}, up = {0, 1, 0};
  Matrix4 m;
  BuildLookAt(&m, &eye, &at, &up);
  // Looking from z=-1 toward +z leaves the axes unrotated, and the translation row moves points by
  // +1 along z.
  const float want[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 1}};
  ExpectMatrix(m, want);
}

TEST(PipeMath, PerspectiveAndOrthoRefuseDegenerateRanges) {
  Matrix4 m;
  // Equal near and far planes (5 and 5), and below that a zero field of view, are refused.
  EXPECT_EQ(BuildPerspective(&m, 1.0f, 5.0f, 5.0f, 0.75f), -1);
  EXPECT_EQ(BuildPerspective(&m, 0.0f, 1.0f, 5.0f, 0.75f), -1);
  EXPECT_EQ(BuildOrtho(&m, 10.0f, 3.0f, 3.0f, 1.0f), -1);
  // A field of view of pi/2 gives cot(pi/4) = 1 for m[1][1], and m[0][0] = 0.75*1. With near 1 and
  // far 101, m[2][2] = 101/100 and m[3][2] = -1*101/100.
  ASSERT_EQ(BuildPerspective(&m, 1.5707964f, 1.0f, 101.0f, 0.75f), 0);
  EXPECT_NEAR(m.m[1][1], 1.0f, 1e-6f);
  EXPECT_NEAR(m.m[0][0], 0.75f, 1e-6f);
  EXPECT_NEAR(m.m[2][2], 101.0f / 100.0f, 1e-6f);
  EXPECT_NEAR(m.m[3][2], -101.0f / 100.0f, 1e-6f);
  EXPECT_EQ(m.m[2][3], 1.0f);
  // A negative aspect takes the logical screen's.
  ScreenSettings.logicalWidth = 400;
  ScreenSettings.logicalHeight = 100;
  // With the logical screen at 400x100, the aspect taken is 100/400 = 0.25.
  ASSERT_EQ(BuildPerspective(&m, 1.5707964f, 1.0f, 101.0f, -1.0f), 0);
  EXPECT_NEAR(m.m[0][0], 0.25f, 1e-6f);
  ScreenSettings.logicalWidth = ScreenSettings.logicalHeight = 0;
}

TEST(PipeMath, VectorsAndPlanes) {
  Vector3 v = {3, 0, 4};
  // (3,0,4) has length 5, so normalising it gives 0.6 and 0.8.
  VecNormalize(&v, &v);
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  EXPECT_FLOAT_EQ(v.z, 0.8f);
  Matrix4 m = {{{1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 3, 0}, {10, 20, 30, 1}}};
  Vector3 p = {1, 1, 1}, out;
  // A point takes the translation row: x is 1*1+10, y is 1*2+20 and z is 1*3+30.
  VecTransformPoint(&out, &p, &m);
  EXPECT_EQ(out.x, 11);
  EXPECT_EQ(out.y, 22);
  EXPECT_EQ(out.z, 33);
  // A direction skips translation, so y is only 1*2.
  VecTransformDirection(&out, &p, &m);
  EXPECT_EQ(out.y, 2);
  Plane plane;
  Vector3 point = {0, 5, 0}, normal = {0, 2, 0};
  // The normal (0,2,0) is normalised to b = 1, and d = -dot(n, point) = -5.
  PlaneFromPointNormal(&plane, &point, &normal);
  EXPECT_FLOAT_EQ(plane.b, 1.0f);
  EXPECT_FLOAT_EQ(plane.d, -5.0f);
}

TEST(PipeMath, ClipRectangleTable) {
  struct Case {
    IntRect in, clip, want;
  } cases[] = {
      {{-10, -10, 50, 50}, {0, 0, 40, 30}, {0, 0, 40, 30}},
      {{5, 5, 2, 2}, {0, 0, 40, 30}, {5, 5, 5, 5}},          // inverted: raised to empty
      {{50, 40, 60, 70}, {0, 0, 40, 30}, {40, 30, 40, 30}},  // wholly outside
      {{10, 10, 20, 20}, {0, 0, 40, 30}, {10, 10, 20, 20}},
  };
  for (auto& c : cases) {
    IntRect r = c.in;
    ClipRectangle(&r, &c.clip);
    EXPECT_EQ(r.left, c.want.left);
    EXPECT_EQ(r.top, c.want.top);
    EXPECT_EQ(r.right, c.want.right);
    EXPECT_EQ(r.bottom, c.want.bottom);
  }
}

TEST(PipeMath, DrawTargetCameraPutsWorldPointsOnPixels) {
  // The camera of a w x h target: (x, y, 0) lands on pixel (x, h - y).
  const int w = 640, h = 480;
  // 0.57735026 is tan(30°), half of the 60° field of view used below, so at distance d (about
  // 415.7) half the target height just fills the view.
  float d = (float)((h / 2) / 0.57735026);
  Vector3 eye = {w / 2.0f, h / 2.0f, -d}, at = {w / 2.0f, h / 2.0f, -d + 1}, up = {0, 1, 0};
  Matrix4 view, proj, vp, all, port;
  BuildLookAt(&view, &eye, &at, &up);
  ASSERT_EQ(BuildPerspective(&proj, 1.0471976f, d * 0.1f, d + 20000.0f, (float)h / w), 0);
  BuildViewport(&port, w / 2.0f, h / 2.0f, (float)w, (float)h);
  // Row vectors are used, so the order is view, then projection, then viewport.
  MatrixMultiply(&vp, &view, &proj);
  MatrixMultiply(&all, &vp, &port);
  const float points[][2] = {{0, 0}, {100, 50}, {640, 480}, {320, 240}};
  for (auto& pt : points) {
    Vector3 in = {pt[0], pt[1], 0}, out;
    float wOut;
    VecTransform4(&out, &wOut, &in, 1.0f, &all);
    EXPECT_NEAR(out.x / wOut, pt[0], 0.01f);
    // World y points up and pixel rows count down, so y lands on h - y.
    EXPECT_NEAR(out.y / wOut, h - pt[1], 0.01f);
  }
}

}  // namespace
