// The public movie operations on the real device under Wine: the frame callback of a movie
// graphic through the Theora decoder (frames of the play time, each once) and through the media
// framework (24-bit frames handed over as 32-bit ones), the movie volume, and bad input.
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "LmLib.h"
#include "base/lifecycle.h"
#include "graphics/graphic_record.h"
#include "movie/movie.h"
#include "sound/sound_state.h"
#include "movie_test_support.h"

using namespace LmLib;
using namespace movietest;

namespace {

int64_t FakeNow = 0;
int64_t FakeClock() { return FakeNow; }
int64_t TimeOfFrame(int frame) { return (int64_t)frame * 100000 + 1000; }  // 10 frames/s

struct Frame {
  int graphic, width, height, pitch, number;
  unsigned char blue, green, red;  // a pixel below the number blocks
};

struct Seen {
  std::vector<Frame> frames;
};

void OnFrame(int graphic, int width, int height, const void* pixels, int pitch, void* user) {
  const auto* bgrx = static_cast<const unsigned char*>(pixels);
  const unsigned char* below = bgrx + (size_t)(height * 3 / 4) * pitch + (width * 5 / 8) * 4;
  static_cast<Seen*>(user)->frames.push_back({graphic, width, height, pitch,
                                              FrameNumberOf(bgrx, pitch, width), below[0], below[1],
                                              below[2]});
}

std::string FrameworkFile(const char* name) { return std::string(LM_FRAMEWORK_FILES) + "/" + name; }

class PublicMovie : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QuitRequested = 0;
    DrawingStopped = 0;
    ChangeWindowMode(1);
    SetScreenMode(640, 480, 32, 60);
    ASSERT_EQ(InitLibrary(), 0);
  }
  static void TearDownTestSuite() { EndLibrary(); }
  static MovieRecord* MovieOf(int graphic) { return MovieCheck(GraphicCheck(graphic)->movie); }
};

TEST_F(PublicMovie, TheoraFramesReachTheCallbackOnceEach) {
  int64_t (*libraryClock)() = MovieClock;
  MovieClock = FakeClock;
  const int graphic = LoadGraphic(MoviePath("screen.ogv").c_str());
  ASSERT_GE(graphic, 0);
  Seen seen;
  ASSERT_EQ(SetMovieGraphicFrameCallback(graphic, OnFrame, &seen), 0);
  FakeNow = 1000000000;
  ASSERT_EQ(PlayMovieGraphic(graphic, 0), 0);
  // Drawn or only updated, each frame of the play time comes once, the first one included.
  for (int frame : {0, 0, 23, 23, 61}) {
    FakeNow = 1000000000 + TimeOfFrame(frame);
    if (frame == 23)
      ASSERT_EQ(DrawGraphic(0, 0, graphic, 0), 0);
    else
      ASSERT_EQ(UpdateMovieGraphic(graphic), 0);
  }
  ASSERT_EQ(seen.frames.size(), 3u);
  // The frame as the graphic holds it: the encoded frame, 160 x 120 rounded up to whole blocks.
  int width = 0, height = 0;
  ASSERT_EQ(GetGraphicSize(graphic, &width, &height), 0);
  EXPECT_EQ(width, 160);
  EXPECT_EQ(height, 128);
  const int expected[] = {0, 23, 61};
  for (size_t i = 0; i < seen.frames.size(); ++i) {
    const Frame& f = seen.frames[i];
    EXPECT_EQ(f.number, expected[i]);
    EXPECT_EQ(f.graphic, graphic);
    EXPECT_EQ(f.width, width);
    EXPECT_EQ(f.height, height);
    EXPECT_GE(f.pitch, width * 4);
  }
  // The frame image beside the YUV surface the graphic is drawn from.
  EXPECT_NE(MovieOf(graphic)->decoder->surface, nullptr);
  // Removed, it is called no more.
  ASSERT_EQ(SetMovieGraphicFrameCallback(graphic, nullptr, nullptr), 0);
  FakeNow = 1000000000 + TimeOfFrame(70);
  ASSERT_EQ(UpdateMovieGraphic(graphic), 0);
  EXPECT_EQ(seen.frames.size(), 3u);
  EXPECT_EQ(DeleteGraphic(graphic), 0);
  MovieClock = libraryClock;
}

TEST_F(PublicMovie, MediaFrameworkFramesArriveAs32Bits) {
  const int graphic = LoadGraphic(FrameworkFile("framework.avi").c_str());
  ASSERT_GE(graphic, 0);
  ASSERT_EQ(MovieOf(graphic)->theora, 0);
  Seen seen;
  ASSERT_EQ(SetMovieGraphicFrameCallback(graphic, OnFrame, &seen), 0);
  ASSERT_EQ(PlayMovieGraphic(graphic, 0), 0);
  const DWORD start = GetTickCount();
  while (IsMovieGraphicPlaying(graphic) == 1 && GetTickCount() - start < 10000) {
    PumpMessages();
    UpdateMovieGraphic(graphic);
    Sleep(5);
  }
  EXPECT_EQ(IsMovieGraphicPlaying(graphic), 0);
  ASSERT_FALSE(seen.frames.empty());
  int last = -1;
  for (const Frame& f : seen.frames) {
    // 64 x 48, frame n on blue 20n, green 200 - 10n, red 100; never a frame twice.
    EXPECT_EQ(f.width, 64);
    EXPECT_EQ(f.height, 48);
    EXPECT_GT(f.number, last);
    EXPECT_NEAR(f.blue, 20 * f.number, 8) << f.number;
    EXPECT_NEAR(f.green, 200 - 10 * f.number, 8) << f.number;
    EXPECT_NEAR(f.red, 100, 8) << f.number;
    last = f.number;
  }
  EXPECT_EQ(last, 11);
  // Its sound is the system's sound renderer's (a file without sound has nothing to turn).
  EXPECT_EQ(SetMovieVolume(graphic, -2000), 0);
  EXPECT_EQ(DeleteGraphic(graphic), 0);
}

TEST_F(PublicMovie, VolumeGoesToTheSoundTrack) {
  const int graphic = LoadGraphic(MoviePath("screen_sound.ogv").c_str());
  ASSERT_GE(graphic, 0);
  const int track = MovieOf(graphic)->sound;
  ASSERT_NE(track, -1);
  ASSERT_EQ(SetMovieVolume(graphic, -2500), 0);
  EXPECT_EQ(SoundCheck(track)->volume, -2500);
  ASSERT_EQ(SetMovieVolume(graphic, 300), 0);  // louder than full is full
  EXPECT_EQ(SoundCheck(track)->volume, 0);
  EXPECT_EQ(DeleteGraphic(graphic), 0);
  // A movie without a sound track takes the call and stays silent.
  const int silent = LoadGraphic(MoviePath("screen.ogv").c_str());
  ASSERT_GE(silent, 0);
  EXPECT_EQ(SetMovieVolume(silent, -1000), 0);
  EXPECT_EQ(DeleteGraphic(silent), 0);
}

TEST_F(PublicMovie, BadInputIsRefused) {
  const int picture = MakeDrawableGraphic(32, 32, 0);
  ASSERT_GE(picture, 0);
  const int deleted = LoadGraphic(MoviePath("screen.ogv").c_str());
  ASSERT_GE(deleted, 0);
  ASSERT_EQ(DeleteGraphic(deleted), 0);
  Seen seen;
  for (int graphic : {-1, 0, INT_MAX, INT_MIN, picture, deleted}) {
    EXPECT_EQ(SetMovieVolume(graphic, -100), -1) << graphic;
    EXPECT_EQ(SetMovieGraphicFrameCallback(graphic, OnFrame, &seen), -1) << graphic;
    EXPECT_EQ(UpdateMovieGraphic(graphic), -1) << graphic;
  }
  EXPECT_TRUE(seen.frames.empty());
  DeleteGraphic(picture);
}

}  // namespace
