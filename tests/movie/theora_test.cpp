// The Theora decoder against libtheora's own decoding of the same files: every frame, in order
// and after seeks into the middle of a group of pictures; the colour tables against the
// formula; files that are damaged or not Theora at all.
#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cstdlib>
#include <cstring>

#include "LmLib.h"
#include "movie/yuv_convert.h"
#include "movie_test_support.h"

using namespace LmLib;
using namespace movietest;

namespace {

std::vector<unsigned char> ShownPicture(TheoraMovie* m) {
  const BaseImage& image = m->frameImage;
  const unsigned char* p = static_cast<const unsigned char*>(image.pixels);
  return std::vector<unsigned char>(p, p + (size_t)image.pitch * image.height);
}

// Seeks to each frame in `order` and compares the picture with the reference decoding.
void ExpectFramesMatch(const char* name, const std::vector<int>& order) {
  SCOPED_TRACE(name);
  const std::vector<unsigned char> file = ReadBytes(MoviePath(name));
  const std::vector<Picture> reference = ReferenceDecode(file);
  OpenedMovie opened(file);
  TheoraMovie* m = opened.movie;
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->frameCount, (int64_t)reference.size());
  for (int frame : order) {
    SCOPED_TRACE(frame);
    TheoraSeek(m, frame);
    ASSERT_EQ(TheoraOutputFrame(m, 1, 0, 0), 1);
    ASSERT_EQ(ShownPicture(m), ToBgrx(reference[frame]));
    EXPECT_EQ(FrameNumberOf(static_cast<unsigned char*>(m->frameImage.pixels), m->frameImage.pitch,
                            (int)m->info.pic_width),
              frame & ((1 << (m->info.pic_width / 8)) - 1));
  }
}

std::vector<int> Sequence(int from, int to) {
  std::vector<int> frames;
  for (int f = from; f < to; f++) frames.push_back(f);
  return frames;
}

TEST(TheoraDecoder, EveryFrameInOrderEqualsLibtheora) {
  // 4:2:0 with short and long groups of pictures, 4:4:4 and 4:2:2 pictures of odd size, a
  // file whose sound pages sit between the picture pages, and one made by GStreamer's encoder
  // and muxer.
  ExpectFramesMatch("short_gop.ogv", Sequence(0, 40));
  ExpectFramesMatch("long_gop.ogv", Sequence(0, 90));
  ExpectFramesMatch("odd_444.ogv", Sequence(0, 12));
  ExpectFramesMatch("odd_422.ogv", Sequence(0, 12));
  ExpectFramesMatch("with_sound.ogv", Sequence(0, 60));
  ExpectFramesMatch("gst_screen_sound.ogv", Sequence(0, 90));
}

TEST(TheoraDecoder, SeeksIntoTheMiddleOfAGroupEqualDecodingFromTheStart) {
  ExpectFramesMatch("long_gop.ogv", {50, 3, 89, 63, 64, 65, 0, 70, 10});
  ExpectFramesMatch("short_gop.ogv", {37, 2, 21, 22, 5, 39, 0});
  ExpectFramesMatch("tiny_pages.ogv", {2999, 1234, 1, 2500, 2501, 0});
  ExpectFramesMatch("gst_screen_sound.ogv", {70, 3, 89, 63, 64, 65, 0, 40});
}

TEST(TheoraDecoder, AdvancingWalksTheStockAndWrapsAtTheEnd) {
  const std::vector<unsigned char> file = ReadBytes(MoviePath("short_gop.ogv"));
  const std::vector<Picture> reference = ReferenceDecode(file);
  OpenedMovie opened(file, 4);
  TheoraMovie* m = opened.movie;
  ASSERT_NE(m, nullptr);
  TheoraSeek(m, 30);
  // Steps of one, of more than the stock holds, and over the end back to the start.
  for (int step : {1, 1, 5, 1, 2, 3, 1, 1}) {
    const int expected = (m->outputFrame.load() + step) % 40;
    TheoraAdvance(m, step);
    ASSERT_EQ(m->outputFrame.load(), expected);
    ASSERT_EQ(TheoraOutputFrame(m, 1, 0, 0), 1);
    ASSERT_EQ(ShownPicture(m), ToBgrx(reference[expected])) << expected;
  }
}

TEST(YuvTables, MatchThePerPixelFormulaWithinOne) {
  BuildYuvTables();
  // A 2 x 2 picture per (U, V) pair, the four luma samples spread over the range.
  unsigned char table[16], formula[16];
  int worst = 0;
  for (int u = 0; u < 256; u++)
    for (int v = 0; v < 256; v++)
      for (int y0 = 0; y0 < 256; y0 += 4) {
        const unsigned char ys[4] = {(unsigned char)y0, (unsigned char)(y0 + 1),
                                     (unsigned char)(y0 + 2), (unsigned char)(y0 + 3)};
        const unsigned char us = (unsigned char)u, vs = (unsigned char)v;
        YuvPlanes p = {ys, &us, &vs, 2, 2, 2, 1, 1, 1};
        YuvToBgrxTables(&p, table, 8);
        YuvToBgrxPerPixel(&p, formula, 8);
        for (int i = 0; i < 16; i++) worst = std::max(worst, std::abs(table[i] - formula[i]));
      }
  EXPECT_LE(worst, 1);
}

TEST(YuvSurfaceLayouts, CarryEachChromaSampleToItsTwoByTwoBlock) {
  // A 4 x 2 picture: luma 10..17, U 100/101, V 200/201.
  const unsigned char y[8] = {10, 11, 12, 13, 14, 15, 16, 17}, u[2] = {100, 101}, v[2] = {200, 201};
  YuvPlanes p = {y, u, v, 4, 2, 4, 2, 1, 2};
  unsigned char yuy2[16], uyvy[16], yv12[8 * 2 + 4 * 2];
  WriteYuy2(&p, yuy2, 8);
  WriteUyvy(&p, uyvy, 8);
  WriteYv12(&p, yv12, 8);
  const unsigned char wantYuy2[16] = {10, 100, 11, 200, 12, 101, 13, 201,
                                      14, 100, 15, 200, 16, 101, 17, 201};
  const unsigned char wantUyvy[16] = {100, 10, 200, 11, 101, 12, 201, 13,
                                      100, 14, 200, 15, 101, 16, 201, 17};
  EXPECT_EQ(0, memcmp(yuy2, wantYuy2, 16));
  EXPECT_EQ(0, memcmp(uyvy, wantUyvy, 16));
  EXPECT_EQ(0, memcmp(yv12, y, 4));
  EXPECT_EQ(0, memcmp(yv12 + 8, y + 4, 4));
  // V rows then U rows at half the pitch.
  EXPECT_EQ(yv12[16], 200);
  EXPECT_EQ(yv12[17], 201);
  EXPECT_EQ(yv12[20], 100);
  EXPECT_EQ(yv12[21], 101);
}

// An Ogg stream whose first packet is not a Theora header.
std::vector<unsigned char> OggWithPacket(const char* packetBytes, int size) {
  ogg_stream_state os;
  ogg_stream_init(&os, 7);
  ogg_packet packet = {};
  packet.packet = (unsigned char*)packetBytes;
  packet.bytes = size;
  packet.b_o_s = 1;
  ogg_stream_packetin(&os, &packet);
  std::vector<unsigned char> out;
  ogg_page page;
  while (ogg_stream_flush(&os, &page)) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  }
  ogg_stream_clear(&os);
  return out;
}

TEST(TheoraDecoder, RefusesFilesThatAreNotTheora) {
  const int before = AllocCount();
  const std::vector<unsigned char> good = ReadBytes(MoviePath("short_gop.ogv"));
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"not Ogg", {'R', 'I', 'F', 'F', 0, 0, 0, 0}},
      {"Ogg with a foreign header", OggWithPacket("\x01vorbis garbage", 15)},
      {"Ogg with a damaged Theora header", OggWithPacket("\x80theora\xff\xff\xff", 10)},
      {"headers only", std::vector<unsigned char>(good.begin(), good.begin() + 100)},
  };
  for (Case& c : cases) {
    OpenedMovie opened(c.bytes);
    EXPECT_EQ(opened.movie, nullptr) << c.what;
  }
  EXPECT_EQ(AllocCount(), before);
}

TEST(TheoraDecoder, ATruncatedFilePlaysWhatItHas) {
  // Cut in the middle of a page: the frames before it play, the damaged page is left out.
  std::vector<unsigned char> file = ReadBytes(MoviePath("tiny_pages.ogv"));
  const std::vector<Picture> reference = ReferenceDecode(file);
  file.resize(file.size() * 6 / 10 + 17);
  OpenedMovie opened(file);
  TheoraMovie* m = opened.movie;
  ASSERT_NE(m, nullptr);
  ASSERT_GT(m->frameCount, 1000);
  ASSERT_LT(m->frameCount, 3000);
  for (int frame : {0, (int)m->frameCount - 1, 5}) {
    TheoraSeek(m, frame);
    ASSERT_EQ(TheoraOutputFrame(m, 1, 0, 0), 1);
    EXPECT_EQ(ShownPicture(m), ToBgrx(reference[frame])) << frame;
  }
  // Frames past the cut do not exist: a seek there shows the last one.
  TheoraSeek(m, 100000);
  EXPECT_EQ(m->outputFrame.load(), m->frameCount - 1);
}

TEST(TheoraDecoder, DamagedBytesInsideTheFileNeverHang) {
  std::vector<unsigned char> file = ReadBytes(MoviePath("short_gop.ogv"));
  srand(7);
  for (int round = 0; round < 20; round++) {
    std::vector<unsigned char> damaged = file;
    for (int i = 0; i < 30; i++)
      damaged[200 + rand() % (damaged.size() - 200)] = (unsigned char)rand();
    OpenedMovie opened(damaged);
    if (!opened.movie) continue;
    for (int frame : {0, 17, (int)opened.movie->frameCount - 1}) {
      TheoraSeek(opened.movie, frame);
      TheoraOutputFrame(opened.movie, 1, 0, 0);
    }
  }
}

}  // namespace
