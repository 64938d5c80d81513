// The picture of a layered window: the back screen with its alpha, given to the window with
// UpdateLayeredWindow through a 32-bit DIB section kept for the window's lifetime.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "base/window_hooks.h"
#include "core/log.h"
#include "window/window.h"

namespace LmLib {

namespace {

void* layeredBits = nullptr;
int layeredWidth = 0, layeredHeight = 0;

// The DIB section the picture is copied into; made again when the screen size changes.
bool PrepareLayeredBitmap(int width, int height) {
  if (WindowState.layeredBitmap && layeredWidth == width && layeredHeight == height) return true;
  if (WindowState.layeredBitmap) DeleteObject(WindowState.layeredBitmap);
  WindowState.layeredBitmap = nullptr;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down, as the screen is
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  WindowState.layeredBitmap =
      CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &layeredBits, nullptr, 0);
  if (!WindowState.layeredBitmap) {
    layeredBits = nullptr;
    return false;
  }
  layeredWidth = width;
  layeredHeight = height;
  return true;
}

// The window composes with premultiplied alpha.
void CopyPremultiplied(const void* pixels, int pitch, int width, int height) {
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = static_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * pitch;
    uint8_t* d = static_cast<uint8_t*>(layeredBits) + static_cast<size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x, s += 4, d += 4) {
      const unsigned a = s[3];
      d[0] = static_cast<uint8_t>(s[0] * a / 255);
      d[1] = static_cast<uint8_t>(s[1] * a / 255);
      d[2] = static_cast<uint8_t>(s[2] * a / 255);
      d[3] = static_cast<uint8_t>(a);
    }
  }
}

}  // namespace

int UpdateLayeredPicture(const void* pixels, int pitch, int width, int height) {
  HWND window = WindowState.mainWindow;
  if (!window || !WindowState.UpdateLayeredWindow || !pixels || width <= 0 || height <= 0)
    return -1;
  if (!PrepareLayeredBitmap(width, height)) {
    LogAdd("レイヤードウインドウ用のビットマップの作成に失敗しました\n");
    return -1;
  }
  CopyPremultiplied(pixels, pitch, width, height);
  GdiFlush();
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, WindowState.layeredBitmap);
  SIZE size = {width, height};
  POINT origin = {0, 0};
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  const BOOL shown = WindowState.UpdateLayeredWindow(window, screen, nullptr, &size, memory,
                                                     &origin, 0, &blend, ULW_ALPHA);
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return shown ? 0 : -1;
}

}  // namespace LmLib
