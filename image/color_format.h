#pragma once
// Pixel layouts: one record describes every buffer the library touches (loaded images, software
// surfaces, textures being filled, screen read-back), plus the two shared lookup tables.
#include <cstdint>

namespace LmLib {

// Block compression codes held in ColorFormat::compression.
enum BlockCompression : uint8_t {
  kCompressionNone = 0,
  kCompressionDxt1 = 1,
  kCompressionDxt2 = 2,
  kCompressionDxt3 = 3,
  kCompressionDxt4 = 4,
  kCompressionDxt5 = 5,
};

struct ColorFormat {
  uint8_t compression;     // BlockCompression
  uint8_t channelCount;    // channel formats only: 1, 2 or 4
  uint8_t bitsPerChannel;  // channel formats only: 8, 16 or 32
  uint8_t floatChannels;   // channel formats only: 1 = floating point
  uint8_t bytesPerPixel;
  uint8_t bitsPerPixel;  // 4 for DXT1, 8 for DXT2..5, 0 for channel formats
  uint8_t unusedShift;
  uint8_t unusedBitCount;
  uint8_t redBitCount, greenBitCount, blueBitCount, alphaBitCount;
  uint8_t redShift, greenShift, blueShift, alphaShift;
  uint32_t redFieldMask, greenFieldMask, blueFieldMask, alphaFieldMask;
  uint32_t unusedFieldMask;
  uint8_t paletteEntries[256][4];  // blue, green, red, fourth byte (alpha or 0)
};

enum TextureFormatKind {
  kTexturePlain16 = 0,
  kTexturePlain32,
  kTextureAlpha16,
  kTextureAlpha32,
  kTextureAlphaTest16,
  kTextureAlphaTest32,
  kTextureCompressed1,
  kTextureCompressed2,
  kTextureCompressed3,
  kTextureCompressed4,
  kTextureCompressed5,
  kTextureTarget16,
  kTextureTarget32,
  kTextureTargetAlpha32,
  kTextureAbgr16,
  kTextureAbgr16Float,
  kTextureAbgr32Float,
  kTextureOneChannel8,
  kTextureOneChannel16,
  kTextureOneChannel16Float,
  kTextureOneChannel32Float,
  kTextureTwoChannel8,
  kTextureTwoChannel16,
  kTextureTwoChannel16Float,
  kTextureTwoChannel32Float,
  kTextureKindCount,
};

int MakeColorFormat(ColorFormat* format, int bitsPerPixel, uint32_t redMask, uint32_t greenMask,
                    uint32_t blueMask, uint32_t alphaMask, int channelCount, int bitsPerChannel,
                    int floatChannels);
int MakeXrgb32Format(ColorFormat* format);
int MakeArgb32Format(ColorFormat* format);
int MakeRgb24Format(ColorFormat* format);
int MakePalette8Format(ColorFormat* format);
int MakeGray8Format(ColorFormat* format);
void UpdateUnusedMask(ColorFormat* format);

// Lowest set bit of a mask and the run of set bits from there (both stop at 32).
void AnalyseMask(uint32_t mask, uint8_t* shift, uint8_t* bitCount);

uint32_t PackColor(const ColorFormat* format, int red, int green, int blue, int alpha);
int UnpackColor(const ColorFormat* format, uint32_t value, int* red, int* green, int* blue,
                int* alpha);

// Shared read-only formats; null for codes and kinds that are not listed.
const ColorFormat* ColorFormatForDeviceFormat(uint32_t d3dFormat);
const ColorFormat* ColorFormatForTextureKind(int kind);

// True when both describe the same pixel layout (bits per pixel and the four masks).
bool SameColorLayout(const ColorFormat* a, const ColorFormat* b);
// True for a palette (index) format: one byte per pixel.
inline bool IsPaletteFormat(const ColorFormat* format) { return format->bytesPerPixel == 1; }
// True for formats described by masks that ConvertPixels can handle pixel by pixel.
inline bool IsMaskFormat(const ColorFormat* format) {
  return format->channelCount == 0 && format->compression == 0 && format->bytesPerPixel >= 1 &&
         format->bytesPerPixel <= 4;
}

}  // namespace LmLib
