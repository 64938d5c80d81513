// The platform's DIB renderer: GDI draws a DIB of any kind into a top-down 24-bit DIB section.
#include <windows.h>

#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "image/image_load.h"

namespace LmLib {

// The reinterpret_cast of info to BITMAPINFO in the SetDIBitsToDevice call relies on these sizes
// matching: the header first, then 256 four-byte colour entries.
static_assert(sizeof(DibInfoHeader) == sizeof(BITMAPINFOHEADER), "DIB header layout");
static_assert(sizeof(DibInfo) == sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), "DIB layout");

int PlatformDibToRgb24(const DibInfo* info, const void* bits, int width, int height,
                       BaseImage* image) {
  // A 24-bit section row is padded to four bytes, so width 5 gives 15 bytes, rounded up to 16; the
  // value is kept in 64 bits so the size check below cannot wrap.
  uint64_t sectionRow = (uint64_t(width) * 3 + 3) & ~uint64_t(3);
  if (width <= 0 || height <= 0 || sectionRow * uint64_t(height) > kMaxImageBytes) return -1;
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO section;
  memset(&section, 0, sizeof(section));
  section.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  section.bmiHeader.biWidth = width;
  // A negative height makes the section top-down, so row 0 of the copy is the top row of the
  // picture.
  section.bmiHeader.biHeight = -height;
  section.bmiHeader.biPlanes = 1;
  section.bmiHeader.biBitCount = 24;
  section.bmiHeader.biCompression = BI_RGB;
  void* sectionBits = nullptr;
  HBITMAP bitmap =
      dc ? CreateDIBSection(dc, &section, DIB_RGB_COLORS, &sectionBits, nullptr, 0) : nullptr;
  if (!bitmap) {
    if (dc) DeleteDC(dc);
    LogAdd("ＤＩＢの作成に失敗しました3\n");
    return -1;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  // GDI converts the source DIB, whatever its depth, into the 24-bit section, drawing height scan
  // lines starting from scan 0.
  SetDIBitsToDevice(dc, 0, 0, DWORD(width), DWORD(height), 0, 0, 0, UINT(height), bits,
                    reinterpret_cast<const BITMAPINFO*>(info), DIB_RGB_COLORS);
  // GDI must finish drawing before sectionBits is read by the memcpy below.
  GdiFlush();
  SelectObject(dc, old);
  DeleteDC(dc);
  BITMAP described;
  memset(&described, 0, sizeof(described));
  GetObjectA(bitmap, sizeof(described), &described);
  // The pitch is taken from the bitmap GDI actually created, rounded to four bytes and never
  // smaller than the computed row.
  size_t row = (size_t(described.bmWidthBytes) + 3) & ~size_t(3);
  if (row < size_t(sectionRow)) row = size_t(sectionRow);
  void* pixels = TrackedAlloc(uint32_t(row * size_t(height)), "", 0);
  if (!pixels) {
    DeleteObject(bitmap);
    LogAdd("２４ビットカラー化したグラフィックを格納するメモリ領域の確保に失敗しました\n");
    return -1;
  }
  memcpy(pixels, sectionBits, row * size_t(height));
  // The section is deleted only after its pixels are in the tracked block that the image now owns.
  DeleteObject(bitmap);
  MakeRgb24Format(&image->format);
  image->width = width;
  image->height = height;
  image->pitch = int32_t(row);
  image->pixels = pixels;
  return 0;
}

}  // namespace LmLib
