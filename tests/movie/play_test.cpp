// Movie handles: opening by file name, playing by the movie clock (a clock of the test's own
// here), loop and end, the pauses of deactivation, the frame callback and deletion.
#include <gtest/gtest.h>

#include "LmLib.h"
#include "core/memory.h"
#include "file/stream.h"
#include "movie/movie.h"
#include "movie/theora_decoder.h"
#include "movie_test_support.h"
#include "sound/sound.h"
#include "sound/sound_settings.h"
#include "tests/support/log_capture.h"

using namespace LmLib;
using namespace movietest;

namespace {

int64_t FakeNow = 0;
int64_t FakeClock() { return FakeNow; }

// short_gop.ogv: 40 frames at 30 frames/s.
constexpr int kFrames = 40;
int64_t TimeOfFrame(int frame) { return (int64_t)frame * 1000000 / 30 + 1000; }

struct Shown {
  int calls = 0;
  int frame = -1;
  int number = -1;
};

// The callback's user int picks the record (an int cannot carry a pointer on a 64-bit host).
Shown ShownRecords[4];

void RecordFrame(MovieRecord* movie, int user) {
  Shown* shown = &ShownRecords[user];
  shown->calls++;
  shown->frame = movie->decoder->outputFrame.load();
  if (TheoraOutputFrame(movie->decoder, 1, 0, 0))
    shown->number = FrameNumberOf(static_cast<unsigned char*>(movie->frameImage->pixels),
                                  movie->frameImage->pitch, 64);
}

class MoviePlay : public ::testing::Test {
 protected:
  void SetUp() override {
    lmtest::StartCapturedLog();
    SetStreamFunctions(nullptr);
    SoftwareBuffers = 1;
    soundStarted = StartSound() == 0;
    ASSERT_EQ(MovieTableStart(), 0);
    MovieClock = FakeClock;
    FakeNow = 5000000;
    baseline = AllocCount();
  }
  void TearDown() override {
    MovieTableEnd();
    EndSound();
    SoftwareBuffers = 0;
    lmtest::StopCapturedLog();
  }
  int Open(const char* name) {
    int width = 0, height = 0;
    const int handle = OpenMovie(0, MoviePath(name).c_str(), &width, &height, 0);
    const bool small = std::string(name) == "tiny_pages.ogv";
    if (handle >= 0) {
      EXPECT_EQ(width, small ? 16 : 64);
      EXPECT_EQ(height, small ? 16 : 48);
    }
    return handle;
  }
  bool soundStarted = false;
  int32_t baseline = 0;
};

TEST_F(MoviePlay, ShowsTheFrameOfItsTimeLoopingOrStoppingOnTheLast) {
  struct Case {
    int playType;
    int at;  // frame time after the start
    int frame;
    int stopped;
  } cases[] = {
      {1, 0, 0, 0},   {1, 7, 7, 0},  {1, 39, 39, 1}, {1, 45, 39, 1},
      {3, 39, 39, 0}, {3, 41, 1, 0}, {3, 85, 5, 0},  {2, 12, 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.playType << " at " << c.at);
    const int handle = Open("short_gop.ogv");
    ASSERT_GE(handle, 0);
    Shown& shown = ShownRecords[0];
    shown = Shown();
    SetMovieFrameCallback(handle, RecordFrame, 0);
    const int64_t start = FakeNow;
    ASSERT_EQ(PlayMovie(handle, c.playType, 0), 0);
    // Frames move only when the movie is updated; every few frames as a game draws.
    for (int t = 0; t <= c.at; t += 3) {
      FakeNow = start + TimeOfFrame(t);
      UpdateMovieFrame(handle);
    }
    FakeNow = start + TimeOfFrame(c.at);
    UpdateMovieFrame(handle);
    EXPECT_EQ(shown.frame, c.frame);
    EXPECT_EQ(shown.number, c.frame);
    EXPECT_EQ(MovieCheck(handle)->stopped, c.stopped);
    EXPECT_EQ(MovieCheck(handle)->wasPlaying, 1 - c.stopped);
    DeleteMovie(handle);
  }
}

TEST_F(MoviePlay, DeactivationPausesAndResumesExactlyThePlayingMovies) {
  const int playing = Open("short_gop.ogv");
  const int paused = Open("short_gop.ogv");
  const int neverPlayed = Open("short_gop.ogv");
  ASSERT_GE(neverPlayed, 0);
  PlayMovie(playing, 1, 0);
  PlayMovie(paused, 1, 0);
  FakeNow += TimeOfFrame(10);
  UpdateMovieFrame(playing);
  PauseMovie(paused, 0);  // the application's own pause

  ASSERT_EQ(PauseAllMovies(), 0);
  for (int h : {playing, paused, neverPlayed}) EXPECT_EQ(MovieCheck(h)->stopped, 1);
  FakeNow += TimeOfFrame(20);  // time passes while the window is inactive
  ASSERT_EQ(ResumeAllMovies(), 0);
  EXPECT_EQ(MovieCheck(playing)->stopped, 0);
  EXPECT_EQ(MovieCheck(paused)->stopped, 1);
  EXPECT_EQ(MovieCheck(neverPlayed)->stopped, 1);
  // The resumed movie goes on from the frame it was paused on, not from the time that passed.
  FakeNow += TimeOfFrame(2);
  UpdateMovieFrame(playing);
  EXPECT_EQ(MovieCheck(playing)->decoder->outputFrame.load(), 12);
}

TEST_F(MoviePlay, ASoundTrackIsTheClockUntilItStops) {
  if (!soundStarted) GTEST_SKIP() << "no sound system";
  const int withSound = Open("with_sound.ogv");
  const int silent = Open("short_gop.ogv");
  ASSERT_GE(withSound, 0);
  EXPECT_GE(MovieCheck(withSound)->sound, 0);
  EXPECT_EQ(MovieCheck(silent)->sound, -1);
  // With a sound track the sound's play time is the clock: the movie clock does not move it.
  PlayMovie(withSound, 1, 0);
  FakeNow += TimeOfFrame(30);
  UpdateMovieFrame(withSound);
  EXPECT_EQ(MovieCheck(withSound)->decoder->outputFrame.load(), 0);
  // Once the track has stopped by itself the movie clock carries on from the track's time (not
  // from the start of play, which would jump) and ends the movie on its last frame (60 frames).
  StopSoundHandle(MovieCheck(withSound)->sound);
  FakeNow += TimeOfFrame(40);
  UpdateMovieFrame(withSound);
  EXPECT_EQ(MovieCheck(withSound)->decoder->outputFrame.load(), 40);
  EXPECT_EQ(MovieCheck(withSound)->stopped, 0);
  FakeNow += TimeOfFrame(20);
  UpdateMovieFrame(withSound);
  EXPECT_EQ(MovieCheck(withSound)->decoder->outputFrame.load(), 59);
  EXPECT_EQ(MovieCheck(withSound)->stopped, 1);
  // A clock that goes back (a track restarted behind the pictures) never steps a movie that
  // does not loop back.
  PlayMovie(silent, 1, 0);
  FakeNow += TimeOfFrame(20);
  UpdateMovieFrame(silent);
  FakeNow -= TimeOfFrame(10);
  UpdateMovieFrame(silent);
  EXPECT_EQ(MovieCheck(silent)->decoder->outputFrame.load(), 20);
}

TEST_F(MoviePlay, SeekingTakesTheSoundTrackAlong) {
  if (!soundStarted) GTEST_SKIP() << "no sound system";
  const int handle = Open("with_sound.ogv");  // 60 frames at 30 frames/s, a 2 s track
  ASSERT_GE(handle, 0);
  MovieRecord* movie = MovieCheck(handle);
  EXPECT_NEAR(movie->soundLength, 2000, 5);
  PlayMovie(handle, 1, 0);
  ASSERT_EQ(SeekMovie(handle, 1000), 0);
  EXPECT_EQ(movie->decoder->outputFrame.load(), 30);
  EXPECT_EQ(GetSoundPlayTime(movie->sound), 1000);
  EXPECT_EQ(CheckSoundPlaying(movie->sound), 1);
  UpdateMovieFrame(handle);
  EXPECT_EQ(movie->decoder->outputFrame.load(), 30);
  // Sought while paused, the track starts from there with the pictures.
  PauseMovie(handle, 0);
  ASSERT_EQ(SeekMovie(handle, 0), 0);
  PlayMovie(handle, 1, 0);
  EXPECT_EQ(GetSoundPlayTime(movie->sound), 0);
  EXPECT_EQ(CheckSoundPlaying(movie->sound), 1);
  // Past the end of a shorter track the track stays silent and the movie clock carries the
  // pictures on.
  movie->soundLength = 1000;
  ASSERT_EQ(SeekMovie(handle, 1500), 0);
  EXPECT_EQ(CheckSoundPlaying(movie->sound), 0);
  FakeNow += TimeOfFrame(5);
  UpdateMovieFrame(handle);
  EXPECT_EQ(movie->decoder->outputFrame.load(), 50);
  PauseMovie(handle, 0);
  PlayMovie(handle, 1, 0);
  EXPECT_EQ(CheckSoundPlaying(movie->sound), 0);
  EXPECT_EQ(SeekMovie(handle, -1), -1);
  DeleteMovie(handle);
}

TEST_F(MoviePlay, DeletingAPlayingMovieLeavesNothingBehind) {
  for (const char* name : {"short_gop.ogv", "with_sound.ogv", "tiny_pages.ogv"}) {
    const int handle = Open(name);
    ASSERT_GE(handle, 0) << name;
    PlayMovie(handle, 3, 0);
    FakeNow += TimeOfFrame(5);
    UpdateMovieFrame(handle);
    TheoraOutputFrame(MovieCheck(handle)->decoder, 1, 0, 0);
    ASSERT_EQ(DeleteMovie(handle), 0);
    EXPECT_EQ(MovieCheck(handle), nullptr);
    EXPECT_EQ(AllocCount(), baseline) << name;
  }
}

TEST_F(MoviePlay, AFileNoDecoderTakesFailsWithItsLine) {
  const std::string notMovie = std::string(LM_SOURCE_ROOT) + "/tests/movie/CMakeLists.txt";
  int width = -5, height = -5;
  EXPECT_EQ(OpenMovie(0, notMovie.c_str(), &width, &height, 0), -1);
  EXPECT_EQ(OpenMovie(0, "no such file.ogv", &width, &height, 0), -1);
  EXPECT_EQ(MovieTable.count, 0);
  EXPECT_EQ(AllocCount(), baseline);
  EXPECT_NE(
      lmtest::ReadCapturedLog().find("ムービーファイルオープン処理時にエラーが発生しました\r\n"),
      std::string::npos);
  for (int h : {-1, 0, 0x18000000}) EXPECT_EQ(PlayMovie(h, 1, 0), -1);
}

}  // namespace
