// YUV to RGB conversion of movie frames and the writers of the device's YUV surfaces.
#include "movie/yuv_convert.h"

#include <cstring>

namespace LmLib {

YuvTablesRecord YuvTables;

namespace {

// Each table starts from its value at index 0 and adds a fixed step per index, so the tables
// come out the same on every machine whatever its floating point does.
void FillTable(int* table, int atZero, int step) {
  for (int i = 0; i < 256; i++) table[i] = atZero + step * i;
}

}  // namespace

void BuildYuvTables() {
  for (int i = -512; i < 768; i++) YuvTables.clamp[i + 512] = i < 0 ? 0 : i > 255 ? 255 : i;
  FillTable(YuvTables.luma, -16 * 19070, 19070);
  FillTable(YuvTables.redV, -128 * 26148, 26148);
  FillTable(YuvTables.greenU, 128 * 6406, -6406);
  FillTable(YuvTables.greenV, 128 * 13320, -13320);
  FillTable(YuvTables.blueU, -128 * 33062, 33062);
  YuvTables.built = 1;
}

int HalfChroma(const YuvPlanes* p) {
  return p->chromaWidth == (p->width + 1) / 2 && p->chromaHeight == (p->height + 1) / 2;
}

void YuvToBgrxTables(const YuvPlanes* p, uint8_t* out, int pitch) {
  if (!YuvTables.built) BuildYuvTables();
  const YuvTablesRecord& t = YuvTables;
  for (int y = 0; y < p->height; y++) {
    const uint8_t* ys = p->y + (size_t)y * p->yStride;
    const uint8_t* us = p->u + (size_t)(y >> 1) * p->chromaStride;
    const uint8_t* vs = p->v + (size_t)(y >> 1) * p->chromaStride;
    uint8_t* d = out + (size_t)y * pitch;
    for (int x = 0; x < p->width; x++) {
      const int u = us[x >> 1], v = vs[x >> 1];
      const int l = t.luma[ys[x]];
      // The sums stay inside -512...767 after the shift for every 8-bit input.
      d[0] = ClampYuv((l + t.blueU[u]) >> 14);
      d[1] = ClampYuv((l + t.greenU[u] + t.greenV[v]) >> 14);
      d[2] = ClampYuv((l + t.redV[v]) >> 14);
      d[3] = 255;
      d += 4;
    }
  }
}

namespace {
uint8_t ClampFloat(double value) {
  if (value <= 0) return 0;
  if (value >= 255) return 255;
  return (uint8_t)value;
}
}  // namespace

void YuvToBgrxPerPixel(const YuvPlanes* p, uint8_t* out, int pitch) {
  for (int y = 0; y < p->height; y++) {
    // The chroma sample of (x / 2, y / 2), kept inside the planes whatever their size.
    int cy = y >> 1;
    if (cy >= p->chromaHeight) cy = p->chromaHeight - 1;
    if (p->chromaHeight == p->height) cy = y;
    uint8_t* d = out + (size_t)y * pitch;
    for (int x = 0; x < p->width; x++) {
      int cx = p->chromaWidth == p->width ? x : x >> 1;
      if (cx >= p->chromaWidth) cx = p->chromaWidth - 1;
      const double l = 1.164 * (p->y[(size_t)y * p->yStride + x] - 16);
      const double u = p->u[(size_t)cy * p->chromaStride + cx] - 128.0;
      const double v = p->v[(size_t)cy * p->chromaStride + cx] - 128.0;
      d[0] = ClampFloat(l + 2.018 * u);
      d[1] = ClampFloat(l - 0.391 * u - 0.813 * v);
      d[2] = ClampFloat(l + 1.596 * v);
      d[3] = 255;
      d += 4;
    }
  }
}

void WriteYv12(const YuvPlanes* p, uint8_t* out, int pitch) {
  for (int y = 0; y < p->height; y++)
    memcpy(out + (size_t)y * pitch, p->y + (size_t)y * p->yStride, p->width);
  const int half = pitch / 2, rows = p->height / 2, cols = p->width / 2;
  uint8_t* vOut = out + (size_t)pitch * p->height;
  uint8_t* uOut = vOut + (size_t)half * rows;
  for (int y = 0; y < rows; y++) {
    memcpy(vOut + (size_t)y * half, p->v + (size_t)y * p->chromaStride, cols);
    memcpy(uOut + (size_t)y * half, p->u + (size_t)y * p->chromaStride, cols);
  }
}

namespace {
// order: byte positions of Y0, U, Y1, V inside each 4-byte pixel pair.
void WritePacked(const YuvPlanes* p, uint8_t* out, int pitch, const int order[4]) {
  for (int y = 0; y < p->height; y++) {
    const uint8_t* ys = p->y + (size_t)y * p->yStride;
    const uint8_t* us = p->u + (size_t)(y >> 1) * p->chromaStride;
    const uint8_t* vs = p->v + (size_t)(y >> 1) * p->chromaStride;
    uint8_t* d = out + (size_t)y * pitch;
    for (int x = 0; x + 1 < p->width; x += 2, d += 4) {
      d[order[0]] = ys[x];
      d[order[1]] = us[x >> 1];
      d[order[2]] = ys[x + 1];
      d[order[3]] = vs[x >> 1];
    }
  }
}
}  // namespace

void WriteYuy2(const YuvPlanes* p, uint8_t* out, int pitch) {
  static const int order[4] = {0, 1, 2, 3};
  WritePacked(p, out, pitch, order);
}

void WriteUyvy(const YuvPlanes* p, uint8_t* out, int pitch) {
  static const int order[4] = {1, 0, 3, 2};
  WritePacked(p, out, pitch, order);
}

}  // namespace LmLib
