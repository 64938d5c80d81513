// What the library puts on the screen itself, read back from the screen (not from the library's
// own buffers): the GDI copy of the software screen, and the layered window's picture on the
// device path and on the software path.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "LmLib.h"
#include "base/lifecycle.h"
#include "graphics/device/device_state.h"
#include "graphics/draw_target.h"
#include "graphics/graphic_record.h"
#include "graphics/graphics_settings.h"
#include "image/base_image.h"
#include "window/window.h"

namespace {

struct Screenshot {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  unsigned Pixel(int x, int y) const {
    const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
  }
};

// The screen as the X server holds it: Wine reads the screen device context from the X root
// window, so this sees what a person sees, windows of every kind composed.
bool TakeScreenshot(Screenshot* shot) {
  shot->width = GetSystemMetrics(SM_CXSCREEN);
  shot->height = GetSystemMetrics(SM_CYSCREEN);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = shot->width;
  info.bmiHeader.biHeight = -shot->height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = bitmap != nullptr;
  if (ok) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    ok = BitBlt(memory, 0, 0, shot->width, shot->height, screen, 0, 0, SRCCOPY) != 0;
    GdiFlush();
    SelectObject(memory, old);
    shot->rgb.resize(static_cast<size_t>(shot->width) * shot->height * 3);
    const unsigned char* p = static_cast<const unsigned char*>(bits);
    for (size_t i = 0; ok && i < static_cast<size_t>(shot->width) * shot->height; ++i) {
      shot->rgb[i * 3] = p[i * 4 + 2];
      shot->rgb[i * 3 + 1] = p[i * 4 + 1];
      shot->rgb[i * 3 + 2] = p[i * 4];
    }
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return ok;
}

void PumpFor(int milliseconds) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < static_cast<DWORD>(milliseconds)) {
    LmLib::PumpMessages();
    Sleep(10);
  }
}

struct Case {
  const char* what;
  int layered, software;
};

class ScreenPicture : public testing::TestWithParam<Case> {
 protected:
  void TearDown() override {
    LmLib::EndLibrary();
    LmLib::LayeredWindow = 0;
    LmLib::SetSoftwareRendering(0);
    LmLib::QuitRequested = 0;
    LmLib::DrawingStopped = 0;
  }
};

TEST_P(ScreenPicture, TheClearedBackScreenIsWhatTheScreenShows) {
  const Case& c = GetParam();
  LmLib::WindowModeFlag = 1;
  LmLib::LayeredWindow = c.layered;
  LmLib::SetSoftwareRendering(c.software);
  LmLib::SetScreenMode(320, 240, 32, 0);
  LmLib::ScreenSettings.backgroundRed = 0x20;
  LmLib::ScreenSettings.backgroundGreen = 0xA0;
  LmLib::ScreenSettings.backgroundBlue = 0xE0;
  ASSERT_EQ(LmLib::InitLibrary(), 0);
  EXPECT_EQ(LmLib::Direct3DActive != 0, c.software == 0) << "the device under Wine";
  HWND window = LmLib::WindowState.mainWindow;
  ASSERT_NE(window, nullptr);
  // Where the picture lands: a layered window's picture covers the whole window, the GDI copy
  // the client area.
  RECT frame;
  GetWindowRect(window, &frame);
  POINT origin = {frame.left, frame.top};
  if (!c.layered) {
    origin = {0, 0};
    ClientToScreen(window, &origin);
  }
  ASSERT_EQ(LmLib::SetDrawTarget(LmLib::kBackScreen), 0);
  Screenshot shot;
  unsigned inside = 0;
  // A screenshot right after the first present can still be black: present for a while.
  for (int attempt = 0; attempt < 30 && inside != 0x20A0E0u; ++attempt) {
    ASSERT_EQ(LmLib::ClearDrawTarget(nullptr), 0);
    ASSERT_EQ(LmLib::FlipScreen(), 0);
    PumpFor(100);
    ASSERT_TRUE(TakeScreenshot(&shot));
    ASSERT_GT(shot.width, origin.x + 300);
    ASSERT_GT(shot.height, origin.y + 220);
    inside = shot.Pixel(origin.x + 160, origin.y + 120);
  }
  EXPECT_EQ(inside, 0x20A0E0u) << c.what;
  EXPECT_EQ(shot.Pixel(origin.x + 2, origin.y + 2), 0x20A0E0u) << c.what;
  EXPECT_EQ(shot.Pixel(origin.x + 317, origin.y + 237), 0x20A0E0u) << c.what;
}

// A blend graphic masks what is drawn with it: a white graphic drawn through a blend graphic
// whose left half is 0 and right half 255 shows only on the right.
TEST(BlendGraphicPicture, TheBlendGraphicMasksTheDrawing) {
  LmLib::WindowModeFlag = 1;
  LmLib::SetScreenMode(320, 240, 32, 0);
  LmLib::ScreenSettings.backgroundRed = 0x20;
  LmLib::ScreenSettings.backgroundGreen = 0xA0;
  LmLib::ScreenSettings.backgroundBlue = 0xE0;
  ASSERT_EQ(LmLib::InitLibrary(), 0);
  ASSERT_EQ(LmLib::Direct3DActive, 1) << "the device under Wine";
  LmLib::BaseImage white, mask;
  ASSERT_EQ(LmLib::CreateXrgb32Image(64, 32, &white), 0);
  ASSERT_EQ(LmLib::CreateArgb32Image(64, 32, &mask), 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      auto* row = static_cast<unsigned char*>(white.pixels) + y * white.pitch;
      reinterpret_cast<uint32_t*>(row)[x] = 0xFFFFFFFFu;
      row = static_cast<unsigned char*>(mask.pixels) + y * mask.pitch;
      reinterpret_cast<uint32_t*>(row)[x] = x < 32 ? 0x00FFFFFFu : 0xFFFFFFFFu;
    }
  const int graphic = LmLib::CreateGraphicFromBaseImage(&white, nullptr);
  const int blend = LmLib::CreateGraphicFromBaseImage(&mask, nullptr);
  LmLib::ReleaseBaseImage(&white);
  LmLib::ReleaseBaseImage(&mask);
  ASSERT_GE(graphic, 0);
  ASSERT_GE(blend, 0);
  POINT origin = {0, 0};
  ClientToScreen(LmLib::WindowState.mainWindow, &origin);
  ASSERT_EQ(LmLib::SetDrawTarget(LmLib::kBackScreen), 0);
  Screenshot shot;
  unsigned masked = 0, shown = 0;
  for (int attempt = 0; attempt < 30 && shown != 0xFFFFFFu; ++attempt) {
    ASSERT_EQ(LmLib::ClearDrawTarget(nullptr), 0);
    ASSERT_EQ(LmLib::SetBlendGraphic(blend, 0, 255, 0), 0);
    ASSERT_EQ(LmLib::DrawGraphic(100, 100, graphic, 1), 0);
    ASSERT_EQ(LmLib::SetBlendGraphic(-1, 0, 0, 0), 0);
    ASSERT_EQ(LmLib::FlipScreen(), 0);
    PumpFor(100);
    ASSERT_TRUE(TakeScreenshot(&shot));
    masked = shot.Pixel(origin.x + 116, origin.y + 116);
    shown = shot.Pixel(origin.x + 148, origin.y + 116);
  }
  EXPECT_EQ(shown, 0xFFFFFFu);
  EXPECT_EQ(masked, 0x20A0E0u);
  EXPECT_EQ(shot.Pixel(origin.x + 90, origin.y + 116), 0x20A0E0u);  // outside the graphic
  LmLib::EndLibrary();
  LmLib::QuitRequested = 0;
  LmLib::DrawingStopped = 0;
}

INSTANTIATE_TEST_SUITE_P(Paths, ScreenPicture,
                         testing::Values(Case{"software screen through GDI", 0, 1},
                                         Case{"layered window, device", 1, 0},
                                         Case{"layered window, software screen", 1, 1}),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.layered ? "Layered" : "Gdi") +
                                  (info.param.software ? "Software" : "Device");
                         });

}  // namespace
