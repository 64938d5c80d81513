// The start-up self-test that decides whether filters may read and write one graphic in a
// single pass.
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
  // Only the size and colour shifts are checked, so the fourth byte may be alpha or padding.
  return f.bytesPerPixel == 4 && f.redShift == 16 && f.greenShift == 8 && f.blueShift == 0;
}

}  // namespace

void RunFilterSelfTest() {
  // Off from the start, so any failure below leaves in-place filtering disabled; it is set only
  // around the inversion and at the end when every check passes.
  InPlaceFilterOk = 0;
  static const unsigned char kColors[4][3] = {
      {204, 168, 80}, {128, 100, 245}, {66, 222, 143}, {34, 255, 78}};
  int graphic = MakeDrawableGraphic(8, 8, 0);
  BaseImage input, output;
  bool haveInput = CreateArgb32Image(8, 8, &input) == 0;
  bool haveOutput = CreateArgb32Image(8, 8, &output) == 0;
  bool readBack = false;
  if (graphic >= 0 && haveInput && haveOutput) {
    // The four colours go on the diagonal, pixel (i, i), stored blue, green, red, alpha; the rest
    // of the 8 x 8 image stays as created.
    for (int i = 0; i < 4; i++) {
      auto* p = static_cast<unsigned char*>(input.pixels) + (size_t)i * input.pitch + (size_t)i * 4;
      p[0] = kColors[i][2], p[1] = kColors[i][1], p[2] = kColors[i][0], p[3] = 255;
    }
    if (TransferImage(&input, nullptr, 0, 0, graphic, 0, 0) == 0) {
      // The inversion reads and writes the same graphic, so it must run with in-place filtering
      // allowed.
      InPlaceFilterOk = 1;
      InvertGraphic(graphic);
      InPlaceFilterOk = 0;
      IntRect rect = {0, 0, 8, 8};
      BaseImage locked;
      if (LockTargetPixels(&rect, &locked, graphic, 1) == 0) {
        if (IsBgra32(locked.format)) {
          // 32 bytes is one row of 8 four-byte pixels.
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
        // An inverted channel plus its original is 255, and 254 to 256 allows one step of
        // rounding: red 204 must read back as 51. p[2 - c] turns the blue-first bytes into
        // red-first order.
        int sum = kColors[i][c] + p[2 - c];
        correct += sum >= 254 && sum <= 256;
      }
    }
    // All 12 checks, 4 pixels times 3 channels, must pass.
    if (correct == 12) InPlaceFilterOk = 1;
  }
  if (graphic >= 0) DeleteGraphic(graphic);
  if (haveInput) ReleaseBaseImage(&input);
  if (haveOutput) ReleaseBaseImage(&output);
}

}  // namespace LmLib
