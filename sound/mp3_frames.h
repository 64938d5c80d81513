#pragma once
// The MP3 framing rules the MP3 reader relies on: where the audio lies between an ID3v2 tag at
// the start and an ID3v1 tag at the end, and the walk over the layer III frame headers that
// counts the samples.
#include <cstddef>
#include <cstdint>

namespace LmLib {

struct Mp3FrameHeader {
  int mpeg1;  // 1 MPEG-1, 0 MPEG-2
  int layer;  // 1..3
  int bitrateKbps;
  int sampleRate;
  int padding;
  int channels;
  uint32_t length;   // bytes of the frame, header included
  uint32_t samples;  // sample frames it decodes to
};

// Decodes the four header bytes at p; 0, or -1 when they are not a valid frame header.
int DecodeMp3Header(const unsigned char* p, Mp3FrameHeader* header);

// The audio range of a whole file of `size` bytes given its first bytes (`head`, at least
// min(size, 10)) and its last 128 bytes (`tail`, null when size <= 128): *start, *size.
// -1 when an ID3v2 tag claims more than the file holds.
int Mp3AudioRange(const unsigned char* head, size_t headSize, const unsigned char* tail,
                  uint64_t fileSize, uint64_t* start, uint64_t* audioSize);

struct Mp3Walk {
  Mp3FrameHeader first;
  uint32_t firstOffset;  // where the first frame starts within the data
  uint64_t frames;
  uint64_t totalSamples;
};

// Walks the layer III frames of the data. 0, or -1 when no frame is found or a frame has a
// length of 0.
int WalkMp3Frames(const unsigned char* data, size_t size, Mp3Walk* walk);

}  // namespace LmLib
