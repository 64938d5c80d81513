// MPEG audio frame headers, ID3 tags and the frame walk.
#include "sound/mp3_frames.h"

#include <cstring>

namespace LmLib {

namespace {

// kbit/s by [MPEG-1?][layer-1][index]; index 0 (free format) and 15 are not usable.
const int kBitrates[2][3][16] = {
    {// MPEG-2 (and 2.5)
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, -1},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1}},
    {// MPEG-1
     {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, -1},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1}}};
const int kSampleRates[2][3] = {{22050, 24000, 16000}, {44100, 48000, 32000}};

// A later frame belongs to the same stream only when it has the first frame's version, layer
// and rate; anything else is taken for stray bytes that happen to look like a header.
bool SameStream(const Mp3FrameHeader& a, const Mp3FrameHeader& b) {
  return a.mpeg1 == b.mpeg1 && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

}  // namespace

int DecodeMp3Header(const unsigned char* p, Mp3FrameHeader* h) {
  if (p[0] != 0xFF || p[1] < 0xF0) return -1;
  const int mpeg1 = (p[1] >> 3) & 1;
  const int layerBits = (p[1] >> 1) & 3;
  if (layerBits == 0) return -1;
  const int layer = 4 - layerBits;
  const int bitrateIndex = p[2] >> 4;
  const int rateIndex = (p[2] >> 2) & 3;
  if (bitrateIndex == 15 || rateIndex == 3) return -1;
  h->mpeg1 = mpeg1;
  h->layer = layer;
  h->bitrateKbps = kBitrates[mpeg1][layer - 1][bitrateIndex];
  h->sampleRate = kSampleRates[mpeg1][rateIndex];
  h->padding = (p[2] >> 1) & 1;
  h->channels = (p[3] >> 6) == 3 ? 1 : 2;
  if (layer == 3) {
    h->length = static_cast<uint32_t>((mpeg1 ? 144000 : 72000) * h->bitrateKbps / h->sampleRate +
                                      h->padding);
    h->samples = mpeg1 ? 1152 : 576;
  } else if (layer == 2) {
    h->length = static_cast<uint32_t>(144000 * h->bitrateKbps / h->sampleRate + h->padding);
    h->samples = 1152;
  } else {
    h->length = static_cast<uint32_t>((12000 * h->bitrateKbps / h->sampleRate + h->padding) * 4);
    h->samples = 384;
  }
  return 0;
}

int Mp3AudioRange(const unsigned char* head, size_t headSize, const unsigned char* tail,
                  uint64_t fileSize, uint64_t* start, uint64_t* audioSize) {
  uint64_t begin = 0;
  uint64_t end = fileSize;
  if (headSize >= 10 && memcmp(head, "ID3", 3) == 0) {
    // Sync-safe size: seven bits per byte.
    const uint64_t tagSize = (static_cast<uint64_t>(head[6] & 0x7F) << 21) |
                             ((head[7] & 0x7F) << 14) | ((head[8] & 0x7F) << 7) | (head[9] & 0x7F);
    begin = tagSize + 10;
    if (head[3] == 4 && (head[5] & 0x10)) begin += 10;  // version 4 footer
    if (begin > fileSize) return -1;
  }
  if (fileSize > 128 && tail && memcmp(tail, "TAG", 3) == 0) end = fileSize - 128;
  if (end < begin) end = begin;
  *start = begin;
  *audioSize = end - begin;
  return 0;
}

int WalkMp3Frames(const unsigned char* data, size_t size, Mp3Walk* walk) {
  memset(walk, 0, sizeof(*walk));
  bool found = false;
  size_t at = 0;
  while (at + 4 <= size) {
    Mp3FrameHeader h;
    if (DecodeMp3Header(data + at, &h) != 0 || h.layer != 3 ||
        (found && !SameStream(walk->first, h))) {
      ++at;
      continue;
    }
    if (h.length == 0) return -1;
    if (!found) {
      // The first frame must lead to another header (or to the end of the data), so that a
      // stray 0xFF byte in other data is not taken for MP3.
      const size_t next = at + h.length;
      Mp3FrameHeader n;
      const bool confirmed =
          next == size || (next + 4 <= size && DecodeMp3Header(data + next, &n) == 0 &&
                           n.layer == 3 && SameStream(h, n));
      if (!confirmed) {
        ++at;
        continue;
      }
      walk->first = h;
      walk->firstOffset = static_cast<uint32_t>(at);
      found = true;
    }
    walk->frames++;
    walk->totalSamples += h.samples;
    at += h.length;
  }
  return found ? 0 : -1;
}

}  // namespace LmLib
