// Products are formed in double and rounded once when stored, so results do not depend on
// the compiler's choice of x87 or SSE arithmetic.
#include "graphics/math.h"
#include "core/log_lines.h"

#include <cmath>

#include "graphics/graphics_settings.h"

namespace LmLib {

int MatrixIdentity(Matrix4* out) {
  ClearLastError();
  if (!(out)) return -1;
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) out->m[r][c] = r == c ? 1.0f : 0.0f;
  return 0;
}

// Each element is summed in double and rounded once, then the whole product is written from the
// temporary, so out may be the same matrix as a or b. With row vectors, a is applied before b.
int MatrixMultiply(Matrix4* out, const Matrix4* a, const Matrix4* b) {
  ClearLastError();
  if (!(out && a && b)) return -1;
  Matrix4 t;
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) {
      double s = 0;
      for (int k = 0; k < 4; k++) s += (double)a->m[r][k] * b->m[k][c];
      t.m[r][c] = (float)s;
    }
  *out = t;
  return 0;
}

// Building into a temporary lets out and m be the same matrix.
int MatrixTranspose(Matrix4* out, const Matrix4* m) {
  ClearLastError();
  if (!(out && m)) return -1;
  Matrix4 t;
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) t.m[r][c] = m->m[c][r];
  *out = t;
  return 0;
}

namespace {

// Determinant of the 3 x 3 minor that leaves out row skipR and column skipC.
double Minor(const Matrix4* m, int skipR, int skipC) {
  // i and j count only the rows and columns kept, packing the remaining nine entries into v.
  double v[3][3];
  for (int r = 0, i = 0; r < 4; r++) {
    if (r == skipR) continue;
    for (int c = 0, j = 0; c < 4; c++) {
      if (c == skipC) continue;
      v[i][j++] = m->m[r][c];
    }
    i++;
  }
  return v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) -
         v[0][1] * (v[1][0] * v[2][2] - v[1][2] * v[2][0]) +
         v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]);
}

// A negative aspect means height over width of the logical screen: 640 x 480 gives 0.75. It falls
// back to 0.75 when no logical size is set.
double ScreenAspect(float aspect) {
  if (aspect >= 0) return aspect;
  if (ScreenSettings.logicalWidth > 0 && ScreenSettings.logicalHeight > 0)
    return (double)ScreenSettings.logicalHeight / ScreenSettings.logicalWidth;
  return 0.75;
}

void Clear(Matrix4* m) {
  for (auto& row : m->m)
    for (float& v : row) v = 0;
}

Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {(float)((double)a.y * b.z - (double)a.z * b.y),
          (float)((double)a.z * b.x - (double)a.x * b.z),
          (float)((double)a.x * b.y - (double)a.y * b.x)};
}

}  // namespace

// Every cofactor and the determinant are worked out before out is written, so out may be m. The
// determinant is the expansion along row 0. When it is below 1e-7 in size, -1 comes back and out
// is left as it was.
int MatrixInverse(Matrix4* out, const Matrix4* m) {
  ClearLastError();
  if (!(out && m)) return -1;
  double cof[4][4];
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) cof[r][c] = (((r + c) & 1) ? -1.0 : 1.0) * Minor(m, r, c);
  double det = 0;
  for (int c = 0; c < 4; c++) det += (double)m->m[0][c] * cof[0][c];
  if (std::fabs(det) < 1e-7) return -1;
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) out->m[r][c] = (float)(cof[c][r] / det);
  return 0;
}

// Maps x and y from -1..1 to pixels, with y flipped so +1 is the top. Width 640 and centreX 320
// send -1 to 0 and +1 to 640; height 480 and centreY 240 send y = +1 to 0.
int BuildViewport(Matrix4* out, float centreX, float centreY, float width, float height) {
  ClearLastError();
  if (!(out)) return -1;
  Clear(out);
  out->m[0][0] = width * 0.5f;
  out->m[1][1] = height * -0.5f;
  out->m[2][2] = 1;
  out->m[3][3] = 1;
  out->m[3][0] = centreX;
  out->m[3][1] = centreY;
  return 0;
}

// fieldOfView is in radians, since std::sin takes radians. y is the cotangent of half of it. The z
// terms send nearZ to 0 and farZ to 1 after the divide by w = z: z = far gives (f*f - n*f)/(f - n)
// = f, and f/f = 1.
int BuildPerspective(Matrix4* out, float fieldOfView, float nearZ, float farZ, float aspect) {
  ClearLastError();
  if (!(out)) return -1;
  double a = ScreenAspect(aspect);
  double h = fieldOfView / 2.0;
  // Equal planes would divide by zero, and a zero sine has no cotangent.
  if (std::fabs((double)farZ - nearZ) < 0.0001 || std::fabs(std::sin(h)) < 0.0001) return -1;
  double y = std::cos(h) / std::sin(h);
  Clear(out);
  out->m[0][0] = (float)(y * a);
  out->m[1][1] = (float)y;
  out->m[2][2] = (float)(farZ / ((double)farZ - nearZ));
  out->m[2][3] = 1;
  out->m[3][2] = (float)(-(double)nearZ * farZ / ((double)farZ - nearZ));
  return 0;
}

// size is the height of the view; the width is size / a. Z maps nearZ to 0 and farZ to 1.
int BuildOrtho(Matrix4* out, float size, float nearZ, float farZ, float aspect) {
  ClearLastError();
  if (!(out)) return -1;
  double a = ScreenAspect(aspect);
  if (std::fabs((double)nearZ - farZ) < 0.0001) return -1;
  Clear(out);
  out->m[0][0] = (float)(2.0 / (size / a));
  out->m[1][1] = (float)(2.0 / size);
  out->m[2][2] = (float)(1.0 / ((double)farZ - nearZ));
  out->m[3][2] = (float)(nearZ / ((double)nearZ - farZ));
  out->m[3][3] = 1;
  return 0;
}

int BuildLookAt(Matrix4* out, const Vector3* eye, const Vector3* target, const Vector3* up) {
  ClearLastError();
  if (!(out && eye && target && up)) return -1;
  // z points from the eye to the target. x = up cross z, and y = z cross x, give a left-handed
  // basis. When up is parallel to z, x stays zero after normalising.
  Vector3 z = {target->x - eye->x, target->y - eye->y, target->z - eye->z};
  Vector3 x = Cross(*up, z);
  Vector3 y = Cross(z, x);
  VecNormalize(&x, &x);
  VecNormalize(&y, &y);
  VecNormalize(&z, &z);
  // The axes are stored as columns, and row 3 moves the eye to the origin.
  float rows[4][4] = {{x.x, y.x, z.x, 0},
                      {x.y, y.y, z.y, 0},
                      {x.z, y.z, z.z, 0},
                      {-VecDot(&x, eye), -VecDot(&y, eye), -VecDot(&z, eye), 1}};
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) out->m[r][c] = rows[r][c];
  return 0;
}

int VecNormalize(Vector3* out, const Vector3* v) {
  ClearLastError();
  if (!(out && v)) return -1;
  double len = std::sqrt((double)v->x * v->x + (double)v->y * v->y + (double)v->z * v->z);
  // A zero vector has no direction; it stays zero rather than turning into NaNs.
  if (len == 0) {
    *out = {0, 0, 0};
    return 0;
  }
  *out = {(float)(v->x / len), (float)(v->y / len), (float)(v->z / len)};
  return 0;
}

Vector3 VecFromNormalized(float x, float y, float z) {
  ClearLastError();
  Vector3 v = {x, y, z};
  VecNormalize(&v, &v);
  return v;
}

float VecDot(const Vector3* a, const Vector3* b) {
  ClearLastError();
  // A null argument gives 0.0f rather than an error.
  if (!a || !b) return 0.0f;
  return (float)((double)a->x * b->x + (double)a->y * b->y + (double)a->z * b->z);
}

int VecTransformPoint(Vector3* out, const Vector3* v, const Matrix4* m) {
  ClearLastError();
  float w;
  // w = 1 lets row 3 of m translate the point; the direction form passes 0 so it is not moved.
  return VecTransform4(out, &w, v, 1.0f, m);
}

int VecTransformDirection(Vector3* out, const Vector3* v, const Matrix4* m) {
  ClearLastError();
  float w;
  return VecTransform4(out, &w, v, 0.0f, m);
}

int VecTransform4(Vector3* out, float* wOut, const Vector3* v, float w, const Matrix4* m) {
  ClearLastError();
  if (!(out && wOut && v && m)) return -1;
  double r[4];
  // The result is the row vector (x, y, z, w) times m.
  for (int c = 0; c < 4; c++)
    r[c] = (double)v->x * m->m[0][c] + (double)v->y * m->m[1][c] + (double)v->z * m->m[2][c] +
           (double)w * m->m[3][c];
  *out = {(float)r[0], (float)r[1], (float)r[2]};
  if (wOut) *wOut = (float)r[3];
  return 0;
}

int PlaneFromPointNormal(Plane* out, const Vector3* point, const Vector3* normal) {
  ClearLastError();
  if (!(out && point && normal)) return -1;
  Vector3 n;
  // The normal is normalised and d = -n·point, so n·p + d = 0 holds for each point on the plane.
  VecNormalize(&n, normal);
  *out = {n.x, n.y, n.z, -VecDot(&n, point)};
  return 0;
}

namespace {
int ClampTo(int v, int low, int high) { return v > high ? high : v < low ? low : v; }
}  // namespace

int ClipRectangle(IntRect* rect, const IntRect* clip) {
  ClearLastError();
  if (!(rect && clip)) return -1;
  // An inverted rectangle first shrinks to zero size at its left or top edge. Then each edge is
  // clamped into clip: left 700 and right 800 against a clip right of 640 both become 640, an
  // empty rectangle.
  if (rect->right < rect->left) rect->right = rect->left;
  if (rect->bottom < rect->top) rect->bottom = rect->top;
  rect->bottom = ClampTo(rect->bottom, clip->top, clip->bottom);
  rect->top = ClampTo(rect->top, clip->top, clip->bottom);
  rect->right = ClampTo(rect->right, clip->left, clip->right);
  rect->left = ClampTo(rect->left, clip->left, clip->right);
  return 0;
}

}  // namespace LmLib
