// The compression-manager readers (Windows): IMA and Microsoft ADPCM WAV against sox's decode,
// MP3 against mpg123's, their lengths and seeks.
#include <gtest/gtest.h>

#include "core/memory.h"
#include "sound/converter_readers.h"
#include "sound_test_support.h"

using namespace LmLib;
using namespace soundtest;

namespace {

class AcmReaders : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(StartSoundConversion(), 0); }
  static void TearDownTestSuite() { EndSoundConversion(); }
};

// The offset (in stereo frames) at which `decoded` best matches the start of `reference`:
// MP3 decoders differ in how much of the codec delay they keep.
size_t BestOffset(const std::vector<int16_t>& decoded, const std::vector<int16_t>& reference,
                  size_t most) {
  size_t best = 0;
  long long bestError = -1;
  for (size_t offset = 0; offset <= most; ++offset) {
    long long error = 0;
    for (size_t i = 0; i < 4000 && (offset * 2 + 2000 + i) < decoded.size(); ++i) {
      long long d = decoded[offset * 2 + 2000 + i] - reference[2000 + i];
      error += d * d;
    }
    if (bestError < 0 || error < bestError) {
      bestError = error;
      best = offset;
    }
  }
  return best;
}

TEST_F(AcmReaders, AdpcmWavMatchesSox) {
  for (const std::string stem : {"ima", "ms"}) {
    const std::string name = stem + ".wav";
    const auto reference = AsSamples(ReadBytes(FilePath((stem + ".raw").c_str())));
    MemoryConverter m(ReadBytes(FilePath(name.c_str())));
    ASSERT_EQ(m.opened, 0) << name;
    EXPECT_EQ(m.converter.kind, kConverterAcm);
    EXPECT_EQ(m.converter.outputFormat.channels, 2);
    EXPECT_EQ(m.converter.outputFormat.bitsPerSample, 16);
    const auto out = AsSamples(m.ReadAll(5000));
    // The whole blocks of the file; sox and the codec agree on the samples they both make.
    EXPECT_GE(out.size(), 44100u * 2) << name;
    EXPECT_LE(out.size(), reference.size() + 4096) << name;
    // IMA ADPCM decodes exactly alike everywhere; Microsoft ADPCM decoders round the predictor
    // differently (sox and the codec differ by well under 1 % of full scale).
    EXPECT_LE(MaxDifference(out, reference), stem == "ima" ? 2 : 160) << name;
    long long total = 0;
    for (size_t i = 0; i < out.size() && i < reference.size(); ++i)
      total += std::abs(out[i] - reference[i]);
    EXPECT_LE(total / static_cast<long long>(reference.size()), 4) << name;
    // A seek backwards and forwards lands on the same samples.
    ASSERT_EQ(SeekConverted(&m.converter, 30000), 0);
    std::vector<int16_t> part(1000);
    ASSERT_EQ(ReadConverted(&m.converter, part.data(), 2000), 2000);
    for (size_t i = 0; i < part.size(); ++i) ASSERT_EQ(part[i], out[60000 + i]) << name << " " << i;
    ASSERT_EQ(SeekConverted(&m.converter, 100), 0);
    ASSERT_EQ(ReadConverted(&m.converter, part.data(), 2000), 2000);
    for (size_t i = 0; i < part.size(); ++i) ASSERT_EQ(part[i], out[200 + i]) << name << " " << i;
  }
}

TEST_F(AcmReaders, Mp3MatchesMpg123AndTagsStayOut) {
  const auto reference = AsSamples(ReadBytes(FilePath("tone_mp3.raw")));
  ASSERT_EQ(reference.size(), 88200u);
  std::vector<int16_t> plain;
  for (const char* name : {"tone.mp3", "tagged.mp3"}) {
    MemoryConverter m(ReadBytes(FilePath(name)));
    ASSERT_EQ(m.opened, 0) << name;
    EXPECT_EQ(m.converter.kind, kConverterAcm);
    EXPECT_EQ(m.converter.outputFormat.samplesPerSec, 44100u);
    EXPECT_EQ(m.converter.outputFormat.channels, 2);
    const uint64_t length = ConvertedLength(&m.converter);
    EXPECT_EQ(length % (1152 * 4), 0u);
    const auto out = AsSamples(m.ReadAll(4000));
    EXPECT_GE(out.size() * 2 + 4 * 1152 * 4, length) << name;
    const size_t offset = BestOffset(out, reference, 3000);
    int worst = 0;
    for (size_t i = 0; i < reference.size() && offset * 2 + i < out.size(); ++i) {
      int d = out[offset * 2 + i] - reference[i];
      worst = std::max(worst, d < 0 ? -d : d);
    }
    EXPECT_LE(worst, 2) << name << " offset " << offset;
    if (plain.empty()) {
      plain = out;
    } else {
      EXPECT_EQ(out, plain);  // the tags change nothing that is decoded
    }
  }
}

TEST_F(AcmReaders, Mp3SeeksBackwardsThroughTheCheckpoint) {
  MemoryConverter m(ReadBytes(FilePath("tone.mp3")));
  ASSERT_EQ(m.opened, 0);
  const auto all = AsSamples(m.ReadAll(4000));
  ASSERT_EQ(SeekConverted(&m.converter, 0), 0);
  std::vector<int16_t> part(2000);
  // Read well past the first stretch, then go back a little: the checkpoint serves it.
  for (int i = 0; i < 10; ++i) ReadConverted(&m.converter, part.data(), 4000);
  for (uint64_t target : {15000u, 9000u, 2000u, 30000u}) {
    ASSERT_EQ(SeekConverted(&m.converter, target), 0);
    ASSERT_EQ(ReadConverted(&m.converter, part.data(), 4000), 4000);
    for (size_t i = 0; i < part.size(); ++i)
      ASSERT_EQ(part[i], all[target * 2 + i]) << target << " " << i;
  }
}

}  // namespace
