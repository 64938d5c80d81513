// The converter and its readers on files made in the test and by Debian's tools: PCM exact,
// float converted with the clamp, Ogg Vorbis against oggdec, lengths and seeks, and damaged
// input refused.
#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cmath>
#include <limits>

#include "core/memory.h"
#include "sound/converter_readers.h"
#include "sound/mp3_frames.h"
#include "sound_test_support.h"

using namespace LmLib;
using namespace soundtest;

namespace {

// Each byte is i*7 plus i>>8, truncated to a byte, so the pattern shifts every 256 bytes: i=1
// gives 7, and i=256 gives 1793, which truncates to 1. A read from the wrong offset therefore
// cannot match by chance.
std::vector<unsigned char> Ramp(size_t bytes) {
  std::vector<unsigned char> v(bytes);
  for (size_t i = 0; i < bytes; ++i) v[i] = static_cast<unsigned char>(i * 7 + (i >> 8));
  return v;
}

// 16000 bytes are 4000 stereo 16-bit frames, and the LIST chunk between fmt and data has to be
// stepped over. The PCM path hands the bytes through unchanged, so every check is exact equality.
TEST(SoundConverter, PcmWavIsDeliveredExactlyWithLengthAndSeek) {
  const auto pcm = Ramp(4000 * 4);
  const auto image =
      RiffImage({{"fmt ", FmtBody(1, 2, 8000, 16)}, {"LIST", {1, 2, 3}}, {"data", pcm}});
  MemoryConverter m(image);
  ASSERT_EQ(m.opened, 0);
  PcmFormat f;
  GetConvertedFormat(&m.converter, &f);
  EXPECT_EQ(f.formatTag, 1);
  EXPECT_EQ(f.channels, 2);
  EXPECT_EQ(f.samplesPerSec, 8000u);
  EXPECT_EQ(f.blockAlign, 4);
  EXPECT_EQ(f.bitsPerSample, 16);
  EXPECT_EQ(ConvertedLength(&m.converter), pcm.size());
  EXPECT_EQ(m.ReadAll(333), pcm);
  EXPECT_EQ(ReadConverted(&m.converter, nullptr, 10), 0);  // ended

  ASSERT_EQ(SeekConverted(&m.converter, 1000), 0);
  std::vector<unsigned char> part(64);
  ASSERT_EQ(ReadConverted(&m.converter, part.data(), 64), 64);
  EXPECT_TRUE(std::equal(part.begin(), part.end(), pcm.begin() + 4000));

  void* all = nullptr;
  uint32_t size = 0;
  // ConvertAll allocates the whole output and gives its size in bytes; the buffer belongs to the
  // caller and is released with TrackedFree.
  ASSERT_EQ(ConvertAll(&m.converter, &f, &all, &size), 0);
  ASSERT_EQ(size, pcm.size());
  EXPECT_EQ(memcmp(all, pcm.data(), size), 0);
  TrackedFree(all);
}

// A 603-byte bext chunk, odd-sized, may come before fmt and the file still opens. Any other chunk
// there, such as LIST, makes the open return -1.
TEST(SoundConverter, OnlyABextChunkMayComeBeforeFmt) {
  const auto pcm = Ramp(400);
  EXPECT_EQ(MemoryConverter(RiffImage({{"bext", std::vector<unsigned char>(603, 1)},
                                       {"fmt ", FmtBody(1, 1, 11025, 8)},
                                       {"data", pcm}}))
                .opened,
            0);
  EXPECT_EQ(MemoryConverter(RiffImage({{"LIST", std::vector<unsigned char>(10, 1)},
                                       {"fmt ", FmtBody(1, 1, 11025, 8)},
                                       {"data", pcm}}))
                .opened,
            -1);
}

// The expected values follow a scale of 32768 with clamping. 0.5 gives 16384 and 0.25 gives 8192.
// 1.0, 1.5 and 1e10 clamp to 32767, and -1.0, -3.0 and -1e10 clamp to -32768. NaN gives 0, and
// 0.999*32768 = 32735.2 gives 32735.
TEST(SoundConverter, FloatWavBecomes16BitWithClamping) {
  const float values[] = {0.0f,
                          0.5f,
                          -0.5f,
                          1.0f,
                          -1.0f,
                          1.5f,
                          -3.0f,
                          0.25f,
                          1e10f,
                          -1e10f,
                          std::numeric_limits<float>::quiet_NaN(),
                          0.999f};
  const int16_t expected[] = {0,      16384, -16384, 32767,  -32768, 32767,
                              -32768, 8192,  32767,  -32768, 0,      32735};
  std::vector<unsigned char> body(sizeof(values));
  memcpy(body.data(), values, sizeof(values));
  const auto image =
      RiffImage({{"fmt ", FmtBody(3, 2, 44100, 32)}, {"fact", {0, 0, 0, 0}}, {"data", body}});
  MemoryConverter m(image);
  ASSERT_EQ(m.opened, 0);
  EXPECT_EQ(m.converter.outputFormat.bitsPerSample, 16);
  EXPECT_EQ(m.converter.outputFormat.blockAlign, 4);
  // 12 floats of 4 bytes become 12 samples of 2 bytes, so the converted length is half of the 48
  // input bytes.
  EXPECT_EQ(ConvertedLength(&m.converter), sizeof(values) / 2);
  const auto out = AsSamples(m.ReadAll(7));
  ASSERT_EQ(out.size(), 12u);
  for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], expected[i]) << i;
}

TEST(SoundConverter, FloatFileFromSoxMatchesTheConversionRule) {
  const auto file = ReadBytes(FilePath("float.wav"));
  ASSERT_FALSE(file.empty());
  MemoryConverter m(file);
  ASSERT_EQ(m.opened, 0);
  const auto out = AsSamples(m.ReadAll(4096));
  // The sox file holds 22050 float samples, and each one must come out as a single 16-bit sample.
  ASSERT_EQ(out.size(), 22050u);
  // The float samples follow the 44-byte-plus header; find "data" and compare each sample.
  size_t at = 12;
  while (memcmp(&file[at], "data", 4) != 0) at += 8 + (file[at + 4] | file[at + 5] << 8);
  // The chunk walk above starts at byte 12, after the RIFF header and the WAVE form type. Each
  // sample is then checked against FloatSampleTo16 applied to the float at the data body (at+8)
  // plus i*4, so the conversion rule itself is what is tested.
  for (size_t i = 0; i < out.size(); ++i) {
    float x;
    memcpy(&x, &file[at + 8 + i * 4], 4);
    ASSERT_EQ(out[i], FloatSampleTo16(x)) << i;
  }
}

// Every case is a small change to a file that would otherwise open, so each -1 can only come from
// the one fault in that case.
TEST(SoundConverter, DamagedWavFilesAreRefused) {
  const auto pcm = Ramp(400);
  auto goodImage = RiffImage({{"fmt ", FmtBody(1, 1, 8000, 16)}, {"data", pcm}});
  std::vector<std::vector<unsigned char>> cases;
  // Cutting the file to 30 bytes stops it inside the fmt chunk.
  cases.push_back(
      std::vector<unsigned char>(goodImage.begin(), goodImage.begin() + 30));  // truncated
  // Byte 40 is the data chunk's size, given a 16-byte fmt body after the 12-byte RIFF header and
  // the 8-byte fmt header. Setting its low bytes to 0xFFFF claims far more data than the file has.
  auto pastEnd = goodImage;
  pastEnd[40] = 0xFF;  // data size far past the end
  pastEnd[41] = 0xFF;
  cases.push_back(pastEnd);
  // The fmt chunk's size field sits at byte 16. 0xFFF0 there points the following chunk past the
  // end of the file.
  auto fmtPastEnd = goodImage;
  fmtPastEnd[16] = 0xF0;  // fmt size past the end
  fmtPastEnd[17] = 0xFF;
  cases.push_back(fmtPastEnd);
  cases.push_back(RiffImage({{"fmt ", FmtBody(1, 0, 8000, 16)}, {"data", pcm}}));  // no channels
  cases.push_back(RiffImage({{"fmt ", FmtBody(7, 1, 8000, 8)}, {"data", pcm}}));   // unknown tag
  cases.push_back(RiffImage({{"fmt ", FmtBody(1, 1, 8000, 16)}}));                 // no data
  cases.push_back(ReadBytes(FilePath("truncated.wav")));
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(MemoryConverter(cases[i]).opened, -1) << i;
}

TEST(SoundConverter, OggVorbisMatchesOggdecAndSeeksExactly) {
  const auto file = ReadBytes(FilePath("tone.ogg"));
  const auto reference = AsSamples(ReadBytes(FilePath("tone_ogg.raw")));
  ASSERT_FALSE(file.empty());
  ASSERT_FALSE(reference.empty());
  MemoryConverter m(file);
  ASSERT_EQ(m.opened, 0);
  EXPECT_EQ(m.converter.kind, kConverterOgg);
  EXPECT_EQ(m.converter.outputFormat.channels, 2);
  EXPECT_EQ(m.converter.outputFormat.samplesPerSec, 44100u);
  EXPECT_EQ(ConvertedLength(&m.converter), reference.size() * 2);
  const auto out = AsSamples(m.ReadAll(3000));
  ASSERT_EQ(out.size(), reference.size());
  EXPECT_LE(MaxDifference(out, reference), 1);

  // Frame 30000 of stereo audio is index 60000 in the interleaved reference. 4000 bytes are 2000
  // samples, and each may differ by 1.
  ASSERT_EQ(SeekConverted(&m.converter, 30000), 0);
  std::vector<int16_t> part(2000);
  ASSERT_EQ(ReadConverted(&m.converter, part.data(), 4000), 4000);
  for (size_t i = 0; i < part.size(); ++i) ASSERT_NEAR(part[i], reference[60000 + i], 1) << i;
}

TEST(SoundConverter, OggIn8BitAndBrokenOgg) {
  const auto file = ReadBytes(FilePath("tone.ogg"));
  // With 1 as the third argument the output is 8-bit, so the delivered size is half that of the
  // 16-bit reference.
  MemoryConverter eight(file, 0, 1);
  ASSERT_EQ(eight.opened, 0);
  EXPECT_EQ(eight.converter.outputFormat.bitsPerSample, 8);
  EXPECT_EQ(eight.ReadAll().size(), ReadBytes(FilePath("tone_ogg.raw")).size() / 2);
  // A damaged page inside the audio: whatever decodes is delivered, and reading ends.
  MemoryConverter broken(ReadBytes(FilePath("broken.ogg")));
  // broken.ogg may either fail to open or open. If it opens, reading must end and deliver no more
  // than the whole tone.
  if (broken.opened == 0) {
    EXPECT_LE(broken.ReadAll().size(), ReadBytes(FilePath("tone_ogg.raw")).size());
  }
  // Excluded formats are not tried.
  EXPECT_EQ(MemoryConverter(file, kExcludeOgg).opened, -1);
}

// The library's own header reading opens the same libvorbisfile state: the same PCM, length and
// seeks as the plain open, also when another stream's first page comes before the Vorbis one (a
// movie's sound track).
std::vector<unsigned char> WithForeignStreamFirst(const std::vector<unsigned char>& ogg) {
  // Builds a stream under its own serial number whose only packet is a 42-byte beginning-of-stream
  // header starting with 0x80 and "theora". The flush writes it out as a complete page, and the
  // clear frees the stream state before the Vorbis file is appended after it.
  ogg_stream_state other;
  ogg_stream_init(&other, 0x5EED);
  unsigned char header[42] = {0x80, 't', 'h', 'e', 'o', 'r', 'a'};
  ogg_packet packet{};
  packet.packet = header;
  packet.bytes = sizeof(header);
  packet.b_o_s = 1;
  ogg_stream_packetin(&other, &packet);
  ogg_page page;
  std::vector<unsigned char> out;
  while (ogg_stream_flush(&other, &page)) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  }
  ogg_stream_clear(&other);
  out.insert(out.end(), ogg.begin(), ogg.end());
  return out;
}

// The fourth argument 1 picks the library's own header reading. Its output format, length, PCM and
// seeks must all equal those of the plain open.
TEST(SoundConverter, AlternativeOggOpenMatchesThePlainOpen) {
  const auto file = ReadBytes(FilePath("tone.ogg"));
  ASSERT_FALSE(file.empty());
  MemoryConverter plain(file);
  ASSERT_EQ(plain.opened, 0);
  const auto expected = plain.ReadAll(4096);
  for (const auto& image : {file, WithForeignStreamFirst(file)}) {
    MemoryConverter alt(image, 0, 2, 1);
    ASSERT_EQ(alt.opened, 0);
    EXPECT_EQ(alt.converter.kind, kConverterOgg);
    EXPECT_EQ(memcmp(&alt.converter.outputFormat, &plain.converter.outputFormat, sizeof(PcmFormat)),
              0);
    EXPECT_EQ(ConvertedLength(&alt.converter), ConvertedLength(&plain.converter));
    EXPECT_EQ(alt.ReadAll(3000), expected);
    // Each stereo 16-bit frame is 4 bytes, so frame 30000 is byte 120000 of the plain decode. The
    // order mixes backward and forward seeks, including one to the very start.
    for (uint64_t sample : {30000ull, 7ull, 44000ull, 0ull}) {
      ASSERT_EQ(SeekConverted(&alt.converter, sample), 0);
      std::vector<unsigned char> part(400);
      ASSERT_EQ(ReadConverted(&alt.converter, part.data(), 400), 400);
      EXPECT_EQ(memcmp(part.data(), &expected[sample * 4], 400), 0) << sample;
    }
  }
  // What the own header reading refuses: not Ogg, an Ogg page of no Vorbis stream only, headers
  // cut short.
  std::vector<unsigned char> noVorbis = WithForeignStreamFirst({});
  // 100 bytes stop inside the headers, and dropping the first byte means the data no longer begins
  // with an Ogg page.
  std::vector<unsigned char> cut(file.begin(), file.begin() + 100);
  std::vector<unsigned char> notOgg(file.begin() + 1, file.end());
  for (const auto& bad : {noVorbis, cut, notOgg}) {
    EXPECT_EQ(MemoryConverter(bad, 0, 2, 1).opened, -1);
  }
}

// The noise bytes come from a multiplicative hash of the index. Neither the noise nor an empty
// buffer may be taken for any format.
TEST(SoundConverter, NothingAcceptsGarbage) {
  std::vector<unsigned char> noise(5000);
  for (size_t i = 0; i < noise.size(); ++i)
    noise[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
  EXPECT_EQ(MemoryConverter(noise).opened, -1);
  EXPECT_EQ(MemoryConverter(std::vector<unsigned char>{}).opened, -1);
}

TEST(SoundConverter, MakeWavImageReadsBackAsTheSamePcm) {
  const auto pcm = Ramp(1234 * 2);
  const PcmFormat f = MakePcmFormat(1, 22050, 16);
  void* image = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(
      MakeWavImage(&f, sizeof(f), pcm.data(), static_cast<uint32_t>(pcm.size()), &image, &size), 0);
  // The 28 extra bytes are the 12-byte RIFF header plus the 8-byte headers of the fmt and data
  // chunks. The fmt body is the PcmFormat as passed in, so 2468 PCM bytes give 2496 plus
  // sizeof(f).
  EXPECT_EQ(size, pcm.size() + sizeof(f) + 28);
  std::vector<unsigned char> bytes(static_cast<unsigned char*>(image),
                                   static_cast<unsigned char*>(image) + size);
  TrackedFree(image);
  MemoryConverter m(bytes);
  ASSERT_EQ(m.opened, 0);
  EXPECT_EQ(m.ReadAll(), pcm);
}

TEST(Mp3Frames, TagsAreExcludedAndFramesCounted) {
  for (const char* name : {"tone.mp3", "tagged.mp3"}) {
    const auto file = ReadBytes(FilePath(name));
    ASSERT_GT(file.size(), 1000u) << name;
    uint64_t start = 0, size = 0;
    // The last 128 bytes are passed as the possible ID3v1 trailer. The returned start and size
    // bound the audio frames only, which is why the walk must find its first frame at offset 0.
    ASSERT_EQ(Mp3AudioRange(file.data(), file.size(), file.data() + file.size() - 128, file.size(),
                            &start, &size),
              0);
    Mp3Walk walk;
    ASSERT_EQ(WalkMp3Frames(file.data() + start, static_cast<size_t>(size), &walk), 0) << name;
    EXPECT_EQ(walk.first.layer, 3);
    EXPECT_EQ(walk.first.mpeg1, 1);
    EXPECT_EQ(walk.first.sampleRate, 44100);
    EXPECT_EQ(walk.first.bitrateKbps, 128);
    EXPECT_EQ(walk.firstOffset, 0u) << name;
    // lame: 1 s of 44.1 kHz plus its padding frames, 1152 samples each.
    EXPECT_EQ(walk.totalSamples, walk.frames * 1152);
    EXPECT_GE(walk.totalSamples, 44100u);
    EXPECT_LE(walk.totalSamples, 44100u + 3 * 1152);
    if (std::string(name) == "tagged.mp3") {
      EXPECT_GT(start, 10u);
      EXPECT_EQ(start + size, file.size() - 128);  // the ID3v1 tag is left out
    }
  }
  // Both files were checked in the loop above, so the results are not tested again here. The tags
  // must leave the frame count unchanged.
  const auto plain = ReadBytes(FilePath("tone.mp3"));
  const auto tagged = ReadBytes(FilePath("tagged.mp3"));
  uint64_t s1, n1, s2, n2;
  Mp3AudioRange(plain.data(), plain.size(), plain.data() + plain.size() - 128, plain.size(), &s1,
                &n1);
  Mp3AudioRange(tagged.data(), tagged.size(), tagged.data() + tagged.size() - 128, tagged.size(),
                &s2, &n2);
  Mp3Walk a, b;
  WalkMp3Frames(plain.data() + s1, n1, &a);
  WalkMp3Frames(tagged.data() + s2, n2, &b);
  EXPECT_EQ(a.frames, b.frames);
}

TEST(Mp3Frames, HeaderRulesAndHostileInput) {
  Mp3FrameHeader h;
  // An MPEG-1 layer III frame is 144*bitrate/rate bytes: 144*128000/44100 = 417.96, giving 417.
  // The MPEG-2 case uses 72*bitrate/rate instead: 208.98 gives 208, plus 1 for padding.
  const unsigned char mpeg1[] = {0xFF, 0xFB, 0x90, 0x64};  // MPEG-1 layer III 128 kbit/s 44.1 kHz
  ASSERT_EQ(DecodeMp3Header(mpeg1, &h), 0);
  EXPECT_EQ(h.length, 417u);
  EXPECT_EQ(h.samples, 1152u);
  EXPECT_EQ(h.channels, 2);
  const unsigned char mpeg2[] = {0xFF, 0xF3, 0x82,
                                 0xC4};  // MPEG-2 layer III 64 kbit/s 22.05 kHz, padded, mono
  ASSERT_EQ(DecodeMp3Header(mpeg2, &h), 0);
  EXPECT_EQ(h.length, 72000u * 64 / 22050 + 1);
  EXPECT_EQ(h.samples, 576u);
  EXPECT_EQ(h.channels, 1);
  const unsigned char bad[][4] = {{0xFF, 0xF9, 0x90, 0x64},   // layer bits 0
                                  {0xFF, 0xFB, 0xF0, 0x64},   // bitrate 15
                                  {0xFF, 0xFB, 0x9C, 0x64},   // rate 3
                                  {0xFF, 0xE3, 0x90, 0x64}};  // MPEG 2.5 sync
  for (const auto& b : bad) EXPECT_EQ(DecodeMp3Header(b, &h), -1);

  // A free-format frame has length 0: refused. Stray headers in noise do not make MP3.
  const unsigned char freeFormat[] = {0xFF, 0xFB, 0x00, 0x64, 0xFF, 0xFB, 0x00, 0x64};
  // A bitrate index of 0 gives a frame length of 0, which would stop the walk from moving forward,
  // so the header is refused.
  Mp3Walk walk;
  EXPECT_EQ(WalkMp3Frames(freeFormat, sizeof(freeFormat), &walk), -1);
  const auto garbage = ReadBytes(FilePath("garbage.mp3"));
  // The garbage file's headers follow each other at the right distance: it walks, but the
  // decoder gets only noise; what matters is that the walk stays inside the data.
  WalkMp3Frames(garbage.data(), garbage.size(), &walk);
  // The ID3v2 size bytes are synchsafe, 7 bits each, so four 0x7F bytes claim a tag of about 268
  // MB. That is past the stated file size of 1000, so the range is refused.
  uint64_t start = 0, size = 0;
  const unsigned char id3[10] = {'I', 'D', '3', 4, 0, 0x10, 0x7F, 0x7F, 0x7F, 0x7F};
  EXPECT_EQ(Mp3AudioRange(id3, 10, nullptr, 1000, &start, &size), -1);  // tag past the end
}

}  // namespace
