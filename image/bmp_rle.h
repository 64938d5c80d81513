#pragma once
// Run-length bitmap data (RLE8 and RLE4) into one byte per pixel.
#include <cstddef>
#include <cstdint>

#include "image/base_image.h"

namespace LmLib {

// image->width and image->height are set; fills pixels (cleared first) and pitch. Runs, deltas
// and literals that leave the image are cut at its edge; data that ends early ends the decode.
int DecodeBmpRle(bool rle4, bool topDown, const uint8_t* data, size_t size, BaseImage* image);

}  // namespace LmLib
