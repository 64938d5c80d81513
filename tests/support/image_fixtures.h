#pragma once
// Builders for small image files of every kind the readers take, written byte by byte (BMP, TGA,
// DDS, BGRA) or through libpng and libjpeg (PNG, JPEG). Used by the tests, the benchmarks and
// the fuzz seed generator; WriteFile (files.h) puts them on disk.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace lmtest {

// Pixels as 0xAARRGGBB, rows top to bottom.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
  uint32_t At(int x, int y) const { return argb[size_t(y) * width + x]; }
};

// A small picture with distinct colours and alphas everywhere.
Picture TestPicture(int width, int height, bool withAlpha);

void Put16(Bytes& b, uint32_t v);
void Put32(Bytes& b, uint32_t v);

// BMP: stored rows (top row first, unpadded) are padded and ordered as topDown says.
// bits 1/4/8 take `indexes` and `palette` (0x00RRGGBB); 16 takes X1R5G5B5 (or masks when given);
// 24/32 take the picture's pixels.
Bytes BuildBmp(int bits, bool topDown, const Picture& picture, const std::vector<uint8_t>& indexes,
               const std::vector<uint32_t>& palette, const std::vector<uint32_t>& masks = {});
// RLE8 (compression 1) or RLE4 (2) with the encoded stream given.
Bytes BuildBmpRle(int compression, int width, int height, const Bytes& encoded,
                  const std::vector<uint32_t>& palette);

// PNG through libpng; rows are given as the PNG stores them (before any transform).
Bytes BuildPng(int width, int height, int colorType, int bitDepth, bool interlace,
               const Bytes& rawRows, const std::vector<uint32_t>& palette = {},
               const Bytes& transparency = {});
Bytes BuildRgbaPng(const Picture& picture, bool interlace = false);

// JPEG through libjpeg at quality 95; components 1 (grey: the red channel) or 3.
Bytes BuildJpeg(const Picture& picture, int components);
// A JPEG of any colour space libjpeg writes: fillRow fills row y (width × components bytes).
// colorSpace is a J_COLOR_SPACE value.
Bytes EncodeJpegRows(int width, int height, int components, int colorSpace, int quality,
                     const std::function<void(int y, uint8_t* row)>& fillRow);

// TGA: type 1/2/9/10, depth 16/24/32 (colour-mapped: entry size), descriptor as stored.
Bytes BuildTga(int type, int depth, int descriptor, const Picture& picture, int idLength = 0,
               bool footer = false);

// DDS: uncompressed by masks or by format number, or DXT blocks given as they are stored.
Bytes BuildDdsMasks(int width, int height, int bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a,
                    const Bytes& data, int mipCount = 0, bool mipCaps = false);
Bytes BuildDdsFourCc(int width, int height, uint32_t fourCc, const Bytes& data, int mipCount = 0,
                     bool mipCaps = false, uint32_t pixelFlags = 4);

Bytes BuildBgra(const Picture& picture, bool sixteenBits);

}  // namespace lmtest
