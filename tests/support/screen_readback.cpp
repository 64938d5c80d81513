/*
 * The back screen is locked, its pixels are turned into 0xRRGGBB with the lock's own colour
 * format, and the lock is released. Alpha is discarded.
 */
#include "screen_readback.h"

#include <cstring>

#include "graphics/draw_target.h"
#include "image/color_format.h"

namespace lmtest {

std::vector<uint32_t> ReadBackScreen(int x, int y, int w, int h) {
  std::vector<uint32_t> out(static_cast<size_t>(w) * h, 0xDEADBEEF);
  // The locked rectangle runs from the origin to the far corner of the requested area, so x and y
  // are added when indexing.
  LmLib::IntRect r = {0, 0, x + w, y + h};
  LmLib::BaseImage image;
  // On failure the marker pixels are returned and no unlock is done, as nothing was locked.
  if (LmLib::LockTargetPixels(&r, &image, LmLib::kBackScreen, 1) != 0) return out;
  const LmLib::ColorFormat& f = image.format;
  for (int row = 0; row < h; row++)
    for (int column = 0; column < w; column++) {
      const uint8_t* p = static_cast<const uint8_t*>(image.pixels) +
                         static_cast<size_t>(row + y) * image.pitch +
                         static_cast<size_t>(column + x) * f.bytesPerPixel;
      uint32_t v = 0;
      // Only bytesPerPixel bytes are copied into the low end of v, the rest staying zero, which
      // matches the packed value on a little-endian host.
      std::memcpy(&v, p, f.bytesPerPixel);
      int red, green, blue, alpha;
      LmLib::UnpackColor(&f, v, &red, &green, &blue, &alpha);
      out[static_cast<size_t>(row) * w + column] = static_cast<uint32_t>(red) << 16 |
                                                   static_cast<uint32_t>(green) << 8 |
                                                   static_cast<uint32_t>(blue);
    }
  LmLib::UnlockTargetPixels();
  return out;
}

}  // namespace lmtest
