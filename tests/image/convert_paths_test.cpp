// Every vector path of ConvertPixels against the plain loop: a table of format pairs, each with
// widths that leave every possible row end, offsets into the buffers and padded pitches.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/color_format.h"
#include "image/convert_paths.h"
#include "image/convert_pixels.h"
#include "image/format_codes.h"

using namespace LmLib;

namespace {

// Describes one format pair: dst and src go to ColorFormatForDeviceFormat, key turns the colour
// key on, and alphaImage passes in the separate alpha buffer.
struct PairCase {
  const char* name;
  int dst, src;  // D3DFORMAT codes
  int key;       // colour key on
  bool alphaImage;
};

const PairCase kPairs[] = {
    {"A8R8G8B8 to X8R8G8B8", kFmtX8R8G8B8, kFmtA8R8G8B8, 0, false},
    {"X8R8G8B8 to A8R8G8B8", kFmtA8R8G8B8, kFmtX8R8G8B8, 0, false},
    {"X8R8G8B8 to A8R8G8B8 keyed", kFmtA8R8G8B8, kFmtX8R8G8B8, 1, false},
    {"X8R8G8B8 to A8R8G8B8 with alpha image", kFmtA8R8G8B8, kFmtX8R8G8B8, 0, true},
    {"R8G8B8 to X8R8G8B8", kFmtX8R8G8B8, kFmtR8G8B8, 0, false},
    {"R8G8B8 to A8R8G8B8", kFmtA8R8G8B8, kFmtR8G8B8, 0, false},
    {"R8G8B8 to A8R8G8B8 keyed", kFmtA8R8G8B8, kFmtR8G8B8, 1, false},
    {"R8G8B8 to A8R8G8B8 with alpha image", kFmtA8R8G8B8, kFmtR8G8B8, 0, true},
    {"A8R8G8B8 to R5G6B5", kFmtR5G6B5, kFmtA8R8G8B8, 0, false},
    {"A8R8G8B8 to A4R4G4B4", kFmtA4R4G4B4, kFmtA8R8G8B8, 0, false},
    {"X8R8G8B8 to A4R4G4B4", kFmtA4R4G4B4, kFmtX8R8G8B8, 0, false},
    {"A8R8G8B8 to A1R5G5B5", kFmtA1R5G5B5, kFmtA8R8G8B8, 0, false},
    {"A8R8G8B8 to X1R5G5B5", kFmtX1R5G5B5, kFmtA8R8G8B8, 0, false},
    {"X8R8G8B8 to A1R5G5B5", kFmtA1R5G5B5, kFmtX8R8G8B8, 0, false},
    {"A8R8G8B8 to X4R4G4B4", 30, kFmtA8R8G8B8, 0, false},
    {"A8R8G8B8 to A8R3G3B2", 29, kFmtA8R8G8B8, 0, false},
    {"R5G6B5 to X8R8G8B8", kFmtX8R8G8B8, kFmtR5G6B5, 0, false},
    {"R5G6B5 to A8R8G8B8", kFmtA8R8G8B8, kFmtR5G6B5, 0, false},
    {"R5G6B5 to A8R8G8B8 keyed", kFmtA8R8G8B8, kFmtR5G6B5, 1, false},
};

// The widths fall below, at and just past 8, 16 and 32, so the vector loops end on every kind of
// remainder.
const int kWidths[] = {1, 2, 3, 5, 6, 7, 8, 9, 13, 16, 17, 31, 33};

// Converts a 3-row rectangle, offset by one pixel, into a padded destination on the given path.
std::vector<uint8_t> Convert(const PairCase& c, int width, int path,
                             const std::vector<uint8_t>& src, const std::vector<uint8_t>& alpha) {
  const ColorFormat* df = ColorFormatForDeviceFormat(c.dst);
  const ColorFormat* sf = ColorFormatForDeviceFormat(c.src);
  const ColorFormat* af = ColorFormatForDeviceFormat(kFmtX8R8G8B8);
  // Both pitches are wider than the row, by 3 and 5 pixels, so a path must find each row's end
  // from the pitch and not from the width.
  const int rows = 3, srcPitch = (width + 3) * sf->bytesPerPixel,
            dstPitch = (width + 5) * df->bytesPerPixel;
  // The whole buffer is returned, padding and an extra row filled with 0xA5 included, so a write
  // outside the rectangle on one path shows up as a difference from the plain loop.
  std::vector<uint8_t> dst(size_t(dstPitch) * (rows + 1), 0xA5);
  // The rectangle starts at x 1, so the source is read from one pixel in.
  ImageRect rect = {1, 0, 1 + width, rows};
  LimitConvertPath(path);
  ConvertPixels(dst.data(), dstPitch, df, src.data(), srcPitch, sf,
                c.alphaImage ? alpha.data() : nullptr, (width + 3) * 4, af, 2, 1, &rect, c.key,
                0x00FF00FF, 0, 0, 0);
  // Limiting to kConvertSsse3 gives back the highest available path, as the last test checks, so
  // later conversions are not held to the path tested here.
  LimitConvertPath(kConvertSsse3);
  return dst;
}

TEST(ConvertPaths, EveryVectorPathMatchesThePlainLoop) {
  ASSERT_GE(ConvertPathAvailable(), kConvertPlain);
  for (const PairCase& c : kPairs) {
    for (int width : kWidths) {
      const ColorFormat* sf = ColorFormatForDeviceFormat(c.src);
      ASSERT_NE(sf, nullptr) << c.name;
      std::vector<uint8_t> src(size_t(width + 3) * sf->bytesPerPixel * 3),
          alpha(size_t(width + 3) * 4 * 3);
      // A fixed seed per width makes every run convert the same bytes.
      uint32_t seed = uint32_t(width * 7919 + 17);
      for (uint8_t& b : src) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
      for (uint8_t& b : alpha) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
      // Some pixels hit the key exactly, in each source layout.
      if (sf->bytesPerPixel >= 3) {
        for (size_t at = sf->bytesPerPixel; at + 3 <= src.size();
             at += size_t(sf->bytesPerPixel) * 3) {
          src[at] = 0xFF;
          src[at + 1] = 0x00;
          src[at + 2] = 0xFF;
        }
      } else {
        // In 2-byte layouts the bytes 1F F8 make 0xF81F, which in R5G6B5 is red 31, green 0 and
        // blue 31, the key's colours at five and six bits.
        for (size_t at = 2; at + 2 <= src.size(); at += 6) src[at] = 0x1F, src[at + 1] = 0xF8;
      }
      std::vector<uint8_t> plain = Convert(c, width, kConvertPlain, src, alpha);
      // When no vector path is available this loop does not run, and only the plain conversion is
      // made.
      for (int path = kConvertSse2; path <= ConvertPathAvailable(); path++)
        EXPECT_EQ(plain, Convert(c, width, path, src, alpha))
            << c.name << ", width " << width << ", path " << path;
    }
  }
}

TEST(ConvertPaths, LimitHoldsThePathBelowTheAvailableOne) {
  // The limit returns the path now in use.
  EXPECT_EQ(LimitConvertPath(kConvertPlain), kConvertPlain);
  EXPECT_EQ(ConvertPathInUse(), kConvertPlain);
  EXPECT_EQ(LimitConvertPath(kConvertSsse3), ConvertPathAvailable());
#if defined(__x86_64__)
  EXPECT_GE(ConvertPathAvailable(), kConvertSse2);  // every 64-bit x86 processor has SSE2
#endif
}

}  // namespace
