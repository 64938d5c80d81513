// The public sound operations on the real DirectSound device under Wine (the null sink gives
// it a device): a duplicated handle plays apart from its original and outlives it, a stream
// made of pieces plays each its number of times, music volume needs a MIDI output, and a table
// of bad input.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <climits>
#include <fstream>
#include <string>
#include <vector>

#include "LmLib.h"
#include "base/lifecycle.h"
#include "sound/sound.h"
#include "sound/sound_state.h"
#include "tests/support/log_capture.h"
#include "sound_test_support.h"

using namespace LmLib;
using namespace soundtest;

namespace {

class PublicSound : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QuitRequested = 0;
    DrawingStopped = 0;
    ChangeWindowMode(1);
    ASSERT_EQ(InitLibrary(), 0);
  }
  static void TearDownTestSuite() { EndLibrary(); }
  void SetUp() override {
    ASSERT_EQ(SoundState.started, 1) << "no sound device: is the PulseAudio null sink running?";
  }

  // Pumps messages until the sound stops or the time runs out; the milliseconds it took.
  static int WaitUntilStopped(int handle, int limitMs) {
    const DWORD start = GetTickCount();
    while (CheckSoundPlaying(handle) == 1 && static_cast<int>(GetTickCount() - start) < limitMs) {
      PumpMessages();
      Sleep(5);
    }
    return static_cast<int>(GetTickCount() - start);
  }
  static bool LogHas(const char* line) {
    return lmtest::ReadCapturedLog().find(line) != std::string::npos;
  }
};

TEST_F(PublicSound, DuplicatePlaysApartAndOutlivesTheOriginal) {
  const int original = LoadSoundFile(FilePath("tone440_long.wav").c_str(), 1);
  ASSERT_GE(original, 0);
  const int copy = DuplicateSoundHandle(original, 2);
  ASSERT_GE(copy, 0);
  ASSERT_NE(copy, original);
  const SoundRecord* o = SoundCheck(original);
  const SoundRecord* c = SoundCheck(copy);
  EXPECT_EQ(c->bufferCount, 2);
  EXPECT_EQ(c->data, o->data);  // shared, not copied
  EXPECT_EQ(*c->dataRefs, 2);
  EXPECT_EQ(GetSoundLength(copy), GetSoundLength(original));

  ASSERT_EQ(PlaySoundHandle(original, PlayBackground), 0);
  ASSERT_EQ(PlaySoundHandle(copy, PlayBackground), 0);
  EXPECT_EQ(CheckSoundPlaying(original), 1);
  EXPECT_EQ(CheckSoundPlaying(copy), 1);
  // Stopping or turning down one leaves the other as it is.
  ASSERT_EQ(SetSoundVolume(copy, -3000), 0);
  EXPECT_EQ(SoundCheck(original)->volume, 0);
  ASSERT_EQ(StopSoundHandle(original), 0);
  EXPECT_EQ(CheckSoundPlaying(original), 0);
  EXPECT_EQ(CheckSoundPlaying(copy), 1);
  // Its position moves on (however late a loaded machine lets the device start).
  const DWORD start = GetTickCount();
  while (GetSoundPlayTime(copy) <= 200 && GetTickCount() - start < 5000) Sleep(10);
  EXPECT_GT(GetSoundPlayTime(copy), 200);
  // The original goes; the copy plays on and plays again from the data it shares.
  ASSERT_EQ(DeleteSound(original), 0);
  EXPECT_EQ(CheckSoundPlaying(copy), 1);
  EXPECT_EQ(*SoundCheck(copy)->dataRefs, 1);
  ASSERT_EQ(StopSoundHandle(copy), 0);
  ASSERT_EQ(PlaySoundHandle(copy, PlayBackground), 0);
  // Played whole (2 s), then stopped by itself; a loaded machine only makes it later.
  EXPECT_GT(WaitUntilStopped(copy, 15000), 1500);
  EXPECT_EQ(CheckSoundPlaying(copy), 0);
  EXPECT_EQ(DeleteSound(copy), 0);
}

TEST_F(PublicSound, StreamOfPiecesPlaysEachItsNumberOfTimes) {
  const int stream = MakeStreamSoundHandle();
  ASSERT_GE(stream, 0);
  // 1 s once, 0.3 s twice (from memory), 1 s once: 2.6 s in all, the pieces counted once in
  // the length.
  ASSERT_EQ(AddStreamSoundFile(FilePath("tone440.wav").c_str(), 0, stream), 0);
  const std::vector<unsigned char> shortTone = ReadBytes(FilePath("short880.wav"));
  ASSERT_FALSE(shortTone.empty());
  ASSERT_EQ(AddStreamSoundMemory(shortTone.data(), static_cast<int>(shortTone.size()), 1, stream),
            0);
  ASSERT_EQ(AddStreamSoundFile(FilePath("tone440.wav").c_str(), 0, stream, SoundLoadStreamMemory),
            0);
  EXPECT_NEAR(GetSoundLength(stream), 2300, 2);
  EXPECT_EQ(AddStreamSoundFile(FilePath("tone440.wav").c_str(), 0, stream), -1);
  EXPECT_TRUE(LogHas("ストリーム風サウンドの制御データ領域がいっぱいです"));
  // A sound loaded whole takes no pieces, nor does a duplicate; a stream is not duplicated.
  EXPECT_EQ(DuplicateSoundHandle(stream), -1);

  ASSERT_EQ(PlaySoundHandle(stream, PlayBackground), 0);
  EXPECT_EQ(AddStreamSoundFile(FilePath("tone440.wav").c_str(), 0, stream), -1);
  EXPECT_TRUE(LogHas("既に再生中のストリームサウンドデータにデータを追加しようとしました"));
  EXPECT_GT(WaitUntilStopped(stream, 20000), 2400);
  EXPECT_EQ(CheckSoundPlaying(stream), 0);
  EXPECT_EQ(DeleteSound(stream), 0);

  // Another rate is another format: refused with its line.
  const int mixed = MakeStreamSoundHandle();
  ASSERT_EQ(AddStreamSoundFile(FilePath("tone440.wav").c_str(), 0, mixed, SoundLoadDecoded), 0);
  EXPECT_EQ(AddStreamSoundFile(FilePath("tone440_22k.wav").c_str(), 0, mixed), -1);
  EXPECT_TRUE(LogHas("フォーマットの違う音声データは同時に使うことは出来ません"));
  EXPECT_EQ(DeleteSound(mixed), 0);
}

// A format-0 MIDI file of one note.
void WriteOneNoteMidi(const char* path) {
  const unsigned char file[] = {'M',  'T',  'h', 'd',  0,    0,    0,    6,    0,
                                0,    0,    1,   0x01, 0xE0, 'M',  'T',  'r',  'k',
                                0,    0,    0,   12,   0x00, 0x90, 60,   0x60, 0x81,
                                0x70, 0x80, 60,  0x40, 0x00, 0xFF, 0x2F, 0x00};
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file), static_cast<std::streamsize>(sizeof file));
}

TEST_F(PublicSound, MusicVolumeNeedsAMidiOutput) {
  WriteOneNoteMidi("one.mid");
  const int music = LoadMusic("one.mid");
  ASSERT_GE(music, 0);
  EXPECT_EQ(GetMusicVolume(music), 255);
  if (midiOutGetNumDevs() == 0) {
    // The system has nothing to play MIDI through (Wine here has no synthesizer).
    EXPECT_EQ(SetMusicVolume(music, 100), -1);
    EXPECT_EQ(GetMusicVolume(music), 255);
  } else {
    EXPECT_EQ(SetMusicVolume(music, 100), 0);
    EXPECT_EQ(GetMusicVolume(music), 100);
  }
  EXPECT_EQ(SetMusicVolume(music, 256), -1);
  EXPECT_EQ(SetMusicVolume(music, -1), -1);
  EXPECT_EQ(DeleteMusic(music), 0);
  EXPECT_EQ(GetMusicVolume(music), -1);
}

TEST_F(PublicSound, BadInputIsRefused) {
  const int deleted = LoadSoundFile(FilePath("short880.wav").c_str());
  ASSERT_GE(deleted, 0);
  ASSERT_EQ(DeleteSound(deleted), 0);
  WriteOneNoteMidi("bad.mid");
  const int music = LoadMusic("bad.mid");
  ASSERT_GE(music, 0);
  const int stream = MakeStreamSoundHandle();
  ASSERT_GE(stream, 0);
  const std::string tone = FilePath("tone440.wav");
  const unsigned char garbage[64] = {'n', 'o', 't', ' ', 's', 'o', 'u', 'n', 'd'};
  struct Case {
    const char* call;
    int result;
  };
  const Case cases[] = {
      {"DuplicateSoundHandle -1", DuplicateSoundHandle(-1)},
      {"DuplicateSoundHandle INT_MAX", DuplicateSoundHandle(INT_MAX)},
      {"DuplicateSoundHandle deleted", DuplicateSoundHandle(deleted)},
      {"DuplicateSoundHandle music", DuplicateSoundHandle(music)},
      {"DuplicateSoundHandle empty stream", DuplicateSoundHandle(stream)},
      {"AddStreamSoundFile null", AddStreamSoundFile(nullptr, 0, stream)},
      {"AddStreamSoundFile missing", AddStreamSoundFile("missing.wav", 0, stream)},
      {"AddStreamSoundFile loop -2", AddStreamSoundFile(tone.c_str(), -2, stream)},
      {"AddStreamSoundFile loop 128", AddStreamSoundFile(tone.c_str(), 128, stream)},
      {"AddStreamSoundFile type 1", AddStreamSoundFile(tone.c_str(), 0, stream, 1)},
      {"AddStreamSoundFile type -1", AddStreamSoundFile(tone.c_str(), 0, stream, -1)},
      {"AddStreamSoundFile deleted", AddStreamSoundFile(tone.c_str(), 0, deleted)},
      {"AddStreamSoundFile music", AddStreamSoundFile(tone.c_str(), 0, music)},
      {"AddStreamSoundMemory null", AddStreamSoundMemory(nullptr, 64, 0, stream)},
      {"AddStreamSoundMemory size 0", AddStreamSoundMemory(garbage, 0, 0, stream)},
      {"AddStreamSoundMemory size -1", AddStreamSoundMemory(garbage, -1, 0, stream)},
      {"AddStreamSoundMemory not sound", AddStreamSoundMemory(garbage, 64, 0, stream)},
      {"AddStreamSoundMemory deleted", AddStreamSoundMemory(garbage, 64, 0, deleted)},
      {"SetMusicVolume -1", SetMusicVolume(-1, 10)},
      {"SetMusicVolume sound handle", SetMusicVolume(stream, 10)},
      {"GetMusicVolume deleted", GetMusicVolume(deleted)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, -1) << c.call;
  // A failed piece leaves the stream empty and usable.
  EXPECT_EQ(AddStreamSoundFile(tone.c_str(), 0, stream), 0);
  EXPECT_NEAR(GetSoundLength(stream), 1000, 2);
  DeleteSound(stream);
  DeleteMusic(music);
}

TEST(PublicSoundStopped, EveryCallIsRefusedWithoutTheLibrary) {
  EXPECT_EQ(MakeStreamSoundHandle(), -1);
  EXPECT_EQ(DuplicateSoundHandle(0x0C000000), -1);
  EXPECT_EQ(AddStreamSoundFile(FilePath("tone440.wav").c_str(), 0, 0x0C000000), -1);
  EXPECT_EQ(SetMusicVolume(0x14000000, 10), -1);
}

}  // namespace
