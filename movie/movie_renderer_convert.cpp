// YUV samples of the media framework to 32-bit pixels.
#include "movie/movie_renderer_convert.h"

#include "movie/yuv_convert.h"

namespace LmLib {

namespace {

// Writes one B, G, R, 255 pixel: each channel sums the luma and chroma table entries, drops 14
// fixed-point fraction bits and clamps the result to a byte.
inline void PutPixel(uint8_t* d, int y, int u, int v) {
  const YuvTablesRecord& t = YuvTables;
  const int l = t.luma[y];
  d[0] = ClampYuv((l + t.blueU[u]) >> 14);
  d[1] = ClampYuv((l + t.greenU[u] + t.greenV[v]) >> 14);
  d[2] = ClampYuv((l + t.redV[v]) >> 14);
  d[3] = 255;
}

// Each pixel pair takes 4 bytes, and an odd width still takes a whole last pair, so width 5 gives
// 3 pairs, or 12 bytes.
int PackedRowBytes(int width) { return (width + 1) / 2 * 4; }

// Packed 4:2:2: the offsets of Y0, U, Y1 and V inside each 4-byte pixel pair.
void ConvertPacked(const uint8_t* sample, int width, int height, int y0, int u, int y1, int v,
                   uint8_t* out, int pitch) {
  const int stride = PackedRowBytes(width);
  for (int row = 0; row < height; ++row) {
    const uint8_t* s = sample + static_cast<size_t>(row) * stride;
    uint8_t* d = out + static_cast<size_t>(row) * pitch;
    for (int x = 0; x < width; ++x) {
      const uint8_t* pair = s + (x >> 1) * 4;
      // Pixels x and x+1 of a pair share its U and V; an even x takes the Y0 byte and an odd x
      // takes the Y1 byte.
      PutPixel(d + x * 4, pair[(x & 1) ? y1 : y0], pair[u], pair[v]);
    }
  }
}

// Y plane followed by one plane of interleaved U, V pairs; `xShift`/`yShift` give the chroma
// subsampling (NV12: 1/1, NV11: 2/0).
void ConvertSemiPlanar(const uint8_t* sample, int width, int height, int xShift, int yShift,
                       uint8_t* out, int pitch) {
  // Rounds up so a partial last block still has chroma: width 5 gives 3 pairs for NV12 (shift 1)
  // and (5+3)>>2 = 2 pairs for NV11 (shift 2).
  const int chromaWidth = (width + (1 << xShift) - 1) >> xShift;
  const uint8_t* chroma = sample + static_cast<size_t>(width) * height;
  for (int row = 0; row < height; ++row) {
    const uint8_t* ys = sample + static_cast<size_t>(row) * width;
    // With yShift 1, luma rows 2k and 2k+1 both read chroma row k; each chroma row holds
    // chromaWidth pairs of 2 bytes.
    const uint8_t* cs = chroma + static_cast<size_t>(row >> yShift) * chromaWidth * 2;
    uint8_t* d = out + static_cast<size_t>(row) * pitch;
    for (int x = 0; x < width; ++x) {
      const uint8_t* pair = cs + (x >> xShift) * 2;
      PutPixel(d + x * 4, ys[x], pair[0], pair[1]);
    }
  }
}

}  // namespace

int VideoRowBytes(int kind, int width) {
  // For RGB24, width 5 gives 15 bytes, rounded up to 16.
  return kind == kVideoRgb24 ? (width * 3 + 3) & ~3 : width * 4;
}

size_t VideoSampleBytes(int kind, int width, int height) {
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  const size_t halfW = (w + 1) / 2, halfH = (h + 1) / 2;
  switch (kind) {
    case kVideoRgb24:
    case kVideoRgb32: return static_cast<size_t>(VideoRowBytes(kind, width)) * h;
    // For YV12, a 5x3 picture gives 15 luma bytes plus two 3x2 chroma planes, 27 bytes in all.
    case kVideoYv12: return w * h + 2 * halfW * halfH;
    case kVideoNv12: return w * h + halfW * 2 * halfH;
    case kVideoYuy2:
    case kVideoUyvy:
    case kVideoYvyu: return static_cast<size_t>(PackedRowBytes(width)) * h;
    // NV11 keeps one chroma row per luma row, with (w+3)/4 pairs; this matches chromaWidth in
    // ConvertSemiPlanar for xShift 2.
    case kVideoNv11: return w * h + (w + 3) / 4 * 2 * h;
    default: return 0;
  }
}

int ConvertYuvSample(int kind, const uint8_t* sample, size_t bytes, int width, int height,
                     uint8_t* out, int pitch) {
  if (!VideoKindIsYuv(kind) || !sample || width <= 0 || height <= 0) return -1;
  // Every conversion below reads at most VideoSampleBytes bytes, so this check keeps reads inside
  // the sample.
  if (bytes < VideoSampleBytes(kind, width, height)) return -1;
  // The lookup tables are built on the first call that needs them.
  if (!YuvTables.built) BuildYuvTables();
  switch (kind) {
    case kVideoYv12: {
      YuvPlanes planes;
      planes.width = width;
      planes.height = height;
      planes.yStride = width;
      planes.chromaWidth = planes.chromaStride = (width + 1) / 2;
      planes.chromaHeight = (height + 1) / 2;
      const size_t chromaBytes = static_cast<size_t>(planes.chromaStride) * planes.chromaHeight;
      planes.y = sample;
      // YV12 stores the V plane before the U plane, so V starts right after the luma plane.
      planes.v = sample + static_cast<size_t>(width) * height;
      planes.u = planes.v + chromaBytes;
      YuvToBgrxTables(&planes, out, pitch);
      return 0;
    }
    case kVideoNv12: ConvertSemiPlanar(sample, width, height, 1, 1, out, pitch); return 0;
    case kVideoNv11: ConvertSemiPlanar(sample, width, height, 2, 0, out, pitch); return 0;
    // The four numbers are the byte offsets of Y0, U, Y1 and V inside each pixel pair.
    case kVideoYuy2: ConvertPacked(sample, width, height, 0, 1, 2, 3, out, pitch); return 0;
    case kVideoUyvy: ConvertPacked(sample, width, height, 1, 0, 3, 2, out, pitch); return 0;
    case kVideoYvyu: ConvertPacked(sample, width, height, 0, 3, 2, 1, out, pitch); return 0;
    default: return -1;
  }
}

}  // namespace LmLib
