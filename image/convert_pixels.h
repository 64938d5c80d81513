#pragma once
// The one converter between pixel layouts, used by texture filling, software surfaces and DIB
// output, and the BaseImage operations built on it.
#include <cstdint>

#include "image/base_image.h"
#include "image/color_format.h"

namespace LmLib {

// Right and bottom are exclusive.
struct ImageRect {
  int32_t left, top, right, bottom;
};

// Copies rect of the source to (destX, destY) of the destination, converting every pixel.
// Returns 0, −1 for an empty rectangle or a layout it cannot convert, or, for the index copy
// between palette buffers, the largest index copied. Never allocates.
int ConvertPixels(void* destPixels, int destPitch, const ColorFormat* destFormat,
                  const void* srcPixels, int srcPitch, const ColorFormat* srcFormat,
                  const void* alphaPixels, int alphaPitch, const ColorFormat* alphaFormat,
                  int destX, int destY, const ImageRect* rect, int colorKeyFlag, uint32_t keyColor,
                  int blackFlag, int alphaFromRed, int paletteRemap);

int CopyImageRect(int srcX, int srcY, int width, int height, int destX, int destY, BaseImage* src,
                  BaseImage* dest);
int CopyImageAt(int destX, int destY, BaseImage* src, BaseImage* dest);
int ScaleImageRect(int srcLeft, int srcTop, int srcRight, int srcBottom, BaseImage* src,
                   int destLeft, int destTop, int destRight, int destBottom, BaseImage* dest,
                   int bilinear);
int DecompressImage(BaseImage* image);
int ReadImagePixel(BaseImage* image, int x, int y, int* red, int* green, int* blue, int* alpha);
int WriteImagePixel(BaseImage* image, int x, int y, int red, int green, int blue, int alpha);
int MirrorImage(BaseImage* image);
int FlipImage(BaseImage* image);
int HalveImage(const ColorFormat* format, void* destPixels, int destPitch, const void* srcPixels,
               int srcPitch, int srcWidth, int srcHeight);
int ClearImageRect(BaseImage* image, int x, int y, int width, int height);

}  // namespace LmLib
