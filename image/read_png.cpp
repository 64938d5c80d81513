// ReadPng: PNG through libpng, straight into the image buffer.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "core/memory.h"
#include "image/image_load.h"
#include "image/reader_io.h"

namespace LmLib {

namespace {

// Everything the decode allocates lives here, in the caller's frame, so that a libpng error
// (a longjmp out of the decode) leaves it where the caller frees it.
struct PngRead {
  StreamSource* source;
  int64_t remaining;  // bytes of the file libpng has not taken yet
  png_structp png;
  png_infop info;
  uint8_t* pixels;
  png_bytep* rows;
  uint8_t* ahead;  // read-ahead buffer: libpng asks for a few bytes at a time, and each read
  size_t aheadAt, aheadEnd;  // of an uncached file is a call into the system
};

constexpr size_t kPngReadAhead = 64 * 1024;

void PngReadData(png_structp png, png_bytep data, png_size_t length) {
  PngRead* r = static_cast<PngRead*>(png_get_io_ptr(png));
  if (int64_t(length) > r->remaining) png_error(png, "Read Error");
  r->remaining -= int64_t(length);
  while (length > 0) {
    if (r->aheadAt == r->aheadEnd) {
      // Large requests go straight into libpng's buffer; small ones refill the read-ahead.
      int64_t left = r->remaining + int64_t(length);
      if (length >= kPngReadAhead || !r->ahead) {
        if (!ReadExact(r->source, data, length)) png_error(png, "Read Error");
        return;
      }
      size_t want = left < int64_t(kPngReadAhead) ? size_t(left) : kPngReadAhead;
      if (!ReadExact(r->source, r->ahead, want)) png_error(png, "Read Error");
      r->aheadAt = 0;
      r->aheadEnd = want;
    }
    size_t take = r->aheadEnd - r->aheadAt < length ? r->aheadEnd - r->aheadAt : length;
    memcpy(data, r->ahead + r->aheadAt, take);
    r->aheadAt += take;
    data += take;
    length -= take;
  }
}

void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// The 16-bit grey layout of grey images that keep a second byte per pixel: the low byte is the
// level of all three colours, the high byte is unused.
void MakeGrey16Format(ColorFormat* f) {
  memset(f, 0, sizeof(*f));
  f->bitsPerPixel = 16;
  f->bytesPerPixel = 2;
  f->redFieldMask = f->greenFieldMask = f->blueFieldMask = 0xFF;
  f->redBitCount = f->greenBitCount = f->blueBitCount = 8;
  f->unusedFieldMask = 0xFF00;
  f->unusedShift = 8;
  f->unusedBitCount = 8;
}

void SetPngFormat(PngRead* r, int colorType, bool expanded, size_t rowBytes, uint32_t width,
                  BaseImage* image) {
  ColorFormat* f = &image->format;
  if (colorType == PNG_COLOR_TYPE_PALETTE && !expanded) {
    MakePalette8Format(f);
    png_colorp palette = nullptr;
    int count = 0;
    if (png_get_PLTE(r->png, r->info, &palette, &count) == 0) count = 0;
    for (int i = 0; i < count && i < 256; i++) {
      f->paletteEntries[i][0] = palette[i].blue;
      f->paletteEntries[i][1] = palette[i].green;
      f->paletteEntries[i][2] = palette[i].red;
      f->paletteEntries[i][3] = 0;
    }
    return;
  }
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    if (rowBytes / 2 < width)
      MakeGray8Format(f);
    else
      MakeGrey16Format(f);
    return;
  }
  MakeRgb24Format(f);
  if (png_get_channels(r->png, r->info) == 4) {
    f->bitsPerPixel = 32;
    f->bytesPerPixel = 4;
    f->alphaFieldMask = 0xFF000000;
    f->alphaShift = 24;
    f->alphaBitCount = 8;
  }
}

int DecodePng(PngRead* r, BaseImage* image) {
  if (setjmp(png_jmpbuf(r->png))) return -1;
  png_set_user_limits(r->png, kMaxImageSide, kMaxImageSide);
  png_set_read_fn(r->png, r, PngReadData);
  png_set_sig_bytes(r->png, 0);
  png_read_info(r->png, r->info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0;
  png_get_IHDR(r->png, r->info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
  png_set_strip_16(r->png);
  png_set_packing(r->png);
  png_set_packswap(r->png);
  bool expanded = false;
  if ((colorType == PNG_COLOR_TYPE_GRAY && depth <= 8) ||
      png_get_valid(r->png, r->info, PNG_INFO_tRNS)) {
    png_set_expand(r->png);
    expanded = true;
  }
  png_set_bgr(r->png);
  png_set_interlace_handling(r->png);
  png_read_update_info(r->png, r->info);
  size_t rowBytes = png_get_rowbytes(r->png, r->info);
  uint64_t size = uint64_t(rowBytes) * height;
  // Deflate expands at most 1032 times and the transforms at most 32 times (1-bit palette with
  // transparency to 4 bytes), so a larger image cannot be in the remaining bytes.
  uint64_t possible = uint64_t(r->remaining) * 1032 * 32 + (1u << 20);
  if (width == 0 || height == 0 || size > kMaxImageBytes || size > possible) return -1;
  r->pixels = static_cast<uint8_t*>(TrackedAlloc(uint32_t(size), "", 0));
  r->rows = static_cast<png_bytep*>(TrackedAlloc(uint32_t(height * sizeof(png_bytep)), "", 0));
  if (!r->pixels || !r->rows) return -1;
  for (png_uint_32 y = 0; y < height; y++) r->rows[y] = r->pixels + size_t(y) * rowBytes;
  png_read_image(r->png, r->rows);
  png_read_end(r->png, nullptr);
  SetPngFormat(r, colorType, expanded, rowBytes, width, image);
  image->width = int32_t(width);
  image->height = int32_t(height);
  image->pitch = int32_t(rowBytes);
  return 0;
}

}  // namespace

int ReadPng(StreamSource* source, BaseImage* image) {
  uint8_t signature[8];
  int start = SourceTell(source);
  if (!ReadExact(source, signature, 8) || png_sig_cmp(signature, 0, 8) != 0) return -1;
  if (!SourceSeek(source, start, 0)) return -1;
  PngRead r;
  memset(&r, 0, sizeof(r));
  r.source = source;
  r.remaining = SourceRemaining(source);
  if (r.remaining < 0) return -1;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!r.png) return -1;
  r.info = png_create_info_struct(r.png);
  // Without the read-ahead buffer every read goes to the source as it comes.
  r.ahead = static_cast<uint8_t*>(TrackedAlloc(uint32_t(kPngReadAhead), "", 0));
  int result = r.info ? DecodePng(&r, image) : -1;
  png_destroy_read_struct(&r.png, r.info ? &r.info : nullptr, nullptr);
  if (r.ahead) TrackedFree(r.ahead);
  if (r.rows) TrackedFree(r.rows);
  if (result == 0) {
    image->pixels = r.pixels;
  } else if (r.pixels) {
    TrackedFree(r.pixels);
  }
  return result;
}

}  // namespace LmLib
