// Sound handles with software buffers on the host: a small mixer in the test consumes the
// buffers as a device would, so what "plays" can be compared with the source byte for byte.
#include <gtest/gtest.h>

#include "sound/sound.h"
#include "sound/sound_hooks.h"
#include "sound/sound_state.h"
#include "sound_test_support.h"
#include "tests/support/log_capture.h"

using namespace LmLib;
using namespace soundtest;

namespace {

// Each test starts the sound system with software buffers and a captured log, so buffer memory can
// be read directly and refusal lines found; TearDown ends sound before clearing the flag, the
// reverse of SetUp.
class SoundStream : public ::testing::Test {
 protected:
  void SetUp() override {
    lmtest::StartCapturedLog();
    SoftwareBuffers = 1;
    ASSERT_EQ(StartSound(), 0);
    ASSERT_EQ(SoundState.streamThread, nullptr);  // one processor: the frame services feed
  }
  void TearDown() override {
    EndSound();
    SoftwareBuffers = 0;
    lmtest::StopCapturedLog();
  }

  static SoundRecord* Record(int h) { return SoundCheck(h); }

  // Consumes `ms` of every playing buffer of the sound in 10 ms steps, running the message
  // pass's sound services every 30 ms; what the stream buffer held at the play position is
  // appended to out. Returns the milliseconds after which the sound stopped (or ms).
  int Mix(int handle, std::vector<unsigned char>* out, int ms) {
    SoundRecord* s = Record(handle);
    const uint32_t block = s->format.blockAlign;
    // Frames in 10 ms: at 44100 Hz that is 441 frames, or 1764 bytes with a block of 4.
    const uint32_t step = s->format.samplesPerSec / 100;
    for (int t = 0; t < ms; t += 10) {
      // Checked before each step, so the result is a multiple of 10 and marks the first step at
      // which the sound was no longer playing.
      if (CheckSoundPlaying(handle) != 1) return t;
      SoundBuffer* b = &s->buffers[0];
      // Only the first buffer is recorded; a null out just moves time on.
      if (out && b->playing) {
        for (uint32_t i = 0; i < step; ++i) {
          // The position wraps modulo the buffer's size, so reading 441 frames from 10 frames
          // before the end takes 10 from the end and 431 from the start.
          const uint32_t at = ((b->position + i) % b->sizeBlocks) * block;
          out->insert(out->end(), b->memory + at, b->memory + at + block);
        }
      }
      // Every buffer moves, so a second overlapping play advances along with the first.
      for (int i = 0; i < s->bufferCount; ++i) SoftwareBufferAdvance(&s->buffers[i], step);
      // Services run at t = 20, 50, 80 and so on; with no stream thread, as SetUp checks, this is
      // where the stream buffer is fed.
      if (t % 30 == 20) SoundFrameServices();
    }
    return ms;
  }

  static std::vector<unsigned char> PcmOf(const char* name) {
    MemoryConverter m(ReadBytes(FilePath(name)));
    // An image the converter cannot open gives an empty vector rather than failing here.
    return m.opened == 0 ? m.ReadAll(65536) : std::vector<unsigned char>{};
  }

  static int StreamFromFile(const char* name, int loopCount, int handle = -1) {
    // Static, so every image read stays allocated after this returns, for whatever use the added
    // piece makes of the memory behind its source.
    static std::vector<std::vector<unsigned char>> keep;
    keep.push_back(ReadBytes(FilePath(name)));
    // The default -1 makes a new stream; any other handle gets the piece added to it.
    if (handle == -1) handle = MakeStreamSoundHandle();
    StreamSource source;
    MakeMemoryStreamSource(&source, keep.back().data(), static_cast<int>(keep.back().size()));
    // A copy, so the call cannot change the global settings.
    SoundLoadSettingsRecord settings = SoundLoadSettings;
    // loopCount is the number of extra plays as the tests below count them: 0 plays once, 1 twice,
    // -1 without end.
    const int result = AddSreamSound(&settings, &source, loopCount, handle, kPieceFileImage, -1);
    source.ops.close(source.handle);
    // The handle on success, so further pieces can be added to the same stream; -1 on any refusal.
    return result == 0 ? handle : -1;
  }
};

bool AllSilent(const std::vector<unsigned char>& v, size_t from) {
  // A start past the end leaves nothing to check and counts as silent.
  for (size_t i = from; i < v.size(); ++i)
    if (v[i] != 0) return false;
  return true;
}

TEST_F(SoundStream, OnePieceWithLoopCountZeroPlaysOnceAndStopsAfterItsSilence) {
  SoundLoadSettingsRecord settings = SoundLoadSettings;
  // Load type 2 makes even this 0.3 s file a stream, as the next assertion checks.
  settings.loadType = 2;
  const int h = LoadSoundFileWithSettings(FilePath("short880.wav").c_str(), 1, &settings);
  ASSERT_GE(h, 0);
  ASSERT_EQ(Record(h)->kind, kSoundStream);
  const auto pcm = PcmOf("short880.wav");
  ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
  std::vector<unsigned char> heard;
  const int stoppedAt = Mix(h, &heard, 3000);
  ASSERT_GE(heard.size(), pcm.size());
  EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), heard.begin()));
  EXPECT_TRUE(AllSilent(heard, pcm.size()));
  // 0.3 s of data gives 300 to 350 ms: the sound must end within five steps of its last byte.
  EXPECT_GE(stoppedAt, 300);
  EXPECT_LE(stoppedAt, 300 + 50);
  EXPECT_EQ(CheckSoundPlaying(h), 0);
  // Played again, it starts over from the top.
  heard.clear();
  ASSERT_EQ(PlaySoundHandle(h, 1, 0), 0);
  Mix(h, &heard, 3000);
  EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), heard.begin()));
}

TEST_F(SoundStream, LoopCountsAndPiecesPlayInTurn) {
  const auto a = PcmOf("short880.wav");
  const auto b = PcmOf("tone440.wav");
  const int h = StreamFromFile("short880.wav", 1);  // twice
  ASSERT_GE(h, 0);
  ASSERT_EQ(StreamFromFile("tone440.wav", 0, h), h);  // then once
  ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
  std::vector<unsigned char> heard;
  const int stoppedAt = Mix(h, &heard, 5000);
  std::vector<unsigned char> expected = a;
  expected.insert(expected.end(), a.begin(), a.end());
  expected.insert(expected.end(), b.begin(), b.end());
  ASSERT_GE(heard.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin()));
  EXPECT_TRUE(AllSilent(heard, expected.size()));
  // 0.3 + 0.3 + 1.0 s = 1600 ms, give or take five steps.
  EXPECT_NEAR(stoppedAt, 1600, 50);
  // The length counts each piece once, however many times its loop count plays it.
  EXPECT_EQ(Record(h)->totalLength, a.size() + b.size());
}

TEST_F(SoundStream, LoopingPlayTypeAndForeverPiecesKeepPlaying) {
  const int forever = StreamFromFile("short880.wav", -1);
  ASSERT_EQ(PlaySoundHandle(forever, 1, 1), 0);
  // The full 2000 ms back means the sound never stopped, long past the 0.3 s of its one piece.
  EXPECT_EQ(Mix(forever, nullptr, 2000), 2000);
  const int looped = StreamFromFile("short880.wav", 0);
  ASSERT_EQ(PlaySoundHandle(looped, 3, 1), 0);
  std::vector<unsigned char> heard;
  EXPECT_EQ(Mix(looped, &heard, 1000), 1000);
  const auto a = PcmOf("short880.wav");
  // Play type 3 repeats the whole piece: the second copy starts right at a.size() in what was
  // heard.
  EXPECT_TRUE(std::equal(a.begin(), a.end(), heard.begin() + a.size()));
  EXPECT_EQ(StopSoundHandle(looped), 0);
  EXPECT_EQ(CheckSoundPlaying(looped), 0);
}

TEST_F(SoundStream, StoppedStreamCarriesOnFromWhatWasHeard) {
  const int h = StreamFromFile("tone440_long.wav", 0);
  const auto pcm = PcmOf("tone440_long.wav");
  ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
  std::vector<unsigned char> heard;
  Mix(h, &heard, 500);
  const int time = GetSoundPlayTime(h);
  // Fifty 10 ms steps were consumed; the tolerance covers a step and a half.
  EXPECT_NEAR(time, 500, 15);
  ASSERT_EQ(StopSoundHandle(h), 0);
  // Without the top flag the play resumes where it stopped, so the two mixes joined must equal the
  // file with nothing repeated or skipped.
  ASSERT_EQ(PlaySoundHandle(h, 1, 0), 0);
  Mix(h, &heard, 3000);
  ASSERT_GE(heard.size(), pcm.size());
  EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), heard.begin()));
}

// Loading prepares the stream buffer; a first play that does not ask for the top still starts
// at the first byte, whether or not the play type loops what loading prepared to end.
TEST_F(SoundStream, ALoadedStreamPlaysFromItsFirstByteWithoutTheTopFlag) {
  struct Case {
    const char* file;
    int playType;
    int mixMs;
  } cases[] = {{"short880.wav", 1, 1000}, {"short880.wav", 3, 1000}, {"tone440_long.wav", 1, 3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " play type " + std::to_string(c.playType));
    SoundLoadSettingsRecord settings = SoundLoadSettings;
    settings.loadType = 2;
    const int h = LoadSoundFileWithSettings(FilePath(c.file).c_str(), 1, &settings);
    ASSERT_GE(h, 0);
    ASSERT_EQ(Record(h)->kind, kSoundStream);
    ASSERT_EQ(PlaySoundHandle(h, c.playType, 0), 0);
    // A play time of at most 15 ms shows the play starts at the first byte and not where loading
    // left the buffer.
    EXPECT_LE(GetSoundPlayTime(h), 15);
    std::vector<unsigned char> heard;
    Mix(h, &heard, c.mixMs);
    const auto pcm = PcmOf(c.file);
    EXPECT_GE(heard.size(), pcm.size());
    // The size is tested first so std::equal never reads past the end of heard.
    EXPECT_TRUE(heard.size() >= pcm.size() && std::equal(pcm.begin(), pcm.end(), heard.begin()));
    if (c.playType == 3)
      EXPECT_TRUE(heard.size() >= 2 * pcm.size() &&
                  std::equal(pcm.begin(), pcm.end(), heard.begin() + pcm.size()));
    DeleteSound(h);
  }
}

TEST_F(SoundStream, ThePlayTimeMovesAStreamStoppedOrPlaying) {
  SoundLoadSettingsRecord settings = SoundLoadSettings;
  settings.loadType = 2;
  const int h = LoadSoundFileWithSettings(FilePath("tone440_long.wav").c_str(), 1, &settings);
  ASSERT_GE(h, 0);
  const auto pcm = PcmOf("tone440_long.wav");
  const uint64_t block = Record(h)->format.blockAlign, rate = Record(h)->format.samplesPerSec;
  // Frames times 1000 over the rate: 88200 frames at 44100 Hz give 2000 ms.
  const int length = static_cast<int>(pcm.size() / block * 1000 / rate);
  EXPECT_EQ(GetSoundLength(h), length);
  auto expectHeardFrom = [&](int ms, const std::vector<unsigned char>& heard) {
    // 500 ms at 44100 Hz with a block of 4 is 22050 frames, 88200 bytes; the 64-bit rate keeps the
    // product from overflowing.
    const size_t from = static_cast<size_t>(ms * rate / 1000 * block);
    ASSERT_GE(heard.size(), pcm.size() - from);
    EXPECT_TRUE(std::equal(pcm.begin() + from, pcm.end(), heard.begin()));
  };
  // Stopped: the next play starts there.
  ASSERT_EQ(SetSoundPlayTime(h, 500), 0);
  EXPECT_EQ(GetSoundPlayTime(h), 500);
  ASSERT_EQ(PlaySoundHandle(h, 1, 0), 0);
  std::vector<unsigned char> heard;
  Mix(h, &heard, 3000);
  expectHeardFrom(500, heard);
  // Playing: it plays on from there at once.
  ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
  // Lets the play run a while so the jump happens mid-play.
  Mix(h, nullptr, 200);
  ASSERT_EQ(SetSoundPlayTime(h, 1000), 0);
  EXPECT_EQ(CheckSoundPlaying(h), 1);
  EXPECT_EQ(GetSoundPlayTime(h), 1000);
  heard.clear();
  Mix(h, &heard, 3000);
  expectHeardFrom(1000, heard);
  // Past the end: nothing is left to play, and the play ends at once.
  ASSERT_EQ(SetSoundPlayTime(h, length + 5000), 0);
  // A time past the end is clamped to the length.
  EXPECT_EQ(GetSoundPlayTime(h), length);
  ASSERT_EQ(PlaySoundHandle(h, 1, 0), 0);
  // With nothing left to play the sound stops within the first six steps.
  EXPECT_LE(Mix(h, nullptr, 3000), 60);
  EXPECT_EQ(SetSoundPlayTime(h, -1), -1);
  EXPECT_EQ(SetSoundPlayTime(-5, 0), -1);
}

// Three pieces fit and the fourth is refused; each refusal below writes one of the lines checked
// at the end.
TEST_F(SoundStream, PieceRefusalsWriteTheirLines) {
  const int h = StreamFromFile("short880.wav", 0);
  ASSERT_EQ(StreamFromFile("short880.wav", 0, h), h);
  ASSERT_EQ(StreamFromFile("short880.wav", 0, h), h);
  EXPECT_EQ(StreamFromFile("short880.wav", 0, h), -1);  // a fourth piece
  const int other = StreamFromFile("tone440.wav", 0);
  EXPECT_EQ(StreamFromFile("tone440_22k.wav", 0, other), -1);  // another rate
  ASSERT_EQ(PlaySoundHandle(other, 1, 1), 0);
  EXPECT_EQ(StreamFromFile("tone440.wav", 0, other), -1);  // while playing
  const int whole = LoadSoundFile(FilePath("tone440.wav").c_str(), 1);
  ASSERT_GE(whole, 0);
  EXPECT_EQ(StreamFromFile("tone440.wav", 0, whole), -1);  // not a stream sound
  const std::string log = lmtest::ReadCapturedLog();
  for (const char* line :
       {"ストリーム風サウンドの制御データ領域がいっぱいです",
        "フォーマットの違う音声データは同時に使うことは出来ません",
        "既に再生中のストリームサウンドデータにデータを追加しようとしました",
        "ストリーム風サウンドではないサウンドデータが渡されました in AddSreamSound"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(SoundStream, LongSoundsBecomeStreamsAndShortOnesBuffers) {
  const int longOne = LoadSoundFile(FilePath("long181.wav").c_str(), 1);
  ASSERT_GE(longOne, 0);
  EXPECT_EQ(Record(longOne)->kind, kSoundStream);
  // A long file becomes a stream without any settings being given.
  EXPECT_EQ(Record(longOne)->totalLength, 181u * 8000);
  const int shortOne = LoadSoundFile(FilePath("tone440.wav").c_str(), 2);
  ASSERT_GE(shortOne, 0);
  EXPECT_EQ(Record(shortOne)->kind, kSoundBuffered);
  EXPECT_EQ(Record(shortOne)->bufferCount, 2);
  const auto pcm = PcmOf("tone440.wav");
  ASSERT_EQ(Record(shortOne)->dataSize, pcm.size());
  // The second buffer holds the decoded data whole.
  EXPECT_EQ(memcmp(Record(shortOne)->buffers[1].memory, pcm.data(), pcm.size()), 0);
  // These three refusals are expected to write the three lines checked below.
  EXPECT_EQ(LoadSoundFile(FilePath("missing.wav").c_str(), 1), -1);
  EXPECT_EQ(LoadSoundFile(FilePath("truncated.wav").c_str(), 1), -1);
  EXPECT_EQ(LoadSoundFile(FilePath("garbage.mp3").c_str(), 1), -1);
  const std::string log = lmtest::ReadCapturedLog();
  EXPECT_NE(log.find("右記の音声ファイルのロードに失敗しました_1："), std::string::npos);
  EXPECT_NE(log.find("音声ファイルのＰＣＭへの変換に失敗しました"), std::string::npos);
  EXPECT_NE(log.find("右記の音声ファイルのロードに失敗しました_2："), std::string::npos);
}

TEST_F(SoundStream, TwoBuffersOverlapAndAThirdPlayDoesNothing) {
  const int h = LoadSoundFile(FilePath("tone440.wav").c_str(), 2);
  ASSERT_GE(h, 0);
  SoundRecord* s = Record(h);
  ASSERT_EQ(PlaySoundHandle(h, 1, 0), 0);
  Mix(h, nullptr, 200);
  // Buffer 0 is busy, so the second play takes buffer 1.
  ASSERT_EQ(PlaySoundHandle(h, 1, 0), 0);
  EXPECT_EQ(s->buffers[0].playing, 1);
  EXPECT_EQ(s->buffers[1].playing, 1);
  // The second buffer starts where the first one is.
  EXPECT_EQ(s->buffers[1].position, s->buffers[0].position);
  Mix(h, nullptr, 100);
  // Both started at one position and advanced together, so p0 equals p1.
  const uint32_t p0 = s->buffers[0].position, p1 = s->buffers[1].position;
  // Both buffers are playing, so a third play changes neither.
  ASSERT_EQ(PlaySoundHandle(h, 1, 0), 0);
  EXPECT_EQ(s->buffers[0].position, p0);
  EXPECT_EQ(s->buffers[1].position, p1);
  // From the top restarts the next buffer at 0.
  ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
  // With p0 equal to p1, a sum of p0 means one buffer went back to 0 and the other kept its place.
  EXPECT_EQ(s->buffers[0].position + s->buffers[1].position, p0);
  EXPECT_NEAR(GetSoundPlayTime(h), 0, 1);
}

TEST_F(SoundStream, PauseResumesExactlyWhatWasPlaying) {
  const int a = LoadSoundFile(FilePath("tone440.wav").c_str(), 1);
  const int b = LoadSoundFile(FilePath("short880.wav").c_str(), 1);
  const int c = StreamFromFile("tone440_long.wav", 0);
  const int d = LoadSoundFile(FilePath("short880.wav").c_str(), 1);
  // a loops, b never plays, c is a stream, and d is stopped before the pause; only a and c should
  // resume, a still looping.
  ASSERT_EQ(PlaySoundHandle(a, 3, 1), 0);
  ASSERT_EQ(PlaySoundHandle(c, 1, 1), 0);
  ASSERT_EQ(PlaySoundHandle(d, 1, 1), 0);
  ASSERT_EQ(StopSoundHandle(d), 0);
  ASSERT_EQ(PauseAllSounds(1), 0);
  for (int h : {a, b, c, d}) EXPECT_EQ(Record(h)->buffers[0].playing, 0) << h;
  ASSERT_EQ(PauseAllSounds(0), 0);
  EXPECT_EQ(Record(a)->buffers[0].playing, 1);
  EXPECT_EQ(Record(a)->buffers[0].looping, 1);
  EXPECT_EQ(Record(b)->buffers[0].playing, 0);
  EXPECT_EQ(Record(c)->buffers[0].playing, 1);
  EXPECT_EQ(Record(d)->buffers[0].playing, 0);
}

TEST(SoundBufferScales, SoftwareVolumeAndPan) {
  EXPECT_EQ(SoftwareVolumeFromDb(-10000), 0);
  EXPECT_EQ(SoftwareVolumeFromDb(0), 256);
  EXPECT_EQ(SoftwareVolumeFromDb(-1000), 26);  // 256 / 10 rounded
  // -301 halves the scale: 256 to 128.
  EXPECT_EQ(SoftwareVolumeFromDb(-301), 128);
  // Pan runs from -256 to 256 with the sign kept, so -1000 gives -26, the mirror of 1000.
  EXPECT_EQ(SoftwarePanFromDb(10000), 256);
  EXPECT_EQ(SoftwarePanFromDb(-10000), -256);
  EXPECT_EQ(SoftwarePanFromDb(0), 0);
  EXPECT_EQ(SoftwarePanFromDb(1000), 26);
  EXPECT_EQ(SoftwarePanFromDb(-1000), -26);
}

}  // namespace
