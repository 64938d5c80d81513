// Feeds arbitrary bytes to one image reader (or to DecodeImage), then pushes whatever it accepted
// through the operations the graphics code applies next: DXT decoding, conversion to A8R8G8B8,
// mirroring and DIB output.
#include <cstdint>
#include <cstring>

#include "core/memory.h"
#include "image/convert_pixels.h"
#include "image/image_load.h"

using namespace LmLib;

namespace {

// Chosen at compile time: a build that defines one LM_FUZZ_READER_ macro calls only that reader
// and ignores the settings, and a build without one hands them to DecodeImage.
int RunReader(StreamSource* source, BaseImage* image, const LoaderSettings* settings) {
#if defined(LM_FUZZ_READER_BMP)
  return ReadBmp(source, image);
#elif defined(LM_FUZZ_READER_JPEG)
  return ReadJpeg(source, image);
#elif defined(LM_FUZZ_READER_PNG)
  return ReadPng(source, image);
#elif defined(LM_FUZZ_READER_BGRA)
  return ReadBgra(source, image);
#elif defined(LM_FUZZ_READER_TGA)
  return ReadTga(source, image);
#elif defined(LM_FUZZ_READER_DDS)
  return ReadDds(source, image);
#else
  return DecodeImage(settings, source, image);
#endif
}

void Exercise(BaseImage* image) {
  // A nonzero result from DecompressImage skips every later step.
  if (DecompressImage(image) != 0) return;
  BaseImage argb;
  memset(&argb, 0, sizeof(argb));
  // The 512 cap bounds the cost of the two full-picture copies each input makes.
  if (image->width > 0 && image->height > 0 && image->width <= 512 && image->height <= 512 &&
      CreateArgb32Image(image->width, image->height, &argb) == 0) {
    CopyImageAt(0, 0, image, &argb);
    ImageRect rect = {0, 0, image->width, image->height};
    // Writes into the A8R8G8B8 copy again over the whole picture, with the image itself in the
    // slot that load_fuzz gives to the alpha image.
    ConvertPixels(argb.pixels, argb.pitch, &argb.format, image->pixels, image->pitch,
                  &image->format, image->pixels, image->pitch, &image->format, 0, 0, &rect, 1,
                  0xFF00FF, 0, 0, 0);
    ReleaseBaseImage(&argb);
  }
  MirrorImage(image);
  DibInfo info;
  void* bits = nullptr;
  // Only a result of 1 hands over bits, which are then freed.
  if (ImageToDib(image, &info, &bits, 0, 0) == 1) TrackedFree(bits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The 16 MiB cap keeps size within the int that OpenMemoryStream takes.
  if (size > (1u << 24)) return 0;
  LoaderSettings settings;
  MakeLoaderSettings(&settings);
  MemoryStream* stream = OpenMemoryStream(data, int(size));
  if (!stream) return 0;
  StreamSource source = {settings.memoryOps, reinterpret_cast<StreamHandle>(stream)};
  BaseImage image;
  // Zeroed so pixels stays null unless a reader sets it, which the trap on a declined read depends
  // on.
  memset(&image, 0, sizeof(image));
  if (RunReader(&source, &image, &settings) == 0) {
    Exercise(&image);
    ReleaseBaseImage(&image);
  } else if (image.pixels) {
    __builtin_trap();  // a declining reader must not leave pixels behind
  }
  // Closed through the source's own ops, whether the read succeeded or not.
  source.ops.close(source.handle);
  return 0;
}
