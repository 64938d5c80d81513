// The media-framework decoder (converter kind 3) under Wine: a FLAC that only the framework
// reads, and a WAV and an MP3 with the library's own readers excluded, come out as the PCM of
// the reference decoders (sox, mpg123); seeking moves the read offset; a file the framework
// cannot parse fails with its line, and excluding the framework keeps it out of the order.
#include <gtest/gtest.h>
#include <objbase.h>

#include <string>

#include "tests/support/log_capture.h"
#include "sound/converter_readers.h"
#include "sound_test_support.h"

using namespace LmLib;
using namespace soundtest;

namespace {

std::string DshowFile(const char* name) { return std::string(LM_DSHOW_FILES) + "/" + name; }

bool LogHas(const char* text) { return lmtest::ReadCapturedLog().find(text) != std::string::npos; }

class SoundDshow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    lmtest::StartCapturedLog();
  }
  static void TearDownTestSuite() {
    lmtest::StopCapturedLog();
    CoUninitialize();
  }
};

constexpr int kLibraryReaders = kExcludeWav | kExcludeAcmWav | kExcludeOgg | kExcludeMp3;

TEST_F(SoundDshow, DecodesToTheReferencePcm) {
  struct Case {
    std::string file;
    int excluded;
    std::string reference;
    int tolerance;  // FLAC and WAV are lossless; the MP3 reference is mpg123's own decode
  };
  const Case cases[] = {
      {DshowFile("dshow_tone.flac"), 0, DshowFile("dshow_tone_flac.raw"), 0},
      {DshowFile("dshow_tone.wav"), kLibraryReaders, DshowFile("dshow_tone_wav.raw"), 0},
      {FilePath("tone.mp3"), kLibraryReaders, FilePath("tone_mp3.raw"), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto reference = ReadBytes(c.reference);
    ASSERT_GT(reference.size(), 100000u);
    MemoryConverter m(ReadBytes(c.file), c.excluded);
    ASSERT_EQ(m.opened, 0);
    EXPECT_EQ(m.converter.kind, kConverterMedia);
    PcmFormat f;
    GetConvertedFormat(&m.converter, &f);
    EXPECT_EQ(f.formatTag, 1);
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(f.samplesPerSec, 44100u);
    EXPECT_EQ(f.bitsPerSample, 16);
    EXPECT_EQ(f.blockAlign, 4);
    EXPECT_EQ(f.avgBytesPerSec, 44100u * 4);
    EXPECT_EQ(ConvertedLength(&m.converter), reference.size());
    const auto all = m.ReadAll(7000);
    ASSERT_EQ(all.size(), reference.size());
    EXPECT_LE(MaxDifference(AsSamples(all), AsSamples(reference)), c.tolerance);

    ASSERT_EQ(SeekConverted(&m.converter, 20000), 0);
    std::vector<unsigned char> part(400);
    ASSERT_EQ(ReadConverted(&m.converter, part.data(), 400), 400);
    const std::vector<unsigned char> there(all.begin() + 80000, all.begin() + 80400);
    EXPECT_EQ(part, there);
  }
}

TEST_F(SoundDshow, UnreadableDataFailsWithItsLine) {
  const auto garbage = ReadBytes(DshowFile("dshow_garbage.bin"));
  ASSERT_FALSE(garbage.empty());
  EXPECT_EQ(MemoryConverter(garbage, kExcludeMediaFramework).opened, -1);
  EXPECT_FALSE(LogHas("音声デコード用フィルタグラフの構築に失敗しました"));
  EXPECT_EQ(MemoryConverter(garbage).opened, -1);
  EXPECT_TRUE(LogHas("音声デコード用フィルタグラフの構築に失敗しました"));
}

}  // namespace
