// The MovieRenderer's conversion of YUV samples to 32-bit pixels: every layout it accepts, built
// here from one picture, converts to the BT.601 formula within 1 per channel; short samples are
// refused.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "movie/movie_renderer_convert.h"

using namespace LmLib;

namespace {

// Both dimensions divide evenly by every chroma block size used below: 2 or 4 across and 1 or 2
// down.
constexpr int kWidth = 8, kHeight = 4;

// Luma runs from 16 to 220. The chroma formulas keep U in 40..205 and V in 25..190 for every block
// count used, so no value overflows a byte.
int LumaAt(int x, int y) { return 16 + x * 27 + y * 5; }
// Chroma by block; the block sizes depend on the layout.
int UAt(int bx, int by) { return 40 + bx * 40 + by * 15; }
int VAt(int bx, int by) { return 230 - bx * 40 - by * 15; }

// Truncates toward zero inside 0..255, as the expected values need.
int Clamp(double v) { return v <= 0 ? 0 : v >= 255 ? 255 : static_cast<int>(v); }

struct Layout {
  int kind;
  int xShift, yShift;  // chroma subsampling
};

// Builds one picture in each layout. YV12 is the Y plane, then the V plane, then the U plane. NV12
// and NV11 are the Y plane followed by interleaved U,V pairs. Packed layouts store two pixels in
// four bytes with one chroma pair per two columns on every row.
std::vector<uint8_t> MakeSample(const Layout& l) {
  std::vector<uint8_t> s;
  const int cw = kWidth >> l.xShift, ch = kHeight >> l.yShift;
  auto putY = [&] {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) s.push_back(static_cast<uint8_t>(LumaAt(x, y)));
  };
  switch (l.kind) {
    case kVideoYv12:
      putY();
      for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) s.push_back(static_cast<uint8_t>(VAt(x, y)));
      for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) s.push_back(static_cast<uint8_t>(UAt(x, y)));
      break;
    case kVideoNv12:
    case kVideoNv11:
      putY();
      for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
          s.push_back(static_cast<uint8_t>(UAt(x, y)));
          s.push_back(static_cast<uint8_t>(VAt(x, y)));
        }
      break;
    default:  // packed 4:2:2
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; x += 2) {
          const uint8_t y0 = LumaAt(x, y), y1 = LumaAt(x + 1, y);
          const uint8_t u = UAt(x / 2, y), v = VAt(x / 2, y);
          const uint8_t yuy2[] = {y0, u, y1, v}, uyvy[] = {u, y0, v, y1}, yvyu[] = {y0, v, y1, u};
          // Any packed kind other than YUY2 and UYVY takes the YVYU order.
          const uint8_t* p = l.kind == kVideoYuy2 ? yuy2 : l.kind == kVideoUyvy ? uyvy : yvyu;
          s.insert(s.end(), p, p + 4);
        }
  }
  return s;
}

TEST(MovieRendererConvert, EveryYuvLayoutMatchesTheFormula) {
  const Layout layouts[] = {{kVideoYv12, 1, 1}, {kVideoNv12, 1, 1}, {kVideoNv11, 2, 0},
                            {kVideoYuy2, 1, 0}, {kVideoUyvy, 1, 0}, {kVideoYvyu, 1, 0}};
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.kind);
    const auto sample = MakeSample(l);
    ASSERT_EQ(sample.size(), VideoSampleBytes(l.kind, kWidth, kHeight));
    // Four extra bytes preset to 0xEE reveal any write past the picture.
    std::vector<uint8_t> out(kWidth * 4 * kHeight + 4, 0xEE);
    ASSERT_EQ(ConvertYuvSample(l.kind, sample.data(), sample.size(), kWidth, kHeight, out.data(),
                               kWidth * 4),
              0);
    EXPECT_EQ(out.back(), 0xEE);  // nothing written past the picture
    int worst = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const double yy = 1.164 * (LumaAt(x, y) - 16);
        const int u = UAt(x >> l.xShift, y >> l.yShift) - 128;
        const int v = VAt(x >> l.xShift, y >> l.yShift) - 128;
        // The expected pixel is in blue, green, red order with alpha 255, each compared within 1.
        const int want[] = {Clamp(yy + 2.018 * u), Clamp(yy - 0.391 * u - 0.813 * v),
                            Clamp(yy + 1.596 * v), 255};
        const uint8_t* got = &out[(y * kWidth + x) * 4];
        for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(got[c] - want[c]));
      }
    EXPECT_LE(worst, 1);
    // A sample one byte short is refused with -1.
    EXPECT_EQ(ConvertYuvSample(l.kind, sample.data(), sample.size() - 1, kWidth, kHeight,
                               out.data(), kWidth * 4),
              -1);
  }
}

TEST(MovieRendererConvert, RowAndSampleSizes) {
  // RGB24 at width 5 is 15 bytes rounded up to 16, so three rows make 48. YV12 at 5x3 is 15 luma
  // bytes plus two 3x2 chroma planes, as odd sizes round up.
  EXPECT_EQ(VideoRowBytes(kVideoRgb24, 5), 16);  // 15 rounded up to 4
  EXPECT_EQ(VideoRowBytes(kVideoRgb32, 5), 20);
  EXPECT_EQ(VideoSampleBytes(kVideoRgb24, 5, 3), 48u);
  EXPECT_EQ(VideoSampleBytes(kVideoYv12, 5, 3), 15u + 2 * 3 * 2);
  EXPECT_EQ(VideoSampleBytes(kVideoNone, 5, 3), 0u);
  uint8_t pixel[4];
  // RGB32 is refused because ConvertYuvSample only takes YUV layouts.
  EXPECT_EQ(ConvertYuvSample(kVideoRgb32, pixel, 4, 1, 1, pixel, 4), -1);  // not a YUV layout
}

}  // namespace
