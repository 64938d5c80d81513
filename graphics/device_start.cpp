// The order of the device start-up and its shut-down.
#include "core/log.h"
#include "graphics/device/device_ops.h"
#include "graphics/device_formats.h"
#include "graphics/device_start.h"
#include "graphics/frame_pacing.h"
#include "graphics/graphics_settings.h"
#include "graphics/screen_mode.h"
#include "graphics/system_link.h"

namespace LmLib {
namespace {

// Clears the handle after unloading, so a later call, such as EndGraphicsDevice after a failed
// start, returns at once without unloading twice.
void FreeD3d9Library() {
  if (!DeviceState.d3d9Module) return;
  DevFreeLibrary(DeviceState.d3d9Module);
  DeviceState.d3d9Module = nullptr;
  LogAdd("Direct3D9 DLL の解放 1\n");
}

// The frame query and the swap chain are released before the device. deviceEx is only cleared,
// never released here. inScene is reset so that a restarted device begins outside a scene.
void ReleaseDevice() {
  ReleaseFrameQuery();
  DevReleaseAndClear(DeviceState.swapChain);
  if (DeviceState.device) {
    DevRelease(DeviceState.device);
    LogAdd("Direct3DDevice9 の解放 2\n");
  }
  DeviceState.device = DeviceState.deviceEx = nullptr;
  DeviceState.inScene = 0;
}

// Either failure unloads d3d9.dll before returning -1, so StartGraphicsDevice can return at once.
// On success the DirectDraw object stays in DeviceState until EndGraphicsDevice.
int StartDirectDraw() {
  LogAdd("DirectDraw オブジェクトの取得を行います....  ");
  if (!DevSucceeded(DevCoCreateDirectDraw7(&DeviceState.directDraw)) || !DeviceState.directDraw) {
    DeviceState.directDraw = nullptr;
    LogAdd("オブジェクトの取得に失敗しました\n");
    FreeD3d9Library();
    return -1;
  }
  LogAdd("成功\n");
  LogAdd("引き続き初期化処理... ");
  if (!DevSucceeded(DevDirectDrawInitialize())) {
    LogAdd("DirectDrawオブジェクトの初期化に失敗しました\n");
    DevReleaseAndClear(DeviceState.directDraw);
    FreeD3d9Library();
    return -1;
  }
  LogAdd("初期化に成功しました\n");
  // Normal level needs no window, and one given makes Wine's DirectDraw paint its own (black)
  // picture over the device's presents on that window.
  DevDirectDrawSetCooperativeLevel(
      nullptr, kDdsclNormal | (ScreenSettings.preserveFpu ? kDdsclFpuPreserve : 0));
  // Policy 2 turns desktop composition off as soon as DirectDraw is ready, before any device
  // exists.
  if (ScreenSettings.compositionPolicy == 2) SetCompositionEnabled(0);
  return 0;
}

// The device path; -1 sends the start-up to the software path.
int StartDevicePath() {
  // There are at most two passes. Only a first-attempt -2 (an extended device that failed)
  // retries, and any other negative result ends the device path.
  for (int attempt = 0;; attempt++) {
    if (CreateDirect3DObject() < 0) return -1;
    int r = CreateDeviceAndSelectFormats();
    // An extended device that failed both ways: once more on the plain interface.
    if (r == -2 && attempt == 0) continue;
    if (r < 0) return -1;
    break;
  }
  // The Z buffer is created only after the device and the formats have been chosen.
  if (CreateZBuffer() < 0) return -1;
  Direct3DActive = 1;
  // The model hooks run only when this step leaves DeviceCaps.shadersInUse set.
  StartProgrammableShaders();
  if (DeviceCaps.shadersInUse) {
    if (GraphicsHooks.createModelVertexDeclarations) GraphicsHooks.createModelVertexDeclarations();
    if (GraphicsHooks.createMaxBrightnessTable) GraphicsHooks.createMaxBrightnessTable();
  }
  return 0;
}

// Undoes a partly built device path, Z buffer first and Direct3D object last. It leaves DirectDraw
// and d3d9.dll loaded, so the software path can still run.
void ReleaseFailedDevice() {
  DevReleaseAndClear(DeviceState.zBuffer);
  // The back buffer holds a reference to the device; without this the device would live on.
  DevReleaseAndClear(DeviceState.backBuffer);
  ReleaseDevice();
  DevReleaseAndClear(DeviceState.direct3D);
  DeviceState.direct3DEx = nullptr;
}

}  // namespace

// With software rendering off, the device path is tried first. If it fails, its pieces are
// released and the start falls through to the software path. In full screen on Vista or later with
// 320x240, the display mode changes before the device, and a failed change skips the device
// entirely.
int StartGraphicsDevice() {
  DeviceState.d3d9Module = DevLoadLibrary("d3d9.dll");
  if (!DeviceState.d3d9Module) {
    LogAdd("d3d9.dll の読み込みに失敗しました\n");
    return -1;
  }
  if (StartDirectDraw() < 0) return -1;
  // These flags are reset before each attempt because EndGraphicsDevice reads them to decide
  // whether to restore the display.
  Direct3DActive = 0;
  DeviceState.deviceReleased = 0;
  DeviceState.displayModeFirst = 0;
  const ScreenSettingsRecord& s = ScreenSettings;
  if (!s.softwareRendering) {
    bool skipDevice = false;
    if (!WindowModeFlag && GraphicsSystemIsVistaOrLater() &&
        (s.emulate320x240 || s.requested320x240)) {
      DeviceState.displayModeFirst = 1;
      if (ChangeDisplayMode() < 0) skipDevice = true;
    }
    if (!skipDevice && StartDevicePath() == 0) return 0;
    ReleaseFailedDevice();
  }
  // Only the software path reaches this line. In full screen it must change the display mode
  // itself.
  if (!WindowModeFlag && ChangeDisplayMode() < 0) return -1;
  MeasureRefreshInterval();
  return 0;
}

// The hooks release model resources and shaders before the device goes. The desktop mode is
// restored only when this code changed it: on the software path, or when the mode was changed
// before the device. Surfaces are released before the device, the device before the Direct3D
// object, and the DLL last.
int EndGraphicsDevice() {
  if (GraphicsHooks.releaseModelResources) GraphicsHooks.releaseModelResources();
  if (GraphicsHooks.releaseShaders) GraphicsHooks.releaseShaders();
  if (!WindowModeFlag && (!Direct3DActive || DeviceState.displayModeFirst))
    RestoreDesktopDisplayMode();
  DevReleaseAndClear(DeviceState.zBuffer);
  DevReleaseAndClear(DeviceState.subBackBuffer);
  DevReleaseAndClear(DeviceState.backBuffer);
  DevReleaseAndClear(DeviceState.colorVolumeTexture);
  ReleaseDevice();
  DevReleaseAndClear(DeviceState.direct3D);
  DeviceState.direct3DEx = nullptr;
  DevReleaseAndClear(DeviceState.directDraw);
  FreeD3d9Library();
  FreeDisplayModeList();
  Direct3DActive = 0;
  DeviceState.displayModeFirst = 0;
  return 0;
}

}  // namespace LmLib
