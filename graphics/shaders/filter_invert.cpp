// The invert filter in software and the start-up self-test that decides whether filters may
// read and write one graphic in a single pass.
#include <cstring>

#include "graphics/device/device_ops.h"
#include "graphics/draw_target.h"
#include "graphics/graphic_record.h"
#include "graphics/shaders/filters.h"
#include "image/base_image.h"
#include "image/memimg.h"

namespace LmLib {

namespace {

// Locked pixels in the byte order blue, green, red, fourth byte.
bool IsBgra32(const ColorFormat& f) {
  return f.bytesPerPixel == 4 && f.redShift == 16 && f.greenShift == 8 && f.blueShift == 0;
}

// Red, green and blue complemented, alpha kept, in 32-bit pixels.
void InvertRows(unsigned char* pixels, int pitch, int width, int height) {
  for (int y = 0; y < height; y++) {
    auto* row = reinterpret_cast<uint32_t*>(pixels + (size_t)y * pitch);
    for (int x = 0; x < width; x++) row[x] ^= 0x00FFFFFFu;
  }
}

// Software graphics: their pixels are the graphic's view of its software image.
int InvertSoftwareImages(GraphicRecord* src, GraphicRecord* dst) {
  MEMIMG* from = &src->softView;
  MEMIMG* to = &dst->softView;
  if (!MemImgIsValid(from) || !MemImgIsValid(to) || MemImgBytesPerPixel(from->base) != 4 ||
      MemImgBytesPerPixel(to->base) != 4)
    return -1;
  for (int y = 0; y < from->height; y++)
    memmove(to->pixels + (size_t)y * to->base->pitch, from->pixels + (size_t)y * from->base->pitch,
            (size_t)from->width * 4);
  InvertRows(to->pixels, to->base->pitch, from->width, from->height);
  return 0;
}

}  // namespace

int InvertGraphicSoftware(int source, int dest) {
  GraphicRecord* src = GraphicCheck(source);
  GraphicRecord* dst = GraphicCheck(dest);
  if (!src || !dst || dst->width < src->width || dst->height < src->height) return -1;
  if (!Direct3DActive) return InvertSoftwareImages(src, dst);
  // One lock at a time: the source goes through a copy, which also makes source = dest safe.
  IntRect rect = {0, 0, src->width, src->height};
  BaseImage locked, copy;
  if (LockTargetPixels(&rect, &locked, source, 1) < 0) return -1;
  int result = -1;
  if (IsBgra32(locked.format) && CreateArgb32Image(src->width, src->height, &copy) == 0) {
    for (int y = 0; y < src->height; y++)
      memcpy(static_cast<unsigned char*>(copy.pixels) + (size_t)y * copy.pitch,
             static_cast<unsigned char*>(locked.pixels) + (size_t)y * locked.pitch,
             (size_t)src->width * 4);
    result = 0;
  }
  UnlockTargetPixels();
  if (result < 0) return -1;
  InvertRows(static_cast<unsigned char*>(copy.pixels), copy.pitch, copy.width, copy.height);
  result = -1;
  if (LockTargetPixels(&rect, &locked, dest, 0) == 0) {
    if (IsBgra32(locked.format)) {
      for (int y = 0; y < src->height; y++)
        memcpy(static_cast<unsigned char*>(locked.pixels) + (size_t)y * locked.pitch,
               static_cast<unsigned char*>(copy.pixels) + (size_t)y * copy.pitch,
               (size_t)src->width * 4);
      result = 0;
    }
    UnlockTargetPixels();
  }
  ReleaseBaseImage(&copy);
  return result;
}

void RunFilterSelfTest() {
  InPlaceFilterOk = 0;
  static const unsigned char kColors[4][3] = {
      {204, 168, 80}, {128, 100, 245}, {66, 222, 143}, {34, 255, 78}};
  int graphic = MakeDrawableGraphic(8, 8, 0);
  BaseImage input, output;
  bool haveInput = CreateArgb32Image(8, 8, &input) == 0;
  bool haveOutput = CreateArgb32Image(8, 8, &output) == 0;
  bool readBack = false;
  if (graphic >= 0 && haveInput && haveOutput) {
    for (int i = 0; i < 4; i++) {
      auto* p = static_cast<unsigned char*>(input.pixels) + (size_t)i * input.pitch + (size_t)i * 4;
      p[0] = kColors[i][2], p[1] = kColors[i][1], p[2] = kColors[i][0], p[3] = 255;
    }
    if (TransferImage(&input, nullptr, 0, 0, graphic, 0, 0) == 0) {
      InPlaceFilterOk = 1;
      InvertGraphic(graphic);
      InPlaceFilterOk = 0;
      IntRect rect = {0, 0, 8, 8};
      BaseImage locked;
      if (LockTargetPixels(&rect, &locked, graphic, 1) == 0) {
        if (IsBgra32(locked.format)) {
          for (int y = 0; y < 8; y++)
            memcpy(static_cast<unsigned char*>(output.pixels) + (size_t)y * output.pitch,
                   static_cast<unsigned char*>(locked.pixels) + (size_t)y * locked.pitch, 32);
          readBack = true;
        }
        UnlockTargetPixels();
      }
    }
  }
  if (readBack) {
    int correct = 0;
    for (int i = 0; i < 4; i++) {
      const unsigned char* p =
          static_cast<unsigned char*>(output.pixels) + (size_t)i * output.pitch + (size_t)i * 4;
      for (int c = 0; c < 3; c++) {
        int sum = kColors[i][c] + p[2 - c];
        correct += sum >= 254 && sum <= 256;
      }
    }
    if (correct == 12) InPlaceFilterOk = 1;
  }
  if (graphic >= 0) DeleteGraphic(graphic);
  if (haveInput) ReleaseBaseImage(&input);
  if (haveOutput) ReleaseBaseImage(&output);
}

}  // namespace LmLib
