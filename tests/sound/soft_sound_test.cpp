// Soft sounds and players with software buffers on the host: the test consumes the player's
// buffer as a device would, so what is heard can be compared with what was added byte for byte.
#include <gtest/gtest.h>

#include <algorithm>

#include "sound/soft_sound.h"
#include "sound/sound_capture.h"
#include "sound/sound.h"
#include "sound/sound_state.h"
#include "sound_test_support.h"
#include "tests/support/log_capture.h"

using namespace LmLib;
using namespace soundtest;

namespace {

class SoftSound : public ::testing::Test {
 protected:
  void SetUp() override {
    lmtest::StartCapturedLog();
    SoftwareBuffers = 1;
    ASSERT_EQ(StartSound(), 0);
  }
  void TearDown() override {
    EndSound();
    SoftwareBuffers = 0;
    lmtest::StopCapturedLog();
  }

  static SoftSoundRecord* Record(int h) {
    return HandleRecord<SoftSoundRecord>(&SoftSoundTable, h);
  }

  // Plays `ms` of the player in 10 ms steps with the sound services every 30 ms (and `each`
  // before every step); appends what is heard. Returns the milliseconds after which it stopped.
  template <typename Each>
  int Mix(int h, std::vector<unsigned char>* out, int ms, Each each) {
    SoftSoundRecord* p = Record(h);
    const uint32_t block = p->format.blockAlign, step = p->format.samplesPerSec / 100;
    for (int t = 0; t < ms; t += 10) {
      each(t);
      if (CheckSoftSoundPlayerPlaying(h) != 1) return t;
      SoundBuffer* b = &p->buffer;
      for (uint32_t i = 0; b->playing && i < step; ++i) {
        const uint32_t at = ((b->position + i) % b->sizeBlocks) * block;
        out->insert(out->end(), b->memory + at, b->memory + at + block);
      }
      SoftwareBufferAdvance(b, step);
      if (t % 30 == 20) SoundFrameServices();
    }
    return ms;
  }
  int Mix(int h, std::vector<unsigned char>* out, int ms) {
    return Mix(h, out, ms, [](int) {});
  }

  static std::vector<unsigned char> PcmOf(const char* name) {
    MemoryConverter m(ReadBytes(FilePath(name)));
    return m.opened == 0 ? m.ReadAll(65536) : std::vector<unsigned char>{};
  }
};

bool SilentFrom(const std::vector<unsigned char>& v, size_t from) {
  return std::all_of(v.begin() + static_cast<long>(std::min(from, v.size())), v.end(),
                     [](unsigned char b) { return b == 0; });
}

TEST_F(SoftSound, PlayerPlaysItsQueueThenSilenceAndStops) {
  const auto pcm = PcmOf("short880.wav");  // 0.3 s
  const int player = MakeSoftSoundPlayer(2, 16, 44100);
  ASSERT_GE(player, 0);
  ASSERT_EQ(AddSoftSoundPlayerData(player, pcm.data(), static_cast<int>(pcm.size() / 4)), 0);
  EXPECT_EQ(GetSoftSoundSampleCount(player), static_cast<int>(pcm.size() / 4));
  ASSERT_EQ(StartSoftSoundPlayer(player), 0);
  std::vector<unsigned char> heard;
  const int stoppedAt = Mix(player, &heard, 2000);
  ASSERT_GE(heard.size(), pcm.size());
  EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), heard.begin()));
  EXPECT_TRUE(SilentFrom(heard, pcm.size()));
  EXPECT_GE(stoppedAt, 300);
  EXPECT_LE(stoppedAt, 300 + 50);
  EXPECT_EQ(CheckSoftSoundPlayerPlaying(player), 0);
}

TEST_F(SoftSound, DataAddedWhilePlayingFollowsOnAndAnEmptyStartWaits) {
  const auto pcm = PcmOf("tone440.wav");  // 1 s, added in 20 ms pieces every 20 ms
  const int player = MakeSoftSoundPlayer(2, 16, 44100);
  ASSERT_EQ(StartSoftSoundPlayer(player), 0);
  std::vector<unsigned char> heard;
  EXPECT_EQ(Mix(player, &heard, 200), 200);  // nothing added yet: it plays silence and waits
  EXPECT_TRUE(SilentFrom(heard, 0));
  heard.clear();
  size_t added = 0;
  const size_t piece = 882 * 4;
  const int stoppedAt = Mix(player, &heard, 3000, [&](int t) {
    if (t % 20 == 0 && added < pcm.size()) {
      const size_t n = std::min(piece, pcm.size() - added);
      ASSERT_EQ(AddSoftSoundPlayerData(player, pcm.data() + added, static_cast<int>(n / 4)), 0);
      added += n;
    }
  });
  // Silence until the first feed after the first data, then the data without a gap.
  const auto start =
      std::find_if(heard.begin(), heard.end(), [](unsigned char b) { return b != 0; });
  ASSERT_NE(start, heard.end());
  const size_t at = static_cast<size_t>(start - heard.begin()) & ~size_t{3};
  EXPECT_LE(at, 100u * 176);  // within 100 ms
  ASSERT_GE(heard.size() - at, pcm.size());
  EXPECT_EQ(memcmp(&heard[at], pcm.data(), pcm.size()), 0);
  EXPECT_TRUE(SilentFrom(heard, at + pcm.size()));
  EXPECT_LT(stoppedAt, 1300);
}

TEST_F(SoftSound, PauseStopsAndResumesOnlyPlayingPlayers) {
  const auto pcm = PcmOf("tone440.wav");
  const int playing = MakeSoftSoundPlayer(2, 16, 44100);
  const int idle = MakeSoftSoundPlayer(2, 16, 44100);
  ASSERT_EQ(AddSoftSoundPlayerData(playing, pcm.data(), static_cast<int>(pcm.size() / 4)), 0);
  ASSERT_EQ(StartSoftSoundPlayer(playing), 0);
  std::vector<unsigned char> heard;
  Mix(playing, &heard, 300);
  ASSERT_EQ(PauseSoftPlayers(1), 0);
  EXPECT_EQ(Record(playing)->buffer.playing, 0);
  for (int i = 0; i < 10; ++i) SoundFrameServices();  // a paused player is not fed or ended
  EXPECT_EQ(CheckSoftSoundPlayerPlaying(playing), 1);
  ASSERT_EQ(PauseSoftPlayers(0), 0);
  EXPECT_EQ(Record(playing)->buffer.playing, 1);
  EXPECT_EQ(Record(idle)->buffer.playing, 0);
  Mix(playing, &heard, 2000);
  ASSERT_GE(heard.size(), pcm.size());
  EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), heard.begin()));
}

TEST_F(SoftSound, DataHandlesLoadMakeReadAndWrite) {
  const auto pcm = PcmOf("tone440_22k.wav");
  const int loaded = LoadSoftSound(FilePath("tone440_22k.wav").c_str());
  ASSERT_GE(loaded, 0);
  ASSERT_EQ(GetSoftSoundSampleCount(loaded), static_cast<int>(pcm.size() / 4));
  int channels = 0, bits = 0, rate = 0;
  ASSERT_EQ(GetSoftSoundFormat(loaded, &channels, &bits, &rate), 0);
  EXPECT_EQ(channels * 100000 + bits * 1000 + rate / 1000, 2 * 100000 + 16 * 1000 + 22);
  std::vector<unsigned char> back(pcm.size());
  ASSERT_EQ(ReadSoftSoundData(loaded, 0, back.data(), static_cast<int>(pcm.size() / 4)), 0);
  EXPECT_EQ(back, pcm);

  const int made = MakeSoftSound(1, 8, 8000, 100);
  ASSERT_GE(made, 0);
  unsigned char samples[100];
  ASSERT_EQ(ReadSoftSoundData(made, 0, samples, 100), 0);
  EXPECT_TRUE(std::all_of(samples, samples + 100, [](unsigned char b) { return b == 0x80; }));
  const unsigned char ramp[3] = {1, 2, 3};
  ASSERT_EQ(WriteSoftSoundData(made, 97, ramp, 3), 0);
  ASSERT_EQ(ReadSoftSoundData(made, 96, samples, 4), 0);
  EXPECT_EQ(samples[0] * 1000 + samples[1] * 100 + samples[2] * 10 + samples[3], 128000 + 123);
  struct Range {
    int first, count;
  } outside[] = {{98, 3}, {-1, 1}, {0, 101}, {100, 1}, {0, -1}};
  for (const Range& r : outside) {
    EXPECT_EQ(WriteSoftSoundData(made, r.first, ramp, r.count), -1) << r.first << "," << r.count;
    EXPECT_EQ(ReadSoftSoundData(made, r.first, samples, r.count), -1) << r.first << "," << r.count;
  }
  // Shapes, kinds and formats that do not fit are refused.
  EXPECT_EQ(MakeSoftSound(3, 16, 44100, 10), -1);
  EXPECT_EQ(MakeSoftSoundPlayer(2, 24, 44100), -1);
  const int player = MakeSoftSoundPlayer(2, 16, 44100);
  EXPECT_EQ(AddSoftSoundToPlayer(player, loaded), -1);  // 22050 Hz into a 44100 Hz player
  EXPECT_EQ(AddSoftSoundToPlayer(player, player), -1);
  EXPECT_EQ(WriteSoftSoundData(player, 0, ramp, 1), -1);
  EXPECT_EQ(StartSoftSoundPlayer(made), -1);
  EXPECT_EQ(LoadSoftSound(FilePath("garbage.mp3").c_str()), -1);
  EXPECT_EQ(DeleteSoftSound(made), 0);
  EXPECT_EQ(GetSoftSoundSampleCount(made), -1);
}

// The capture mixes the software buffers at 44100 Hz stereo: a 44.1 kHz sound lands in it as it
// is, a 22.05 kHz one with every frame twice, a player's data too; the header tells the length.
TEST_F(SoftSound, CaptureMixesSoftwareBuffersIntoAWavFile) {
  struct Case {
    const char* file;
    int repeat;
  } cases[] = {{"tone440.wav", 1}, {"tone440_22k.wav", 2}};
  const std::string path = ::testing::TempDir() + "capture.wav";
  for (const Case& c : cases) {
    const auto pcm = PcmOf(c.file);
    const int h = LoadSoundFile(FilePath(c.file).c_str(), 1);
    ASSERT_GE(h, 0);
    ASSERT_EQ(StartSoundCapture(path.c_str()), 0);
    EXPECT_EQ(StartSoundCapture(path.c_str()), -1);  // one at a time
    ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
    const uint32_t frames = static_cast<uint32_t>(pcm.size() / 4) * c.repeat;
    StreamLockEnter();
    MixIntoCapture(frames + 1000);  // the sound, then silence
    StreamLockLeave();
    EXPECT_EQ(CheckSoundPlaying(h), 0) << c.file;  // the mix played it to its end
    ASSERT_EQ(EndSoundCapture(), 0);
    const auto file = ReadBytes(path);
    ASSERT_EQ(file.size(), kCaptureHeaderBytes + (frames + 1000) * 4) << c.file;
    unsigned char header[kCaptureHeaderBytes];
    MakeCaptureHeader(header, frames + 1000);
    EXPECT_EQ(memcmp(file.data(), header, kCaptureHeaderBytes), 0);
    for (uint32_t f = 0; f < frames; ++f) {
      ASSERT_EQ(memcmp(&file[kCaptureHeaderBytes + f * 4], &pcm[(f / c.repeat) * 4], 4), 0)
          << c.file << " frame " << f;
    }
    EXPECT_TRUE(SilentFrom(file, kCaptureHeaderBytes + frames * 4));
    DeleteSound(h);
  }
  // The header's fields, byte for byte, for 1000 frames.
  unsigned char header[kCaptureHeaderBytes];
  MakeCaptureHeader(header, 1000);
  const unsigned char expected[kCaptureHeaderBytes] = {
      'R', 'I', 'F', 'F', 0xC6, 0x0F, 0,   0,   'W',  'A',  'V',  'E',  'f',  'm',  't',  ' ',
      18,  0,   0,   0,   1,    0,    2,   0,   0x44, 0xAC, 0,    0,    0x10, 0xB1, 0x02, 0,
      4,   0,   16,  0,   0,    0,    'd', 'a', 't',  'a',  0xA0, 0x0F, 0,    0};
  EXPECT_EQ(memcmp(header, expected, kCaptureHeaderBytes), 0);
  // Shut-down completes a capture that is still open.
  ASSERT_EQ(StartSoundCapture(path.c_str()), 0);
  EndSound();
  const auto file = ReadBytes(path);
  ASSERT_GE(file.size(), kCaptureHeaderBytes);
  MakeCaptureHeader(header, static_cast<uint32_t>((file.size() - kCaptureHeaderBytes) / 4));
  EXPECT_EQ(memcmp(file.data(), header, kCaptureHeaderBytes), 0);
  ASSERT_EQ(StartSound(), 0);  // for TearDown
}

}  // namespace
