#pragma once
// Image file readers and the load entry points graphic creation uses.
#include <cstdint>

#include "file/stream.h"
#include "image/base_image.h"

namespace LmLib {

// The stream operations in force when a load was requested, so that a load carried out later on
// a loading thread reads the way it would have at request time.
struct LoaderSettings {
  StreamFunctions functions;
  StreamReadOps fileOps;
  StreamReadOps memoryOps;
};

// Takes the snapshot from the installed tables.
void MakeLoaderSettings(LoaderSettings* settings);

// A BITMAPINFO with room for 256 colours, laid out as the platform's (the Windows build checks
// the layout), so DIB callers can pass theirs.
struct DibInfoHeader {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
struct DibInfo {
  DibInfoHeader header;
  uint8_t colors[256][4];  // blue, green, red, reserved; or three 32-bit masks for bit fields
};

// The readers, tried by DecodeImage in this order: 0 = claimed and read, −1 = declined or failed
// (everything they allocated is freed).
int ReadBmp(StreamSource* source, BaseImage* image);
int ReadJpeg(StreamSource* source, BaseImage* image);
int ReadPng(StreamSource* source, BaseImage* image);
int ReadBgra(StreamSource* source, BaseImage* image);
int ReadTga(StreamSource* source, BaseImage* image);
int ReadDds(StreamSource* source, BaseImage* image);

int DecodeImage(const LoaderSettings* settings, StreamSource* source, BaseImage* image);

// Reads a file (fromMemory 0) or a memory block (fromMemory 1). With wantDib set the image is
// handed back as a DIB: *dibInfo (TrackedAlloc, the caller frees it) and *dibBits (TrackedAlloc,
// the caller frees it); image->pixels is then null. Mirror 1 reverses every row.
int LoadBaseImage(const LoaderSettings* settings, const char* fileName, const void* memory,
                  int memorySize, int fromMemory, int wantDib, int mirror, BaseImage* image,
                  DibInfo** dibInfo, void** dibBits);
// 0 both read, 1 main image read without alpha image, −1 main image not read. Alpha mode 0: the
// "_a" file next to fileName; 1: the alpha memory block; other: none.
int LoadBaseImageWithAlpha(const LoaderSettings* settings, const char* fileName, const void* memory,
                           int memorySize, int fromMemory, const void* alphaMemory,
                           int alphaMemorySize, int alphaMode, BaseImage* image,
                           BaseImage* alphaImage, int mirror);
// "chara.png" → "chara_a.png"; a name without "." gets "_a" appended. Returns 0, or −1 (out set
// to "") when the result does not fit in outSize bytes.
int MakeAlphaFileName(char* out, int outSize, const char* fileName);

// 1 = pixels copied (owned by the image), copyFlag = pixels are the caller's bits, −1 = failure.
int ImageFromDib(const DibInfo* info, const void* bits, BaseImage* image, int copyFlag);
// Fills *info (top-down, 8 or 24 bits); 1 = *bits is a new TrackedAlloc block, forceCopy = *bits
// are the image's pixels, −1 = failure.
int ImageToDib(BaseImage* image, DibInfo* info, void** bits, int forceCopy, int forceTrueColor);

// The platform's DIB renderer: draws a DIB (header as stored, colours or masks after it) into a
// top-down 24-bit image. Windows only; elsewhere it declines with −1.
int PlatformDibToRgb24(const DibInfo* info, const void* bits, int width, int height,
                       BaseImage* image);

}  // namespace LmLib
