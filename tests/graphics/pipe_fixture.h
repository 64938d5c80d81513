#pragma once
// A simulated Direct3D device with the graphic table, the draw state and the batch started, as
// graphics start-up leaves them, so the pipeline can be driven without a window.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/memory.h"
#include "graphics/device/device_ops.h"
#include "graphics/device/device_sim.h"
#include "graphics/device/device_sim_object.h"
#include "graphics/device_formats.h"
#include "graphics/device_start.h"
#include "graphics/draw_target.h"
#include "graphics/graphic_record.h"
#include "graphics/graphics_settings.h"
#include "graphics/render_state.h"
#include "graphics/vertex_batch.h"
#include "image/color_format.h"
#include "base/lifecycle.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/window_answers.h"

namespace lmtest {

using namespace LmLib;

// Formats the device start-up picks on a capable X8R8G8B8 device.
inline void FillDeviceFormats() {
  DeviceFormatsRecord& f = DeviceFormats;
  f = DeviceFormatsRecord{};
  f.display = kFmtX8R8G8B8;
  f.kind[kTexturePlain16] = kFmtR5G6B5;
  f.kind[kTexturePlain32] = kFmtX8R8G8B8;
  f.kind[kTextureAlpha16] = kFmtA4R4G4B4;
  f.kind[kTextureAlpha32] = kFmtA8R8G8B8;
  f.kind[kTextureAlphaTest16] = kFmtA1R5G5B5;
  f.kind[kTextureAlphaTest32] = kFmtA8R8G8B8;
  f.kind[kTextureCompressed1] = kFmtDxt1;
  f.kind[kTextureTarget16] = kFmtR5G6B5;
  f.kind[kTextureTarget32] = kFmtX8R8G8B8;
  f.kind[kTextureTargetAlpha32] = kFmtA8R8G8B8;
  f.renderTarget = kFmtX8R8G8B8;
  f.alphaTest = kFmtA8R8G8B8;
}

inline void StartSimGraphics(int maxTexture = 2048) {
  InstallWindowAnswers();
  WindowModeFlag = 1;
  SimDeviceReset();
  SimDevice.adapterCaps.MaxTextureWidth = SimDevice.adapterCaps.MaxTextureHeight = maxTexture;
  UseSimulatedDevice();
  ScreenSettings.screenWidth = ScreenSettings.logicalWidth = 640;
  ScreenSettings.screenHeight = ScreenSettings.logicalHeight = 480;
  ScreenSettings.colorBits = 32;
  DeviceState.direct3D = DevDirect3DCreate9(reinterpret_cast<void*>(1), kSdkVersion);
  DevPresentParams pp = {};
  pp.BackBufferWidth = 640;
  pp.BackBufferHeight = 480;
  pp.BackBufferFormat = kFmtX8R8G8B8;
  pp.Windowed = 1;
  ASSERT_EQ(DevCreateDevice(0, kDevTypeHal, nullptr, 0, &pp, &DeviceState.device), kDevOk);
  DevGetBackBuffer(0, 0, 0, &DeviceState.backBuffer);
  DevGetSwapChain(0, &DeviceState.swapChain);
  DevGetDeviceCaps(&DeviceState.caps);
  DeriveDeviceCaps(DeviceState.caps);
  FillDeviceFormats();
  Direct3DActive = 1;
  GraphicsStarted = 1;
  LibraryInitialised = 1;
  GraphicSettings = GraphicSettingsRecord{};
  DefaultGraphicSettings(&GraphicSettings);
  ASSERT_EQ(InitGraphicTable(), 0);
  ASSERT_EQ(StartDrawState(), 0);
  ASSERT_EQ(PrepareDeviceScreens(), 0);
  ASSERT_EQ(SetDrawTarget(kFrontScreen), 0);
}

inline void StopSimGraphics() {
  TermGraphicTable();
  EndDrawState();
  EndGraphicsDevice();
  DeviceState = DeviceStateRecord{};
  Direct3DActive = 0;
  GraphicsStarted = 0;
  LibraryInitialised = 0;
}

// A fixture that also checks that nothing of the library or the device outlives a test.
class SimGraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    allocBefore_ = AllocCount();
    StartSimGraphics(MaxTexture());
  }
  void TearDown() override {
    StopSimGraphics();
    EXPECT_EQ(SimDevice.liveObjects, 0) << "device objects leaked";
    EXPECT_EQ(AllocCount(), allocBefore_) << "library blocks leaked";
  }
  virtual int MaxTexture() { return 2048; }
  void ClearCalls() { SimDevice.callCount = 0; }

 private:
  int32_t allocBefore_ = 0;
};

// Pixels of a level of a simulated texture, as 32-bit values.
inline uint32_t TexturePixel(DevTexture* texture, int x, int y) {
  SimObject* o = SimCast(texture, kSimTexture);
  if (!o || !o->pixels[0]) return 0xDEADBEEF;
  return *reinterpret_cast<uint32_t*>(o->pixels[0] + (size_t)y * o->pitch[0] + (size_t)x * 4);
}

// A 24-bit bottom-up BMP file of w x h pixels from a 0x00RRGGBB callback.
template <typename F>
Bytes MakeBmp(int w, int h, F pixel) {
  Picture picture;
  picture.width = w;
  picture.height = h;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) picture.argb.push_back(0xFF000000u | pixel(x, y));
  return BuildBmp(24, false, picture, {}, {});
}

}  // namespace lmtest
