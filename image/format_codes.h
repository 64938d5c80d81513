#pragma once
// Direct3D 9 format numbers, kept here as plain values so the image code needs no d3d9.h.
#include <cstdint>

namespace LmLib {

enum DeviceFormatCode : uint32_t {
  kFmtR8G8B8 = 20,
  kFmtA8R8G8B8 = 21,
  kFmtX8R8G8B8 = 22,
  kFmtR5G6B5 = 23,
  kFmtX1R5G5B5 = 24,
  kFmtA1R5G5B5 = 25,
  kFmtA4R4G4B4 = 26,
  kFmtR3G3B2 = 27,
  kFmtA8 = 28,
  kFmtA8R3G3B2 = 29,
  kFmtX4R4G4B4 = 30,
  kFmtA2B10G10R10 = 31,
  kFmtA8B8G8R8 = 32,
  kFmtX8B8G8R8 = 33,
  kFmtG16R16 = 34,
  kFmtA2R10G10B10 = 35,
  kFmtA16B16G16R16 = 36,
  kFmtL8 = 50,
  kFmtV8U8 = 60,
  kFmtL16 = 81,
  kFmtR16F = 111,
  kFmtG16R16F = 112,
  kFmtA16B16G16R16F = 113,
  kFmtR32F = 114,
  kFmtG32R32F = 115,
  kFmtA32B32G32R32F = 116,
};

// FourCC codes as the little-endian numbers Direct3D uses.
constexpr uint32_t MakeFourCc(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
         (uint32_t(uint8_t(d)) << 24);
}
constexpr uint32_t kFmtDxt1 = MakeFourCc('D', 'X', 'T', '1');
constexpr uint32_t kFmtDxt2 = MakeFourCc('D', 'X', 'T', '2');
constexpr uint32_t kFmtDxt3 = MakeFourCc('D', 'X', 'T', '3');
constexpr uint32_t kFmtDxt4 = MakeFourCc('D', 'X', 'T', '4');
constexpr uint32_t kFmtDxt5 = MakeFourCc('D', 'X', 'T', '5');

}  // namespace LmLib
