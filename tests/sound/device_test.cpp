// Sound handles on the real DirectSound device under Wine (the null sink gives it a device):
// start-up and shut-down lines, overlapping buffers, a stream that stops after its silence,
// pause and resume, and a clean allocation dump.
#include <gtest/gtest.h>

#include <windows.h>

#include "LmLib.h"
#include "sound/sound.h"
#include "sound/sound_state.h"
#include "tests/support/log_capture.h"
#include "sound_test_support.h"

using namespace LmLib;
using namespace soundtest;

namespace {

// Pumps messages until the sound stops or the time runs out; the milliseconds it took.
int WaitUntilStopped(int handle, int limitMs) {
  const DWORD start = GetTickCount();
  while (CheckSoundPlaying(handle) == 1 && static_cast<int>(GetTickCount() - start) < limitMs) {
    PumpMessages();
    Sleep(5);
  }
  return static_cast<int>(GetTickCount() - start);
}

TEST(SoundDevice, PlaysOnTheDeviceAndShutsDownClean) {
  ChangeWindowMode(1);
  ASSERT_EQ(InitLibrary(), 0);
  ASSERT_EQ(SoundState.started, 1) << "no sound device: is the PulseAudio null sink running?";
  EXPECT_NE(SoundState.streamThread, nullptr);

  // Two buffers: two plays overlap, a third one while both play does nothing.
  const int h = LoadSoundFile(FilePath("tone440.wav").c_str(), 2);
  ASSERT_GE(h, 0);
  SoundRecord* s = SoundCheck(h);
  ASSERT_EQ(s->bufferCount, 2);
  ASSERT_EQ(PlaySoundHandle(h, 1, 0), 0);
  Sleep(100);
  ASSERT_EQ(PlaySoundHandle(h, 1, 0), 0);
  EXPECT_TRUE(BufferIsPlaying(&s->buffers[0]));
  EXPECT_TRUE(BufferIsPlaying(&s->buffers[1]));
  EXPECT_EQ(PlaySoundHandle(h, 1, 0), 0);
  EXPECT_EQ(CheckSoundPlaying(h), 1);
  Sleep(200);
  const int played = GetSoundPlayTime(h);
  EXPECT_GT(played, 100);
  EXPECT_LT(played, 1000);

  // Pause stops exactly what plays and resumes it, looping as before.
  const int quiet = LoadSoundFile(FilePath("short880.wav").c_str(), 1);
  const int looped = LoadSoundFile(FilePath("short880.wav").c_str(), 1);
  ASSERT_EQ(PlaySoundHandle(looped, 3, 1), 0);
  ASSERT_EQ(PauseAllSounds(1), 0);
  EXPECT_EQ(CheckSoundPlaying(h), 0);
  EXPECT_EQ(CheckSoundPlaying(looped), 0);
  ASSERT_EQ(PauseAllSounds(0), 0);
  EXPECT_EQ(CheckSoundPlaying(looped), 1);
  EXPECT_TRUE(BufferIsLooping(&SoundCheck(looped)->buffers[0]));
  EXPECT_EQ(CheckSoundPlaying(quiet), 0);
  EXPECT_EQ(StopSoundHandle(looped), 0);
  EXPECT_EQ(StopSoundHandle(h), 0);

  // A stream of one piece played once stops by itself after its silence.
  ASSERT_EQ(SetSoundLoadType(3), 0);
  const int stream = LoadSoundFile(FilePath("short880.wav").c_str(), 1);
  ASSERT_GE(stream, 0);
  EXPECT_EQ(SoundCheck(stream)->kind, kSoundStream);
  ASSERT_EQ(PlaySoundHandle(stream, 1, 1), 0);
  const int took = WaitUntilStopped(stream, 5000);
  EXPECT_GE(took, 280);
  EXPECT_LE(took, 2000);  // 0.3 s of sound, then the silence and a loaded machine's delays
  EXPECT_EQ(CheckSoundPlaying(stream), 0);

  // A soft sound player on the device: plays its 0.3 s queue and stops by itself.
  const int data = LoadSoftSound(FilePath("short880.wav").c_str());
  const int player = MakeSoftSoundPlayer(2, 16, 44100);
  ASSERT_GE(data, 0);
  ASSERT_GE(player, 0);
  ASSERT_EQ(AddSoftSoundToPlayer(player, data), 0);
  ASSERT_EQ(StartSoftSoundPlayer(player), 0);
  const DWORD playerStart = GetTickCount();
  while (CheckSoftSoundPlayerPlaying(player) == 1 && GetTickCount() - playerStart < 5000) {
    PumpMessages();
    Sleep(5);
  }
  const DWORD playerTook = GetTickCount() - playerStart;
  // The play position is where the device has read to, and the device reads ahead of what is
  // heard by up to its own buffer (80 ms under Wine, filled in 10 ms pieces): the end can show
  // that much before 0.3 s have passed.
  EXPECT_GE(playerTook, 300u - 90u);
  EXPECT_LE(playerTook, 2000u);
  EXPECT_EQ(CheckSoftSoundPlayerPlaying(player), 0);

  // A file nothing reads: -1 with its lines (as a stream, then whole).
  EXPECT_EQ(LoadSoundFile(FilePath("noise.bin").c_str(), 1), -1);
  ASSERT_EQ(SetSoundLoadType(0), 0);
  EXPECT_EQ(LoadSoundFile(FilePath("noise.bin").c_str(), 1), -1);
  EXPECT_EQ(CheckSoundPlaying(12345), -1);

  ASSERT_EQ(EndLibrary(), 0);
  const std::string log = lmtest::ReadCapturedLog();
  for (const char* line :
       {"DirectSound の初期化を行います", "DirectSound デバイスを列挙します",
        "DirectSound の初期化は正常に終了しました", "音声ファイルのＰＣＭへの変換に失敗しました",
        "右記のＷＡＶファイルのセットアップに失敗しました：",
        "DirectSound の終了処理は正常に終了しました", "Total size:0(0.000kb)  Alloc num:0"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
}

}  // namespace
