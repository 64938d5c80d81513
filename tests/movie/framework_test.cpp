// The media-framework movie path under Wine: an uncompressed AVI made by the test's generator
// plays through the MovieRenderer; the frames reach the callback top-down, of the file's size
// and content, in order; the movie ends at its stop position, or wraps with the loop bit; a file
// that is no movie fails with its line and leaves no temporary copy behind.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "file/native_stream.h"
#include "file/stream.h"
#include "movie/movie.h"
#include "movie/movie_framework.h"
#include "tests/support/log_capture.h"

using namespace LmLib;

namespace {

std::string FrameworkFile(const char* name) { return std::string(LM_FRAMEWORK_FILES) + "/" + name; }

// What the frame callback saw: the frame numbers read from each picture, and faults.
struct Seen {
  std::vector<int> numbers;
  int wrongSize = 0;
  int wrongBackground = 0;
};

// The stream functions serve "stored:NAME" from the test's folder, as an archive serves a path
// the media framework cannot open itself.
constexpr char kStoredPrefix[] = "stored:";

StreamHandle OpenStored(const char* path, int useCache, int unused, int async) {
  std::string name = path;
  if (name.rfind(kStoredPrefix, 0) == 0) name = FrameworkFile(name.c_str() + strlen(kStoredPrefix));
  return NativeStreamFunctions.open(name.c_str(), useCache, unused, async);
}

bool Near(int a, int b) { return a - b <= 4 && b - a <= 4; }

// Reads the eight number blocks of the top row and checks the background of the frame.
void OnFrame(MovieRecord* movie, int user) {
  Seen* seen = reinterpret_cast<Seen*>(static_cast<intptr_t>(user));
  const BaseImage* image = movie->frameImage;
  if (!image || !image->pixels || image->width != 64 || image->height != 48) {
    seen->wrongSize++;
    return;
  }
  const int bytes = image->format.bytesPerPixel;
  auto pixel = [&](int x, int y) {
    return static_cast<const unsigned char*>(image->pixels) + y * image->pitch + x * bytes;
  };
  int number = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (pixel(bit * 8 + 4, 4)[1] > 128) number |= 1 << bit;
  }
  const unsigned char* back = pixel(40, 30);
  if (!Near(back[0], 20 * number) || !Near(back[1], 200 - 10 * number) || !Near(back[2], 100)) {
    seen->wrongBackground++;
  }
  seen->numbers.push_back(number);
}

class MovieFramework : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    lmtest::StartCapturedLog();
    StreamFunctions stored = NativeStreamFunctions;
    stored.open = OpenStored;
    SetStreamFunctions(&stored);
  }
  static void TearDownTestSuite() {
    SetStreamFunctions(&NativeStreamFunctions);
    lmtest::StopCapturedLog();
    CoUninitialize();
  }
  void SetUp() override { movie = {}; }
  void TearDown() override { CloseFrameworkMovie(&movie); }

  // Plays as PlayMovie does and updates as drawing does until the movie stops or time is up.
  void Play(int playType, Seen* seen, DWORD milliseconds) {
    movie.frameCallback = OnFrame;
    movie.callbackUser = static_cast<int>(reinterpret_cast<intptr_t>(seen));
    movie.playType = playType;
    ASSERT_EQ(RunFrameworkMovie(&movie), 0);
    movie.stopped = 0;
    movie.wasPlaying = 1;
    const DWORD start = GetTickCount();
    while (!movie.stopped && GetTickCount() - start < milliseconds) {
      ASSERT_EQ(UpdateFrameworkMovie(&movie), 0);
      Sleep(5);
    }
  }

  MovieRecord movie;
};

TEST_F(MovieFramework, PlaysToItsEnd) {
  ASSERT_EQ(OpenFrameworkMovie(&movie, FrameworkFile("framework.avi").c_str()), 0);
  EXPECT_EQ(movie.width, 64);
  EXPECT_EQ(movie.height, 48);
  EXPECT_EQ(movie.framework.duration, 12000000);  // 12 frames at 10 a second, 100-ns units
  EXPECT_EQ(movie.framework.stopPosition, movie.framework.duration);
  EXPECT_EQ(movie.framework.temporaryFile, 0);

  Seen seen;
  Play(1, &seen, 10000);
  EXPECT_EQ(movie.stopped, 1);
  EXPECT_EQ(movie.wasPlaying, 0);
  EXPECT_EQ(seen.wrongSize, 0);
  EXPECT_EQ(seen.wrongBackground, 0);
  ASSERT_FALSE(seen.numbers.empty());
  for (size_t i = 1; i < seen.numbers.size(); ++i) EXPECT_LE(seen.numbers[i - 1], seen.numbers[i]);
  // Shown at their times: most frames are seen on the way, and the last one at the end.
  EXPECT_GE(std::set<int>(seen.numbers.begin(), seen.numbers.end()).size(), 8u);
  EXPECT_EQ(seen.numbers.back(), 11);
  EXPECT_GE(FrameworkMoviePosition(&movie), movie.framework.stopPosition);
}

TEST_F(MovieFramework, LoopsWithTheLoopBitAndSeeks) {
  ASSERT_EQ(OpenFrameworkMovie(&movie, FrameworkFile("framework.avi").c_str()), 0);
  movie.stopped = 1;  // as after OpenMovie
  // A paused movie shows the frame it was moved to, and stays on it.
  ASSERT_EQ(SeekFrameworkMovie(&movie, 9000000), 0);  // frame 9
  Seen paused;
  movie.frameCallback = OnFrame;
  movie.callbackUser = static_cast<int>(reinterpret_cast<intptr_t>(&paused));
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 1500) {
    ASSERT_EQ(UpdateFrameworkMovie(&movie), 0);
    Sleep(5);
  }
  EXPECT_EQ(paused.numbers, std::vector<int>{9});
  Seen seen;
  Play(1 | 2, &seen, 2500);
  EXPECT_EQ(movie.stopped, 0);
  EXPECT_EQ(seen.wrongBackground, 0);
  ASSERT_FALSE(seen.numbers.empty());
  EXPECT_GE(seen.numbers.front(), 9);
  int wraps = 0;
  for (size_t i = 1; i < seen.numbers.size(); ++i) wraps += seen.numbers[i] < seen.numbers[i - 1];
  EXPECT_GE(wraps, 1);
  EXPECT_EQ(PauseFrameworkMovie(&movie), 0);
}

std::set<std::string> TemporaryFiles() {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  std::set<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((std::string(folder) + "tmp*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do names.insert(found.cFileName);
  while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

TEST_F(MovieFramework, PlaysAStoredFileThroughATemporaryCopy) {
  const auto before = TemporaryFiles();
  ASSERT_EQ(OpenFrameworkMovie(&movie, "stored:framework.avi"), 0);
  EXPECT_EQ(movie.framework.temporaryFile, 1);
  EXPECT_EQ(TemporaryFiles().size(), before.size() + 1);
  Seen seen;
  Play(1, &seen, 10000);
  EXPECT_EQ(movie.stopped, 1);
  ASSERT_FALSE(seen.numbers.empty());
  EXPECT_EQ(seen.numbers.back(), 11);
  CloseFrameworkMovie(&movie);
  EXPECT_EQ(TemporaryFiles(), before);  // deleted with the movie
}

TEST_F(MovieFramework, NoMovieFailsAndLeavesNoTemporaryFile) {
  const std::string path = FrameworkFile("not_a_movie.dat");
  const auto before = TemporaryFiles();
  EXPECT_EQ(OpenFrameworkMovie(&movie, path.c_str()), -1);
  EXPECT_EQ(TemporaryFiles(), before);
  EXPECT_EQ(movie.framework.graph, nullptr);
  EXPECT_EQ(movie.framework.fileName, nullptr);
  const std::string line = "ファイル:" + path + " が開けませんでした";
  EXPECT_NE(lmtest::ReadCapturedLog().find(line), std::string::npos);
}

}  // namespace
