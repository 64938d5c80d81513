// The real Direct3D 9 device under Wine: "816x880.png" loaded as a graphic becomes one
// 1024 x 1024 texture that holds the picture with its transparency, and drawing and
// presenting it works.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "file/stream.h"
#include "graphics/device/device_ops.h"
#include "graphics/device/device_sim.h"
#include "graphics/device_formats.h"
#include "graphics/device_start.h"
#include "graphics/draw_graphic.h"
#include "graphics/draw_target.h"
#include "graphics/graphic_record.h"
#include "graphics/graphics_settings.h"
#include "graphics/render_state.h"
#include "graphics/screen_mode.h"
#include "graphics/vertex_batch.h"
#include "image/convert_pixels.h"
#include "image/image_load.h"
#include "base/lifecycle.h"
#include "window/window.h"

using namespace LmLib;

namespace {

const char kPicture[] = LM_SOURCE_ROOT "/app/816x880.png";

class PipeDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "LmPipeDeviceTest";
    RegisterClassA(&wc);
    window_ = CreateWindowA("LmPipeDeviceTest", "pipe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 660,
                            520, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window_, nullptr);
    WindowState.mainWindow = window_;
    InstallWindowHooks();  // graphics reach the window through its hooks
    WindowState.windowActive = 1;
    WindowModeFlag = 1;
    UseArchives = 0;
    SetStreamFunctions(nullptr);
    UseRealDevice();
    SetScreenMode(640, 480, 32, 60);
    InstallDrawingHooks();
    ASSERT_EQ(InitializeGraphics(), 0);
    ASSERT_TRUE(Direct3DActive);
    LibraryInitialised = 1;
    ASSERT_EQ(SetDrawTarget(kBackScreen), 0);
    ASSERT_EQ(SetDrawTarget(kFrontScreen), 0);
  }
  void TearDown() override {
    LibraryInitialised = 0;
    TerminateGraphics();
    DestroyWindow(window_);
  }
  void Pump(int milliseconds) {
    DWORD end = GetTickCount() + milliseconds;
    while ((int)(end - GetTickCount()) > 0) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      Sleep(1);
    }
  }
  HWND window_ = nullptr;
};

// The pixel the texture must hold for the image pixel (x, y): the image's own alpha, or alpha
// 0 for the transparent colour (black) and 255 elsewhere.
uint32_t Expected(const BaseImage& image, int x, int y, bool hasAlpha) {
  int r, g, b, a;
  ReadImagePixel(const_cast<BaseImage*>(&image), x, y, &r, &g, &b, &a);
  if (!hasAlpha) a = (r | g | b) == 0 ? 0 : 255;
  return (uint32_t)a << 24 | (uint32_t)r << 16 | (uint32_t)g << 8 | (uint32_t)b;
}

TEST_F(PipeDevice, PictureBecomesOneTextureHoldingItWithAlpha) {
  int handle = LoadGraphic(kPicture);
  ASSERT_GE(handle, 0);
  GraphicRecord* g = GraphicCheck(handle);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->width, 816);
  EXPECT_EQ(g->height, 880);
  TextureSet* set = g->textureSet;
  ASSERT_EQ(set->tileCount, 1);
  DevSurfaceDesc desc;
  ASSERT_EQ(DevSurfaceGetDesc(set->tiles[0].surface, &desc), kDevOk);
  EXPECT_EQ(desc.Width, 1024u);
  EXPECT_EQ(desc.Height, 1024u);
  EXPECT_EQ(desc.Format, (uint32_t)kFmtA8R8G8B8);

  LoaderSettings loader;
  MakeLoaderSettings(&loader);
  BaseImage image;
  ASSERT_EQ(LoadBaseImage(&loader, kPicture, nullptr, 0, 0, 0, 0, &image, nullptr, nullptr), 0);
  bool hasAlpha = image.format.alphaBitCount != 0;

  // Copy the texture through the pipeline into a target with alpha: blend ONE/ZERO writes the
  // texels, alpha included, unchanged; point filtering and the half-pixel shift put each texel
  // on its pixel.
  int target = MakeDrawableGraphic(1024, 1024, 1);
  ASSERT_GE(target, 0);
  ASSERT_EQ(SetDrawTarget(target), 0);
  ClearDrawTarget(nullptr);
  SetBlendMode(14, 255);
  ASSERT_EQ(DrawGraphic(0, 0, handle, 1), 0);
  SetBlendMode(0, 0);
  FlushVertexBatch(0);
  EndSceneIfOpen();
  DevSurface* system = nullptr;
  ASSERT_EQ(DevCreateOffscreenPlainSurface(1024, 1024, kFmtA8R8G8B8, kPoolSystemMem, &system),
            kDevOk);
  ASSERT_EQ(DevGetRenderTargetData(GraphicCheck(target)->textureSet->tiles[0].surface, system),
            kDevOk);
  DevLockedRect locked;
  ASSERT_EQ(DevSurfaceLockRect(system, &locked, nullptr, kLockReadOnly), kDevOk);
  int mismatches = 0, transparent = 0;
  for (int y = 0; y < 880; y++)
    for (int x = 0; x < 816; x++) {
      uint32_t got = *reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(locked.pBits) +
                                                  (size_t)y * locked.Pitch + (size_t)x * 4);
      uint32_t want = Expected(image, x, y, hasAlpha);
      if ((want >> 24) == 0) {
        transparent++;
        if ((got >> 24) != 0) mismatches++;  // colour of fully transparent texels is free
      } else if (got != want) {
        if (mismatches++ < 5)
          ADD_FAILURE() << x << "," << y << " got " << std::hex << got << " want " << want;
      }
    }
  EXPECT_EQ(mismatches, 0);
  RecordProperty("transparent_pixels", transparent);
  DevSurfaceUnlockRect(system);
  DevRelease(system);
  ReleaseBaseImage(&image);

  // Back on the front screen, the timer presents it while messages are pumped.
  ASSERT_EQ(SetDrawTarget(kFrontScreen), 0);
  ASSERT_EQ(DrawGraphic(0, 0, handle, 1), 0);
  Pump(150);
  EXPECT_EQ(VertexBatch.count, 0);  // the timer's present flushed the batch
  EXPECT_EQ(DeleteGraphic(target), 0);
  EXPECT_EQ(DeleteGraphic(handle), 0);
}

}  // namespace
