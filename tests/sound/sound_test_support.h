/*
 * Test inputs come from the folder named by LM_SOUND_FILES and are read whole with ReadBytes.
 * AsSamples turns bytes into 16-bit samples for MaxDifference to compare. Put16, Put32 and PutId
 * write little-endian fields, FmtBody builds a fmt chunk body, and RiffImage wraps chunks into a
 * RIFF image whose size is filled in after the chunks are written. MemoryConverter copies an
 * image, opens a memory stream source over that copy and a converter over the source; ReadAll
 * drains the converted bytes, and the destructor closes whatever was opened.
 */
#pragma once
// Shared by the sound tests: the folder of test files made by make_sound_files.sh, whole-file
// reads, little WAV images made in the test, and a converter over a memory image.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "file/stream.h"
#include "sound/sound_converter.h"

namespace soundtest {

inline std::string FilePath(const char* name) { return std::string(LM_SOUND_FILES) + "/" + name; }

// A file that cannot be opened gives an empty vector, so callers test for empty rather than for an
// error; the file is read in 64 KiB pieces until fread returns 0.
inline std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::vector<unsigned char> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  unsigned char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  return bytes;
}

inline std::vector<int16_t> AsSamples(const std::vector<unsigned char>& bytes) {
  // Samples are taken in host byte order and an odd last byte is dropped, so 5 bytes give 2
  // samples.
  std::vector<int16_t> samples(bytes.size() / 2);
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

inline void Put32(std::vector<unsigned char>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<unsigned char>(x >> (8 * i)));
}
inline void Put16(std::vector<unsigned char>& v, uint16_t x) {
  v.push_back(static_cast<unsigned char>(x));
  v.push_back(static_cast<unsigned char>(x >> 8));
}
inline void PutId(std::vector<unsigned char>& v, const char* id) { v.insert(v.end(), id, id + 4); }

struct Chunk {
  const char* id;
  std::vector<unsigned char> body;
};

inline std::vector<unsigned char> FmtBody(uint16_t tag, uint16_t channels, uint32_t rate,
                                          uint16_t bits) {
  std::vector<unsigned char> f;
  // Bytes per frame: 2 channels of 16 bits give 4, so a rate of 44100 gives a byte rate of 176400.
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  Put16(f, tag);
  Put16(f, channels);
  Put32(f, rate);
  Put32(f, rate * align);
  Put16(f, align);
  Put16(f, bits);
  return f;
}

// "RIFF" size "WAVE" and the chunks in order (odd chunks padded).
inline std::vector<unsigned char> RiffImage(const std::vector<Chunk>& chunks) {
  std::vector<unsigned char> v;
  PutId(v, "RIFF");
  // Placeholder, overwritten once all the chunks are in.
  Put32(v, 0);
  PutId(v, "WAVE");
  for (const Chunk& c : chunks) {
    PutId(v, c.id);
    Put32(v, static_cast<uint32_t>(c.body.size()));
    v.insert(v.end(), c.body.begin(), c.body.end());
    // The pad byte is not counted in the chunk's own size field but is counted in the RIFF size.
    if (c.body.size() & 1) v.push_back(0);
  }
  // Counts everything after the first eight bytes, which are "RIFF" and this size field.
  const uint32_t size = static_cast<uint32_t>(v.size() - 8);
  std::memcpy(&v[4], &size, 4);
  return v;
}

// A converter over its own copy of a memory image.
struct MemoryConverter {
  std::vector<unsigned char> image;
  LmLib::StreamSource source{};
  LmLib::SoundConverter converter{};
  // Stays -1 until the converter opens; 0 means open, and only then does the destructor close the
  // converter.
  int opened = -1;
  explicit MemoryConverter(const std::vector<unsigned char>& bytes, int excluded = 0,
                           int bytesPerSample = 2, int alternativeOggOpen = 0)
      : image(bytes) {
    // The source reads from image, this object's own copy, so the caller's vector may go away; if
    // the source cannot be made, opened stays -1.
    if (LmLib::MakeMemoryStreamSource(&source, image.data(), static_cast<int>(image.size())) != 0)
      return;
    opened = LmLib::OpenSoundConverter(&converter, &source, excluded, bytesPerSample,
                                       alternativeOggOpen);
  }
  ~MemoryConverter() {
    if (opened == 0) LmLib::CloseSoundConverter(&converter);
    if (source.ops.close) source.ops.close(source.handle);
  }
  // Reads at most chunk bytes at a time until ReadConverted returns 0 or less, so a failing read
  // ends the output just as the end of the data does.
  std::vector<unsigned char> ReadAll(int chunk = 1000) {
    std::vector<unsigned char> out;
    std::vector<unsigned char> buffer(static_cast<size_t>(chunk));
    int n;
    while ((n = LmLib::ReadConverted(&converter, buffer.data(), chunk)) > 0)
      out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    return out;
  }
};

// Largest difference between two sample runs over their common length.
inline int MaxDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b,
                         size_t from = 0) {
  int worst = 0;
  for (size_t i = from; i < a.size() && i < b.size(); ++i) {
    // Computed in int, so even -32768 against 32767, a difference of 65535, cannot overflow.
    int d = a[i] - b[i];
    if (d < 0) d = -d;
    if (d > worst) worst = d;
  }
  return worst;
}

}  // namespace soundtest
