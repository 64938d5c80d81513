#pragma once
// A pixel buffer in main memory with its layout: what the image readers produce and what texture
// filling, software surfaces and DIB output consume.
#include <cstdint>

#include "image/color_format.h"

namespace LmLib {

struct BaseImage {
  ColorFormat format;
  int32_t width;
  int32_t height;
  int32_t pitch;      // bytes between rows; 0 for block-compressed images
  void* pixels;       // TrackedAlloc block owned by the holder (see ImageFromDib)
  int32_t mipLevels;  // levels stored one after another in pixels; 0 without a mip chain
};

// Limits every reader applies before allocating, so a forged header cannot ask for a huge block:
// no side above kMaxImageSide and no buffer above kMaxImageBytes.
constexpr int32_t kMaxImageSide = 32768;
constexpr uint32_t kMaxImageBytes = 256u << 20;

int CreateBaseImage(int width, int height, const ColorFormat* format, BaseImage* image);
int CreateArgb32Image(int width, int height, BaseImage* image);
int CreateXrgb32Image(int width, int height, BaseImage* image);
int ReleaseBaseImage(BaseImage* image);
uint32_t BaseImageDataSize(const BaseImage* image);

// The base-image layer's started flag: −1 when already started / not started.
int BaseImageStart();
int BaseImageEnd();

}  // namespace LmLib
