// SetAsyncLoad on the real device under Wine: LoadGraphic, LoadSoundFile and CreateFontToHandle
// hand out their handle at once and load on the loading threads; a handle still loading draws,
// plays and writes nothing; once PendingLoadCount is 0 the picture drawn is read back exactly and
// the sound plays; handles deleted while they load leave no allocation behind.
//
// A load is held at its file open by a gate in front of the installed stream functions, so a
// handle is "still loading" for as long as the test wants, whatever the machine's speed.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "LmLib.h"
#include "file/stream.h"
#include "graphics/draw_target.h"
#include "sound/sound_state.h"
#include "tests/support/files.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/screen_readback.h"

using namespace LmLib;

namespace {

constexpr int kX = 20, kY = 30, kW = 64, kH = 48;
constexpr int kFill = 0x2040C0;

std::atomic<int> gateOpen{1};
std::atomic<int> gateReached{0};
StreamFunctions ungated;

// Files whose name holds "gated" wait here, on the loading thread that opens them.
StreamHandle GatedOpen(const char* path, int useCache, int unused, int async) {
  if (strstr(path, "gated") != nullptr) {
    gateReached = 1;
    while (!gateOpen) Sleep(1);
  }
  return ungated.open(path, useCache, unused, async);
}

void CloseGate() {
  gateOpen = 0;
  gateReached = 0;
  ungated = InstalledStreamFunctions;
  StreamFunctions gated = ungated;
  gated.open = GatedOpen;
  SetStreamFunctions(&gated);
}

void OpenGate() {
  gateOpen = 1;
  SetStreamFunctions(nullptr);
}

// Opens the gate from another thread after a while: the main thread is then waiting inside the
// library (a delete of a handle whose load runs) and serves the load's main-thread calls.
std::thread OpenGateLater() {
  return std::thread([] {
    Sleep(150);
    gateOpen = 1;
  });
}

void WaitForGate() {
  for (int i = 0; i < 5000 && !gateReached; ++i) Sleep(1);
  ASSERT_TRUE(gateReached) << "the load never reached its file";
}

lmtest::Picture Picture() { return lmtest::TestPicture(kW, kH, false); }

// The back screen at (kX, kY) as 0xRRGGBB.
std::vector<uint32_t> ReadBack() { return lmtest::ReadBackScreen(kX, kY, kW, kH); }

int PixelsOff(const std::vector<uint32_t>& got, const lmtest::Picture* picture) {
  int off = 0;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      const uint32_t want = picture ? picture->At(x, y) & 0xFFFFFF : kFill;
      off += got[y * kW + x] != want;
    }
  return off;
}

void ClearBack() {
  SetDrawingArea(0, 0, 640, 480);
  DrawFilledBox(0, 0, 640, 480, kFill);
}

// One second of a 440 Hz tone, 16-bit mono at 44100 Hz.
lmtest::Bytes ToneWav() {
  const uint32_t rate = 44100, samples = rate;
  lmtest::Bytes b;
  auto id = [&](const char* s) { b.insert(b.end(), s, s + 4); };
  id("RIFF");
  lmtest::Put32(b, 36 + samples * 2);
  id("WAVE");
  id("fmt ");
  lmtest::Put32(b, 16);
  lmtest::Put16(b, 1);
  lmtest::Put16(b, 1);
  lmtest::Put32(b, rate);
  lmtest::Put32(b, rate * 2);
  lmtest::Put16(b, 2);
  lmtest::Put16(b, 16);
  id("data");
  lmtest::Put32(b, samples * 2);
  for (uint32_t i = 0; i < samples; ++i)
    lmtest::Put16(b, static_cast<uint16_t>(static_cast<int16_t>(
                         12000 * std::sin(2 * 3.14159265358979 * 440 * i / rate))));
  return b;
}

void Pump(int frames) {
  for (int i = 0; i < frames; ++i) {
    PumpMessages();
    Sleep(5);
  }
}

class AsyncLoadWine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const lmtest::Bytes png = lmtest::BuildRgbaPng(Picture());
    ASSERT_TRUE(lmtest::WriteFile("pic.png", png));
    ASSERT_TRUE(lmtest::WriteFile("gated_pic.png", png));
    ASSERT_TRUE(lmtest::WriteFile("gated_tone.wav", ToneWav()));
    ChangeWindowMode(1);
    // Xvfb has no window manager and now and then leaves the window inactive, where pumping
    // messages and playing sounds would wait for it; this test is about loading, not activation.
    SetRunWhenInactive(1);
    SetScreenMode(640, 480, 32, 60);
    ASSERT_EQ(InitLibrary(), 0);
    ASSERT_EQ(SetDrawTarget(kBackScreen), 0);
  }
  static void TearDownTestSuite() {
    // A game may quit while its loads are still queued or running: EndLibrary must end them
    // without a crash or a leak.
    SetAsyncLoad(1);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(LoadGraphic("pic.png"), 0);
      EXPECT_GE(LoadSoundFile("gated_tone.wav"), 0);
      EXPECT_GE(CreateFontToHandle(nullptr, 20 + i, 6), 0);
    }
    EXPECT_GT(PendingLoadCount(), 0);
    SetAsyncLoad(0);
    // A file left open is closed by EndLibrary as well.
    const int file = FileOpen("pic.png");
    EXPECT_GE(file, 0);
    EXPECT_EQ(EndLibrary(), 0);
    EXPECT_EQ(FileTell(file), -1);
    const std::string log = lmtest::ReadCapturedLog();
    EXPECT_NE(log.find("Alloc num:0"), std::string::npos) << "allocations left at the end";
  }
  void TearDown() override {
    gateOpen = 1;
    SetAsyncLoad(0);
    WaitForPendingLoads();
  }
};

TEST_F(AsyncLoadWine, GraphicDrawsNothingUntilLoadedThenItsPicture) {
  ASSERT_EQ(SetAsyncLoad(1), 0);
  const int h = LoadGraphic("pic.png");
  ASSERT_GE(h, 0);
  // Creating the textures needs the main thread, so the load cannot be over before the next
  // pump: the handle is there but not ready.
  EXPECT_GT(PendingLoadCount(), 0);
  int w = 0, hh = 0;
  EXPECT_EQ(GetGraphicSize(h, &w, &hh), -1);
  ClearBack();
  EXPECT_EQ(DrawGraphic(kX, kY, h, 0), -1);
  EXPECT_EQ(PixelsOff(ReadBack(), nullptr), 0) << "a loading graphic drew something";

  WaitForPendingLoads();
  EXPECT_EQ(PendingLoadCount(), 0);
  ASSERT_EQ(GetGraphicSize(h, &w, &hh), 0);
  EXPECT_EQ(w, kW);
  EXPECT_EQ(hh, kH);
  ClearBack();
  ASSERT_EQ(DrawGraphic(kX, kY, h, 0), 0);
  const lmtest::Picture picture = Picture();
  EXPECT_EQ(PixelsOff(ReadBack(), &picture), 0);
  EXPECT_EQ(DeleteGraphic(h), 0);
}

TEST_F(AsyncLoadWine, GraphicsDeletedWhileLoadingLeaveNothing) {
  ASSERT_EQ(SetAsyncLoad(1), 0);
  // One whole round first, so that whatever the device keeps after a first upload is kept.
  int warm = LoadGraphic("pic.png");
  WaitForPendingLoads();
  DrawGraphic(kX, kY, warm, 0);
  ReadBack();
  DeleteGraphic(warm);
  Pump(3);
  const int32_t before = AllocCount();

  CloseGate();
  const int running = LoadGraphic("gated_pic.png");  // held at its file open
  ASSERT_GE(running, 0);
  WaitForGate();
  const int queued = LoadGraphic("pic.png");  // behind it, or running beside it
  const int failing = LoadGraphic("missing.png");
  ASSERT_GE(queued, 0);
  ASSERT_GE(failing, 0);
  EXPECT_EQ(DeleteGraphic(queued), 0);
  std::thread opener = OpenGateLater();
  EXPECT_EQ(DeleteGraphic(running), 0);  // waits for the running load, then deletes
  opener.join();
  OpenGate();
  WaitForPendingLoads();
  Pump(3);
  EXPECT_EQ(PendingLoadCount(), 0);
  EXPECT_EQ(DrawGraphic(kX, kY, running, 0), -1);
  EXPECT_EQ(DeleteGraphic(running), -1);
  EXPECT_EQ(DeleteGraphic(failing), -1);  // its failed load took it already
  EXPECT_EQ(AllocCount(), before);
}

TEST_F(AsyncLoadWine, SoundPlaysOnlyOnceLoaded) {
  ASSERT_EQ(SoundState.started, 1) << "no sound device: is the PulseAudio null sink running?";
  ASSERT_EQ(SetAsyncLoad(1), 0);
  CloseGate();
  const int h = LoadSoundFile("gated_tone.wav");
  ASSERT_GE(h, 0);
  WaitForGate();
  EXPECT_GT(PendingLoadCount(), 0);
  EXPECT_EQ(PlaySoundHandle(h, 1), -1);  // 1: in the background
  EXPECT_EQ(GetSoundPlayTime(h), -1);
  OpenGate();
  WaitForPendingLoads();
  EXPECT_EQ(PendingLoadCount(), 0);
  ASSERT_EQ(PlaySoundHandle(h, 1), 0);
  EXPECT_EQ(CheckSoundPlaying(h), 1);
  // It plays: its position moves on. How soon the device starts depends on the machine's load,
  // so the wait is generous; a sound that never started stays at 0.
  int played = 0;
  for (int i = 0; i < 1000 && played <= 100 && CheckSoundPlaying(h) == 1; ++i) {
    Pump(1);
    played = GetSoundPlayTime(h);
  }
  EXPECT_GT(played, 100);
  EXPECT_LT(played, 1000);
  EXPECT_EQ(DeleteSound(h), 0);

  // A sound deleted while its load runs: the delete waits for it, nothing is left.
  const int32_t before = AllocCount();
  CloseGate();
  const int doomed = LoadSoundFile("gated_tone.wav");
  ASSERT_GE(doomed, 0);
  WaitForGate();
  std::thread opener = OpenGateLater();
  EXPECT_EQ(DeleteSound(doomed), 0);
  opener.join();
  OpenGate();
  WaitForPendingLoads();
  EXPECT_EQ(PlaySoundHandle(doomed, 1), -1);
  EXPECT_EQ(AllocCount(), before);
}

TEST_F(AsyncLoadWine, FontsFollowTheSwitchButTheDefaultFontDoesNot) {
  ASSERT_EQ(SetAsyncLoad(1), 0);
  const int f = CreateFontToHandle(nullptr, 24, 6);
  ASSERT_GE(f, 0);
  // Its glyph texture is made on the main thread: not before the next pump.
  EXPECT_EQ(FontHandleValid(f), 0);
  EXPECT_GT(PendingLoadCount(), 0);
  ClearBack();
  EXPECT_EQ(DrawTextWithFont(kX, kY, "A", 0xFFFFFF, f), -1);
  EXPECT_EQ(PixelsOff(ReadBack(), nullptr), 0);
  WaitForPendingLoads();
  EXPECT_EQ(FontHandleValid(f), 1);
  EXPECT_EQ(DrawTextWithFont(kX, kY, "A", 0xFFFFFF, f), 0);
  EXPECT_GT(PixelsOff(ReadBack(), nullptr), 0);
  EXPECT_EQ(DeleteFont(f), 0);
  // The library's own font is used the moment it is made.
  ASSERT_EQ(ChangeDefaultFont(nullptr, 20, 6), 0);
  EXPECT_EQ(FontHandleValid(DefaultFontHandle()), 1);
}

}  // namespace
