// WAV files read directly: PCM as it is, 32-bit IEEE float converted to 16-bit PCM.
#include <cstring>

#include "core/memory.h"
#include "core/number.h"
#include "sound/converter_readers.h"

namespace LmLib {

namespace {

uint32_t Get32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

struct ChunkHeader {
  char id[4];
  uint32_t size;
};

int ReadChunkHeader(SoundConverter* c, ChunkHeader* h) {
  unsigned char raw[8];
  if (SourceRead(c, raw, 8) != 0) return -1;
  memcpy(h->id, raw, 4);
  h->size = Get32(raw + 4);
  return 0;
}

bool IsId(const ChunkHeader& h, const char* id) { return memcmp(h.id, id, 4) == 0; }

// The source position, -1 when the source cannot tell it.
int64_t Here(SoundConverter* c) {
  int at = c->source.ops.tell(c->source.handle);
  return at < 0 ? -1 : at;
}

}  // namespace

int ReadWavChunks(SoundConverter* c) {
  const int64_t sourceSize = SourceSize(c);
  if (sourceSize < 12) return -1;
  unsigned char riff[12];
  if (SourceRead(c, riff, 12) != 0) return -1;
  if (memcmp(riff, "RIFF", 4) != 0 || memcmp(riff + 8, "WAVE", 4) != 0) return -1;

  ChunkHeader h;
  if (ReadChunkHeader(c, &h) != 0) return -1;
  // Broadcast-wave files put their "bext" chunk first; nothing else may precede "fmt ".
  if (IsId(h, "bext")) {
    const int64_t at = Here(c);
    const uint64_t skip = h.size + (h.size & 1u);
    if (at < 0 || at + static_cast<int64_t>(skip) > sourceSize) return -1;
    if (SourceSeek(c, static_cast<uint32_t>(at + skip)) != 0) return -1;
    if (ReadChunkHeader(c, &h) != 0) return -1;
  }
  if (!IsId(h, "fmt ") || h.size < 16) return -1;
  int64_t at = Here(c);
  if (at < 0 || h.size > sourceSize - at || h.size > 0x10000) return -1;
  // Room for the full 18-byte record even when the file stores only 16 bytes.
  const uint32_t keep = h.size < sizeof(PcmFormat) ? sizeof(PcmFormat) : h.size;
  c->sourceFormat = static_cast<unsigned char*>(TrackedAllocZeroed(keep, "", 0));
  if (!c->sourceFormat) return -1;
  c->sourceFormatSize = h.size;
  if (SourceRead(c, c->sourceFormat, h.size) != 0) return -1;
  if (h.size & 1u) SourceSeek(c, static_cast<uint32_t>(at + h.size + 1));

  for (;;) {
    if (ReadChunkHeader(c, &h) != 0) return -1;
    at = Here(c);
    if (at < 0) return -1;
    if (IsId(h, "data")) {
      // A data chunk that claims more than the file holds is damaged.
      if (h.size > sourceSize - at) return -1;
      c->dataStart = static_cast<uint32_t>(at);
      c->dataSize = h.size;
      return 0;
    }
    const uint64_t skip = static_cast<uint64_t>(h.size) + (h.size & 1u);
    if (at + static_cast<int64_t>(skip) > sourceSize) return -1;
    if (SourceSeek(c, static_cast<uint32_t>(at + skip)) != 0) return -1;
  }
}

int16_t FloatSampleTo16(float x) {
  const float v = x * 32768.0f;
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  if (v != v) return 0;  // NaN carries no sound
  return static_cast<int16_t>(FloatToInt(v));
}

int OpenWavReader(SoundConverter* c) {
  if (ReadWavChunks(c) != 0) return -1;
  const unsigned char* f = c->sourceFormat;
  const uint16_t tag = Get16(f);
  const uint16_t channels = Get16(f + 2);
  const uint32_t rate = Get32(f + 4);
  const uint16_t align = Get16(f + 12);
  const uint16_t bits = Get16(f + 14);
  // Shapes no device plays are refused here rather than failing later in a stream buffer.
  if (channels == 0 || channels > 16 || rate == 0 || rate > 768000 || align == 0) return -1;
  if (tag == kWaveFormatPcm) {
    memcpy(&c->outputFormat, f, sizeof(PcmFormat));
    if (c->sourceFormatSize == 16) {
      c->outputFormat.extraSize = 0;
      c->outputFormat.bitsPerSample = static_cast<uint16_t>(align / channels * 8);
    }
    if (c->outputFormat.bitsPerSample == 0 || c->outputFormat.bitsPerSample > 32) return -1;
    c->outputFormat.extraSize = 0;
    // The rate in bytes follows from the shape; a wrong stored value would upset the buffers.
    c->outputFormat.avgBytesPerSec = static_cast<uint32_t>(align) * rate;
    // A block a second (at least one sample frame, at most a few megabytes for absurd rates).
    uint32_t size = c->outputFormat.avgBytesPerSec;
    if (size > (4u << 20)) size = 4u << 20;
    c->blockSize = size - size % align;
  } else if (tag == kWaveFormatFloat) {
    if (bits != 32 || align != channels * 4u) return -1;
    c->isFloat = 1;
    c->outputFormat = MakePcmFormat(channels, rate, 16);
    uint32_t size = static_cast<uint32_t>(align) * rate;
    if (size > (8u << 20)) size = 8u << 20;
    size -= size % align;
    c->floatBufferSize = size;
    c->floatBuffer = static_cast<unsigned char*>(TrackedAlloc(size, "", 0));
    if (!c->floatBuffer) return -1;
    c->blockSize = size / 2;
  } else {
    return -1;
  }
  return SourceSeek(c, c->dataStart);
}

int RefillWav(SoundConverter* c) {
  const uint64_t end = static_cast<uint64_t>(c->dataStart) + c->dataSize;
  const int64_t here = Here(c);
  if (here < 0 || static_cast<uint64_t>(here) >= end) return 0;
  uint64_t left = end - static_cast<uint64_t>(here);
  if (!c->isFloat) {
    uint32_t n = left < c->blockSize ? static_cast<uint32_t>(left) : c->blockSize;
    return static_cast<int>(c->source.ops.read(c->block, 1, n, c->source.handle));
  }
  // Whole source samples only: a partial sample at the end of the data is dropped.
  uint32_t n = left < c->floatBufferSize ? static_cast<uint32_t>(left) : c->floatBufferSize;
  n -= n % 4u;
  if (n == 0) return 0;
  uint32_t got = static_cast<uint32_t>(c->source.ops.read(c->floatBuffer, 1, n, c->source.handle));
  got -= got % 4u;
  int16_t* out = reinterpret_cast<int16_t*>(c->block);
  for (uint32_t i = 0; i < got / 4; ++i) {
    float x;
    memcpy(&x, c->floatBuffer + i * 4, 4);
    out[i] = FloatSampleTo16(x);
  }
  return static_cast<int>(got / 2);
}

int SeekWav(SoundConverter* c, uint64_t target) {
  uint64_t sourceOffset = c->isFloat ? target * 2 : target;
  if (sourceOffset > c->dataSize) sourceOffset = c->dataSize;
  return SourceSeek(c, static_cast<uint32_t>(c->dataStart + sourceOffset));
}

uint64_t WavLength(const SoundConverter* c) {
  return c->isFloat ? (c->dataSize - c->dataSize % 4u) / 2 : c->dataSize;
}

void CloseWav(SoundConverter* c) {
  if (c->floatBuffer) TrackedFree(c->floatBuffer);
  c->floatBuffer = nullptr;
  c->floatBufferSize = 0;
}

}  // namespace LmLib
