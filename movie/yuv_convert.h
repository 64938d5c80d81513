#pragma once
// YUV (BT.601, studio range) to 32-bit BGRX, by integer tables for frames with half-size chroma
// and per pixel in floating point for any other chroma layout; and the writers of the device's
// YUV surface layouts.
#include <cstdint>

namespace LmLib {

// One decoded picture: luma, blue-difference (U) and red-difference (V) planes.
struct YuvPlanes {
  const uint8_t* y;
  const uint8_t* u;
  const uint8_t* v;
  int width, height, yStride;
  int chromaWidth, chromaHeight, chromaStride;
};

// Tables in 14-bit fixed point (scale 16384), built once at start-up.
struct YuvTablesRecord {
  int built;
  uint8_t clamp[1280];  // indexes -512...767, stored from clamp[0] = value of -512
  int luma[256], redV[256], greenU[256], greenV[256], blueU[256];
};
extern YuvTablesRecord YuvTables;

void BuildYuvTables();
inline uint8_t ClampYuv(int value) { return YuvTables.clamp[value + 512]; }

// 1 when both chroma planes are half the luma size in both directions (rounded up).
int HalfChroma(const YuvPlanes* planes);
// B, G, R, 255 per pixel into `out` (width x height of the planes, `pitch` bytes per row).
void YuvToBgrxTables(const YuvPlanes* planes, uint8_t* out, int pitch);
void YuvToBgrxPerPixel(const YuvPlanes* planes, uint8_t* out, int pitch);

// The device surface layouts (half-size chroma only). YV12: luma rows, then V rows and U rows
// at half the pitch. YUY2: Y0 U Y1 V per pixel pair; UYVY: U Y0 V Y1.
void WriteYv12(const YuvPlanes* planes, uint8_t* out, int pitch);
void WriteYuy2(const YuvPlanes* planes, uint8_t* out, int pitch);
void WriteUyvy(const YuvPlanes* planes, uint8_t* out, int pitch);

}  // namespace LmLib
