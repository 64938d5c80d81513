// Movie graphics on the real device under Wine: the picture drawn for a play time is that
// time's frame, through the device's YUV surface and through the frame image; deleting a
// playing movie graphic ends its decoding thread and leaves no block behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "LmLib.h"
#include "file/async_loader.h"
#include "file/main_thread_calls.h"
#include "graphics/device/device_ops.h"
#include "graphics/graphic_record.h"
#include "graphics/render_state.h"
#include "graphics/vertex_batch.h"
#include "movie/movie.h"
#include "movie/theora_decoder.h"
#include "movie_test_support.h"

using namespace LmLib;
using namespace movietest;

namespace {

int64_t FakeNow = 0;
int64_t FakeClock() { return FakeNow; }

// screen.ogv: 160 x 120, 10 frames/s, 90 frames.
constexpr int kWidth = 160, kHeight = 120;
int64_t TimeOfFrame(int frame) { return (int64_t)frame * 100000 + 1000; }

class MovieGraphic : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ChangeWindowMode(1);
    SetScreenMode(640, 480, 32, 60);
    ASSERT_EQ(InitLibrary(), 0);
    MovieClock = FakeClock;
  }
  static void TearDownTestSuite() { EndLibrary(); }

  // Draws the graphic into a drawable graphic and reads the pixels back (BGRX rows).
  static std::vector<unsigned char> DrawAndRead(int graphic) {
    const int target = MakeDrawableGraphic(256, 256, 0);
    EXPECT_GE(target, 0);
    SetDrawTarget(target);
    EXPECT_EQ(DrawGraphic(0, 0, graphic, 0), 0);
    FlushVertexBatch(0);
    EndSceneIfOpen();
    std::vector<unsigned char> pixels;
    DevSurface* system = nullptr;
    if (DevCreateOffscreenPlainSurface(256, 256, kFmtA8R8G8B8, kPoolSystemMem, &system) == kDevOk &&
        DevGetRenderTargetData(GraphicCheck(target)->textureSet->tiles[0].surface, system) ==
            kDevOk) {
      DevLockedRect locked;
      if (DevSurfaceLockRect(system, &locked, nullptr, kLockReadOnly) == kDevOk) {
        for (int y = 0; y < kHeight; y++) {
          const unsigned char* row = static_cast<unsigned char*>(locked.pBits) + y * locked.Pitch;
          pixels.insert(pixels.end(), row, row + kWidth * 4);
        }
        DevSurfaceUnlockRect(system);
      }
    }
    if (system) DevRelease(system);
    SetDrawTarget(kBackScreen);
    DeleteGraphic(target);
    return pixels;
  }

  static MovieRecord* MovieOf(int graphic) { return MovieCheck(GraphicCheck(graphic)->movie); }
};

void ExpectColorBars(const std::vector<unsigned char>& bgrx) {
  // Red, green, blue, yellow, cyan, magenta bars: sample each bar's middle, well below the top.
  static const int bars[6][3] = {{200, 40, 40},  {40, 200, 40},  {40, 40, 200},
                                 {200, 200, 40}, {40, 200, 200}, {200, 40, 200}};
  for (int bar = 0; bar < 6; bar++) {
    const unsigned char* p = &bgrx[(60 * kWidth + bar * kWidth / 6 + kWidth / 12) * 4];
    EXPECT_NEAR(p[2], bars[bar][0], 12) << "bar " << bar;
    EXPECT_NEAR(p[1], bars[bar][1], 12) << "bar " << bar;
    EXPECT_NEAR(p[0], bars[bar][2], 12) << "bar " << bar;
  }
}

TEST_F(MovieGraphic, ShowsTheFrameOfItsPlayTimeThroughBothPaths) {
  for (const bool surfacePath : {true, false}) {
    SCOPED_TRACE(surfacePath ? "YUV surface" : "frame image");
    const int graphic = LoadGraphic(MoviePath("screen.ogv").c_str());
    ASSERT_GE(graphic, 0);
    TheoraMovie* decoder = MovieOf(graphic)->decoder;
    if (surfacePath) {
      ASSERT_NE(decoder->surface, nullptr) << "the device made no YUV surface";
    } else {
      ReleaseTheoraSurface(decoder);  // as when the device offers no YUV surface
    }
    FakeNow = 1000000000;
    ASSERT_EQ(PlayMovieGraphic(graphic, 0), 0);
    for (int frame : {0, 23, 24, 61, 89}) {
      FakeNow = 1000000000 + TimeOfFrame(frame);
      const std::vector<unsigned char> pixels = DrawAndRead(graphic);
      ASSERT_EQ(pixels.size(), (size_t)kWidth * kHeight * 4);
      EXPECT_EQ(FrameNumberOf(pixels.data(), kWidth * 4, kWidth), frame);
      ExpectColorBars(pixels);
      EXPECT_EQ(MovieGraphicTime(graphic), frame * 100);
    }
    // The stretch copy worked: the surface was kept rather than given up for the image.
    EXPECT_EQ(decoder->surface != nullptr, surfacePath);
    EXPECT_EQ(IsMovieGraphicPlaying(graphic), 0);  // it reached its last frame
    EXPECT_EQ(DeleteGraphic(graphic), 0);
  }
}

TEST_F(MovieGraphic, AfterTheDeviceLetGoOfItsResourcesTheFrameComesBack) {
  const int graphic = LoadGraphic(MoviePath("screen.ogv").c_str());
  ASSERT_GE(graphic, 0);
  TheoraMovie* decoder = MovieOf(graphic)->decoder;
  ASSERT_NE(decoder->surface, nullptr);
  FakeNow = 3000000000;
  PlayMovieGraphic(graphic, 0);
  FakeNow += TimeOfFrame(30);
  EXPECT_EQ(FrameNumberOf(DrawAndRead(graphic).data(), kWidth * 4, kWidth), 30);
  // What a device rebuild does to the graphics: the movie lets go of its surface, the textures
  // are made again empty, and the same frame must be brought back at the next draw.
  ReleaseDeviceTextures();
  EXPECT_EQ(decoder->surface, nullptr);
  RecreateDeviceTextures();
  const std::vector<unsigned char> pixels = DrawAndRead(graphic);
  EXPECT_EQ(FrameNumberOf(pixels.data(), kWidth * 4, kWidth), 30);
  ExpectColorBars(pixels);
  EXPECT_NE(decoder->surface, nullptr);
  EXPECT_EQ(DeleteGraphic(graphic), 0);
}

TEST_F(MovieGraphic, LoadsOnTheLoadingThreads) {
  AsyncLoadSetting = 1;
  const int graphic = LoadGraphic(MoviePath("screen.ogv").c_str());
  AsyncLoadSetting = 0;
  ASSERT_GE(graphic, 0);
  // The worker hands the movie's device work to this thread, which runs it between frames.
  for (int i = 0; i < 5000 && PendingLoadCount() > 0; i++) {
    RunMainThreadCalls();
    Sleep(1);
  }
  WaitForPendingLoads();
  ASSERT_NE(GraphicCheck(graphic), nullptr);
  ASSERT_NE(GraphicCheck(graphic)->movie, -1);
  const std::vector<unsigned char> pixels = DrawAndRead(graphic);
  EXPECT_EQ(FrameNumberOf(pixels.data(), kWidth * 4, kWidth), 0);
  ExpectColorBars(pixels);
  EXPECT_EQ(DeleteGraphic(graphic), 0);
}

TEST_F(MovieGraphic, DeletingAPlayingMovieEndsItsThreadAndLeaksNothing) {
  const int before = AllocCount();
  const int graphic = LoadGraphic(MoviePath("screen.ogv").c_str());
  ASSERT_GE(graphic, 0);
  const int movie = GraphicCheck(graphic)->movie;
  FakeNow = 2000000000;
  PlayMovieGraphic(graphic, 1);
  FakeNow += TimeOfFrame(5);
  DrawAndRead(graphic);
  ASSERT_EQ(DeleteGraphic(graphic), 0);
  EXPECT_EQ(MovieCheck(movie), nullptr);
  EXPECT_EQ(AllocCount(), before);
}

TEST_F(MovieGraphic, AFileNoDecoderTakesIsNoGraphic) {
  const std::string notMovie = std::string(LM_SOURCE_ROOT) + "/tests/movie/CMakeLists.txt";
  EXPECT_EQ(LoadGraphic(notMovie.c_str()), -1);
  EXPECT_EQ(MovieTable.count, 0);
}

}  // namespace

// Without the device (software rendering) each draw brings the frame of the play time into the
// graphic's software image (drawing software images onto each other is not this library's).
TEST(MovieGraphicSoftware, TheFrameOfThePlayTimeReachesTheGraphicsImage) {
  ChangeWindowMode(1);
  SetScreenMode(640, 480, 32, 60);
  SetSoftwareRendering(1);
  ASSERT_EQ(InitLibrary(), 0);
  MovieClock = FakeClock;
  const int graphic = LoadGraphic(MoviePath("screen.ogv").c_str());
  ASSERT_GE(graphic, 0);
  const MEMIMG& image = GraphicCheck(graphic)->softView;
  ASSERT_EQ(image.base->type, 1) << "a 32-bit software image";
  FakeNow = 1000000000;
  ASSERT_EQ(PlayMovieGraphic(graphic, 0), 0);
  for (int frame : {0, 37, 89}) {
    FakeNow = 1000000000 + TimeOfFrame(frame);
    ASSERT_EQ(DrawGraphic(0, 0, graphic, 0), 0);
    std::vector<unsigned char> pixels;
    for (int y = 0; y < kHeight; y++) {
      const unsigned char* row = image.pixels + y * image.base->pitch;
      pixels.insert(pixels.end(), row, row + kWidth * 4);
    }
    EXPECT_EQ(FrameNumberOf(pixels.data(), kWidth * 4, kWidth), frame);
    ExpectColorBars(pixels);
  }
  EXPECT_EQ(DeleteGraphic(graphic), 0);
  EndLibrary();
  SetSoftwareRendering(0);
}
