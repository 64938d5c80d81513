#pragma once
// Software images: a MEMIMG is a view into a shared MemImgBase that holds the pixels, the pitch
// and the layout. Views derived from a rectangle share the pixels of their source.
#include <cstdint>

#include "core/handle.h"
#include "image/base_image.h"
#include "image/color_format.h"
#include "image/convert_pixels.h"

namespace LmLib {

constexpr uint32_t kMemImgValidMark = 0x12345678;

struct MemImgBase {
  int refCount;
  int width, height;
  int pitch;
  int pitchExponent;  // n when the pitch is exactly 2^n, else -1
  const ColorFormat* format;
  uint32_t transparent;  // a pixel value in the image's format
  int type;              // 0 16-bit colour, 1 32-bit colour, 2 8-bit value, 3 16-bit value
  int palette;
  int paletteUsed;
  int alpha;
  int externalPixels;
  uint8_t* paletteTable;  // 2048 bytes: two halves of 1024
  uint8_t* paletteSecond;
  uint8_t* pixels;
};

struct MEMIMG {
  uint32_t validMark;
  int width, height;
  uint8_t* pixels;  // the view's top-left pixel
  MemImgBase* base;
};

int MemImgCreate(MEMIMG* view, int width, int height, int pitch, uint32_t transparent, int type,
                 int paletteFlag, int alphaFlag, void* externalPixels);
int MemImgCreateScreen(MEMIMG* view, int width, int height, int type);
int MemImgSetScreenType(int type);
int MemImgScreenType();
void MemImgDerive(MEMIMG* view, const MEMIMG* source, int x, int y, int width, int height);
int MemImgIsValid(const MEMIMG* view);
void MemImgRelease(MEMIMG* view);
int MemImgBytesPerPixel(const MemImgBase* base);
int MemImgFill(MEMIMG* view, const ImageRect* rect, uint32_t value);
int MemImgCopy(MEMIMG* dest, const MEMIMG* source, const ImageRect* sourceRect, int destX,
               int destY);
int MemImgFromImage(BaseImage* image, BaseImage* alphaImage, MEMIMG* view, int sourceX, int sourceY,
                    int width, int height, int destX, int destY, int colorKeyFlag);
const ColorFormat* MemImgFormatFor(int type, int alphaFlag, int paletteFlag);
int MemImgBuildTables();
extern int MemImgProductTable[256][256];  // [a][b] = a * b / 255
void MemImgDraw(MEMIMG* dest, const MEMIMG* source, int parameter);

// The values the drawing code hands to the software path; stored, read by nothing else.
struct MemImgDrawSettingsRecord {
  ImageRect drawArea;
  int blendMode, blendParameter;
  int brightRed, brightGreen, brightBlue;
  const MEMIMG* blendImage;
  int blendX, blendY, blendBorderParameter, blendBorderRange;
};
extern MemImgDrawSettingsRecord MemImgDrawSettings;
void MemImgSetDrawArea(const ImageRect* area);
void MemImgSetBlendMode(int mode, int parameter);
void MemImgSetBrightness(int red, int green, int blue);
void MemImgSetBlendImage(const MEMIMG* image, int x, int y, int borderParameter, int borderRange);

// Soft image handles: a HandleHeader followed by one BaseImage.
struct SoftImageRecord {
  HandleHeader header;
  BaseImage image;
};
extern HandleTable SoftImageTable;
int SoftImageTableStart();
int SoftImageTableEnd();

}  // namespace LmLib
