// The shared formats of every Direct3D format code and every texture kind, built on first use.
#include "image/color_format.h"
#include "image/format_codes.h"

namespace LmLib {

namespace {

// Packed formats give total bits and channel masks. Per-channel formats give bits 0 and instead
// set a channel count, bits per channel and a float flag. Both groups go straight to
// MakeColorFormat.
struct DeviceFormatEntry {
  uint32_t code;
  int bits;
  uint32_t red, green, blue, alpha;
  int channels, bitsPerChannel, isFloat;
};

// DeviceFormatTable matches this array index by index; a lookup searches these codes and returns
// the built entry at the same index.
const DeviceFormatEntry kDeviceFormats[] = {
    {kFmtR8G8B8, 24, 0xFF0000, 0xFF00, 0xFF, 0, 0, 0, 0},
    {kFmtA8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0, 0, 0},
    {kFmtX8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0, 0, 0, 0},
    {kFmtR5G6B5, 16, 0xF800, 0x07E0, 0x001F, 0, 0, 0, 0},
    {kFmtX1R5G5B5, 16, 0x7C00, 0x03E0, 0x001F, 0, 0, 0, 0},
    {kFmtA1R5G5B5, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, 0, 0, 0},
    {kFmtA4R4G4B4, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, 0, 0, 0},
    {kFmtR3G3B2, 8, 0xE0, 0x1C, 0x03, 0, 0, 0, 0},
    {kFmtA8R3G3B2, 16, 0xE0, 0x1C, 0x03, 0xFF00, 0, 0, 0},
    {kFmtX4R4G4B4, 16, 0x0F00, 0x00F0, 0x000F, 0, 0, 0, 0},
    {kFmtA2B10G10R10, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000, 0, 0, 0},
    {kFmtA8B8G8R8, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 0, 0, 0},
    {kFmtX8B8G8R8, 32, 0xFF, 0xFF00, 0xFF0000, 0, 0, 0, 0},
    {kFmtA2R10G10B10, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, 0, 0, 0},
    {kFmtG16R16, 0, 0, 0, 0, 0, 2, 16, 0},
    {kFmtA16B16G16R16, 0, 0, 0, 0, 0, 4, 16, 0},
    {kFmtL8, 0, 0, 0, 0, 0, 1, 8, 0},
    {kFmtV8U8, 0, 0, 0, 0, 0, 2, 8, 0},
    {kFmtL16, 0, 0, 0, 0, 0, 1, 16, 0},
    {kFmtR16F, 0, 0, 0, 0, 0, 1, 16, 1},
    {kFmtG16R16F, 0, 0, 0, 0, 0, 2, 16, 1},
    {kFmtA16B16G16R16F, 0, 0, 0, 0, 0, 4, 16, 1},
    {kFmtR32F, 0, 0, 0, 0, 0, 1, 32, 1},
    {kFmtG32R32F, 0, 0, 0, 0, 0, 2, 32, 1},
    {kFmtA32B32G32R32F, 0, 0, 0, 0, 0, 4, 32, 1},
};
constexpr int kDeviceFormatCount = int(sizeof(kDeviceFormats) / sizeof(kDeviceFormats[0]));

// Lookups hand out pointers into these arrays, so entries stay at fixed addresses for the life of
// the program.
ColorFormat DeviceFormatTable[kDeviceFormatCount];
bool DeviceFormatTableBuilt = false;

ColorFormat TextureKindTable[kTextureKindCount];
bool TextureKindTableBuilt = false;

void BuildDeviceFormatTable() {
  for (int i = 0; i < kDeviceFormatCount; i++) {
    const DeviceFormatEntry& e = kDeviceFormats[i];
    MakeColorFormat(&DeviceFormatTable[i], e.bits, e.red, e.green, e.blue, e.alpha, e.channels,
                    e.bitsPerChannel, e.isFloat);
  }
  // The flag is set only after every entry has been filled.
  DeviceFormatTableBuilt = true;
}

void BuildTextureKindTable() {
  ColorFormat* t = TextureKindTable;
  MakeColorFormat(&t[kTexturePlain16], 16, 0xF800, 0x07E0, 0x001F, 0, 0, 0, 0);
  MakeColorFormat(&t[kTexturePlain32], 32, 0xFF0000, 0xFF00, 0xFF, 0, 0, 0, 0);
  MakeColorFormat(&t[kTextureAlpha16], 16, 0x0F00, 0x00F0, 0x000F, 0xF000, 0, 0, 0);
  MakeColorFormat(&t[kTextureAlpha32], 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0, 0, 0);
  MakeColorFormat(&t[kTextureAlphaTest16], 16, 0x7C00, 0x03E0, 0x001F, 0x8000, 0, 0, 0);
  // Alpha-test 32 shares the 32-bit alpha layout; only the 16-bit alpha-test kind has a different
  // layout, with a single alpha bit.
  t[kTextureAlphaTest32] = t[kTextureAlpha32];
  // The five compressed kinds are consecutive from kTextureCompressed1. Each takes the 32-bit
  // alpha layout and then sets compression to kCompressionDxt1 plus its offset. bitsPerPixel
  // reports the compressed density: 4 for the first kind and 8 for the rest.
  for (int i = 0; i < 5; i++) {
    ColorFormat& f = t[kTextureCompressed1 + i];
    f = t[kTextureAlpha32];
    f.compression = uint8_t(kCompressionDxt1 + i);
    f.bitsPerPixel = i == 0 ? 4 : 8;
  }
  // The render-target kinds reuse the plain and alpha layouts already built above.
  t[kTextureTarget16] = t[kTexturePlain16];
  t[kTextureTarget32] = t[kTexturePlain32];
  t[kTextureTargetAlpha32] = t[kTextureAlpha32];
  struct Channels {
    int kind, count, bits, isFloat;
  };
  const Channels channels[] = {
      {kTextureAbgr16, 4, 16, 0},
      {kTextureAbgr16Float, 4, 16, 1},
      {kTextureAbgr32Float, 4, 32, 1},
      {kTextureOneChannel8, 1, 8, 0},
      {kTextureOneChannel16, 1, 16, 0},
      {kTextureOneChannel16Float, 1, 16, 1},
      {kTextureOneChannel32Float, 1, 32, 1},
      {kTextureTwoChannel8, 2, 8, 0},
      {kTextureTwoChannel16, 2, 16, 0},
      {kTextureTwoChannel16Float, 2, 16, 1},
      {kTextureTwoChannel32Float, 2, 32, 1},
  };
  // Per-channel kinds pass zero bits and masks, so only the channel count, width and float flag
  // shape the format.
  for (const Channels& c : channels)
    MakeColorFormat(&t[c.kind], 0, 0, 0, 0, 0, c.count, c.bits, c.isFloat);
  TextureKindTableBuilt = true;
}

}  // namespace

// A linear search over the 25 entries; an unknown code returns null.
const ColorFormat* ColorFormatForDeviceFormat(uint32_t d3dFormat) {
  if (!DeviceFormatTableBuilt) BuildDeviceFormatTable();
  for (int i = 0; i < kDeviceFormatCount; i++)
    if (kDeviceFormats[i].code == d3dFormat) return &DeviceFormatTable[i];
  return nullptr;
}

const ColorFormat* ColorFormatForTextureKind(int kind) {
  // The range is checked before building, so an out-of-range kind returns null without building
  // the table.
  if (kind < 0 || kind >= kTextureKindCount) return nullptr;
  if (!TextureKindTableBuilt) BuildTextureKindTable();
  return &TextureKindTable[kind];
}

}  // namespace LmLib
