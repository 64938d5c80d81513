#pragma once
// Decoding helpers for the reader tests: memory sources and pixel-by-pixel comparison.
#include <gtest/gtest.h>

#include <cstring>

#include "image/convert_pixels.h"
#include "image/image_load.h"
#include "tests/support/image_fixtures.h"

namespace readers {

using lmtest::Bytes;
using lmtest::Picture;

// Runs one reader (or DecodeImage when reader is null) over the bytes in memory.
inline int Decode(const Bytes& bytes, LmLib::BaseImage* image,
                  int (*reader)(LmLib::StreamSource*, LmLib::BaseImage*) = nullptr) {
  LmLib::LoaderSettings settings;
  LmLib::MakeLoaderSettings(&settings);
  LmLib::MemoryStream* stream = LmLib::OpenMemoryStream(bytes.data(), int(bytes.size()));
  if (!stream) return -2;
  LmLib::StreamSource source = {settings.memoryOps, reinterpret_cast<LmLib::StreamHandle>(stream)};
  memset(image, 0, sizeof(*image));
  int result = reader ? reader(&source, image) : LmLib::DecodeImage(&settings, &source, image);
  source.ops.close(source.handle);
  return result;
}

// Every pixel as read back through ReadImagePixel equals the picture (alpha compared when asked,
// colours within the tolerance).
inline ::testing::AssertionResult SamePixels(LmLib::BaseImage* image, const Picture& p,
                                             bool compareAlpha, int tolerance = 0,
                                             uint32_t colorMask = 0xFFFFFF) {
  if (image->width != p.width || image->height != p.height)
    return ::testing::AssertionFailure() << "size " << image->width << "x" << image->height;
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++) {
      int c[4];
      if (LmLib::ReadImagePixel(image, x, y, &c[0], &c[1], &c[2], &c[3]) != 0)
        return ::testing::AssertionFailure() << "read failed";
      uint32_t e = p.At(x, y);
      int expect[4] = {int((e >> 16) & 0xFF), int((e >> 8) & 0xFF), int(e & 0xFF), int(e >> 24)};
      uint32_t channelMask[3] = {(colorMask >> 16) & 0xFF, (colorMask >> 8) & 0xFF,
                                 colorMask & 0xFF};
      for (int k = 0; k < (compareAlpha ? 4 : 3); k++) {
        int m = k < 3 ? int(channelMask[k]) : 0xFF;
        int diff = (c[k] & m) - (expect[k] & m);
        if (diff > tolerance || diff < -tolerance)
          return ::testing::AssertionFailure() << "pixel " << x << "," << y << " channel " << k
                                               << " got " << c[k] << " want " << expect[k];
      }
    }
  return ::testing::AssertionSuccess();
}

}  // namespace readers
