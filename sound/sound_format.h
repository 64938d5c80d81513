#pragma once
// The PCM wave format record every sound path shares: the platform's 18-byte wave format.
#include <cstdint>

namespace LmLib {

#pragma pack(push, 1)
struct PcmFormat {
  uint16_t formatTag;  // 1 = PCM
  uint16_t channels;
  uint32_t samplesPerSec;
  uint32_t avgBytesPerSec;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
  uint16_t extraSize;
};
#pragma pack(pop)
static_assert(sizeof(PcmFormat) == 18, "PcmFormat must match the platform's wave format");

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatFloat = 3;
constexpr uint16_t kWaveFormatMpegLayer3 = 0x55;

// Builds a PCM format of the given shape (block align and bytes per second derived).
inline PcmFormat MakePcmFormat(int channels, uint32_t rate, int bits) {
  PcmFormat f{};
  f.formatTag = kWaveFormatPcm;
  f.channels = static_cast<uint16_t>(channels);
  f.samplesPerSec = rate;
  f.bitsPerSample = static_cast<uint16_t>(bits);
  f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
  f.avgBytesPerSec = f.blockAlign * rate;
  f.extraSize = 0;
  return f;
}

}  // namespace LmLib
