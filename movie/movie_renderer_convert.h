#pragma once
// The picture layouts the MovieRenderer filter accepts, the bytes a sample of each must hold,
// and the conversion of the YUV layouts to 32-bit B, G, R, 255 pixels (BT.601 studio range, the
// same tables as the Theora path). Portable: the renderer calls it for every YUV sample.
#include <cstddef>
#include <cstdint>

namespace LmLib {

enum MovieVideoKind {
  kVideoNone = 0,
  kVideoRgb24,  // B, G, R; rows padded to 4 bytes
  kVideoRgb32,  // B, G, R, X
  kVideoYv12,   // Y plane, then V and U planes at half size in both directions
  kVideoNv12,   // Y plane, then one plane of U, V pairs at half size in both directions
  kVideoYuy2,   // Y0 U Y1 V per pixel pair
  kVideoUyvy,   // U Y0 V Y1
  kVideoYvyu,   // Y0 V Y1 U
  kVideoNv11,   // Y plane, then U, V pairs at a quarter of the width and the full height
};

inline bool VideoKindIsYuv(int kind) { return kind >= kVideoYv12 && kind <= kVideoNv11; }
// Bytes between rows of the frame memory (RGB24: width x 3 rounded up to 4; otherwise width x 4).
int VideoRowBytes(int kind, int width);
// Bytes one sample of the kind must hold at least; 0 for an unknown kind.
size_t VideoSampleBytes(int kind, int width, int height);
// Converts one YUV sample of `bytes` bytes into `out` (width x height, `pitch` bytes per row).
// 0, or -1 when the kind is not YUV or the sample is too short.
int ConvertYuvSample(int kind, const uint8_t* sample, size_t bytes, int width, int height,
                     uint8_t* out, int pitch);

}  // namespace LmLib
