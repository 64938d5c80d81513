// SaveScreenPng: the current draw target read back (the render target through the device, or
// the software image) and written as an 8-bit RGB PNG, RGBA for a drawable graphic with alpha.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "LmLib.h"
#include "core/log_lines.h"
#include "base/lifecycle.h"
#include "core/memory.h"
#include "graphics/draw_target.h"
#include "graphics/graphics_settings.h"
#include "image/color_format.h"
#include "platform/file.h"

namespace LmLib {

namespace {

// Everything the write touches lives here, in the caller's frame, so that a libpng error (a
// longjmp out of the write) leaves it where the caller releases it.
struct PngWrite {
  PlatformFile file;
  int failed;
  png_structp png;
  png_infop info;
};

void PngWriteData(png_structp png, png_bytep data, png_size_t length) {
  auto* w = static_cast<PngWrite*>(png_get_io_ptr(png));
  if (PlatformFileWrite(w->file, data, (uint32_t)length) != (int64_t)length) {
    w->failed = 1;
    png_error(png, "write");
  }
}

void PngFlush(png_structp) {}

void PngQuiet(png_structp, png_const_charp) {}

// The target as 8-bit RGB or RGBA rows, top row first; null when memory runs out.
uint8_t* CopyPixels(const BaseImage& image, int channels) {
  const int w = image.width, h = image.height, bytes = image.format.bytesPerPixel;
  auto* out = static_cast<uint8_t*>(TrackedAlloc((uint32_t)(w * h * channels), "", 0));
  if (!out) return nullptr;
  for (int y = 0; y < h; y++) {
    const uint8_t* row = static_cast<const uint8_t*>(image.pixels) + (size_t)y * image.pitch;
    uint8_t* dst = out + (size_t)y * w * channels;
    for (int x = 0; x < w; x++, row += bytes, dst += channels) {
      uint32_t v = 0;
      for (int i = 0; i < bytes && i < 4; i++) v |= (uint32_t)row[i] << (8 * i);
      int r, g, b, a;
      UnpackColor(&image.format, v, &r, &g, &b, &a);
      dst[0] = (uint8_t)r;
      dst[1] = (uint8_t)g;
      dst[2] = (uint8_t)b;
      if (channels == 4) dst[3] = (uint8_t)a;
    }
  }
  return out;
}

int WritePng(const char* fileName, const uint8_t* pixels, int w, int h, int channels) {
  PngWrite write = {};
  write.file = PlatformFileOpen(fileName, kFileCreateAlways);
  if (!write.file) return -1;
  png_bytep* rows = static_cast<png_bytep*>(TrackedAlloc((uint32_t)(h * sizeof(png_bytep)), "", 0));
  write.png =
      rows ? png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngQuiet, PngQuiet) : nullptr;
  write.info = write.png ? png_create_info_struct(write.png) : nullptr;
  volatile int result = -1;
  if (write.info && !setjmp(png_jmpbuf(write.png))) {
    for (int y = 0; y < h; y++) rows[y] = const_cast<png_bytep>(pixels + (size_t)y * w * channels);
    png_set_write_fn(write.png, &write, PngWriteData, PngFlush);
    png_set_IHDR(write.png, write.info, (png_uint_32)w, (png_uint_32)h, 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(write.png, write.info);
    png_write_image(write.png, rows);
    png_write_end(write.png, write.info);
    result = 0;
  }
  if (write.png) png_destroy_write_struct(&write.png, write.info ? &write.info : nullptr);
  if (rows) TrackedFree(rows);
  PlatformFileClose(write.file);
  // A half-written file is worse than none: it would load as a damaged picture.
  if (result < 0) PlatformFileDelete(fileName);
  return result;
}

}  // namespace

int SaveScreenPng(const char* fileName) {
  ClearLastError();
  if (!LibraryInitialised || !GraphicsStarted) return -1;
  if (!fileName || !*fileName) return -1;
  const int target = ScreenState.drawTarget;
  IntRect all = {0, 0, ScreenState.targetWidth, ScreenState.targetHeight};
  BaseImage image;
  if (LockTargetPixels(&all, &image, -1, 1) < 0) {
    LogAddFormat("画面の読み込みに失敗しました ( PNG 保存: %s )", fileName);
    return -1;
  }
  // Screens have no meaningful alpha; a drawable graphic made with alpha keeps it.
  const int channels = target >= 0 && image.format.alphaBitCount ? 4 : 3;
  uint8_t* pixels = CopyPixels(image, channels);
  const int w = image.width, h = image.height;
  UnlockTargetPixels();
  int result = pixels ? WritePng(fileName, pixels, w, h, channels) : -1;
  if (pixels) TrackedFree(pixels);
  if (result < 0) LogAddFormat("PNG ファイルの書き出しに失敗しました: %s", fileName);
  return result;
}

}  // namespace LmLib
