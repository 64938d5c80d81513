#pragma once
// Vectors and 4 x 4 matrices for the draw-target camera, the drawing-area matrices and 3D code.
// Row vectors multiplied from the left (v' = v x M), translation in row 3, left-handed.

namespace LmLib {

struct Vector3 {
  float x, y, z;
};
struct Matrix4 {
  float m[4][4];
};
struct Plane {
  float a, b, c, d;
};
struct IntRect {
  int left, top, right, bottom;
};

int MatrixIdentity(Matrix4* out);
int MatrixMultiply(Matrix4* out, const Matrix4* a, const Matrix4* b);
int MatrixTranspose(Matrix4* out, const Matrix4* m);
// -1 (out untouched) when |determinant| < 1e-7.
int MatrixInverse(Matrix4* out, const Matrix4* m);
int BuildViewport(Matrix4* out, float centreX, float centreY, float width, float height);
// A negative aspect means the logical screen height / width (0.75 when unknown).
int BuildPerspective(Matrix4* out, float fieldOfView, float nearZ, float farZ, float aspect);
int BuildOrtho(Matrix4* out, float size, float nearZ, float farZ, float aspect);
int BuildLookAt(Matrix4* out, const Vector3* eye, const Vector3* target, const Vector3* up);

int VecNormalize(Vector3* out, const Vector3* v);
Vector3 VecFromNormalized(float x, float y, float z);
float VecDot(const Vector3* a, const Vector3* b);
int VecTransformPoint(Vector3* out, const Vector3* v, const Matrix4* m);
int VecTransformDirection(Vector3* out, const Vector3* v, const Matrix4* m);
int VecTransform4(Vector3* out, float* wOut, const Vector3* v, float w, const Matrix4* m);
int PlaneFromPointNormal(Plane* out, const Vector3* point, const Vector3* normal);
int ClipRectangle(IntRect* rect, const IntRect* clip);

}  // namespace LmLib
