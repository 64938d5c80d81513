// The Direct3D object, the rendering device and its present parameters, the Z buffer.
#include <cstring>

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

uint32_t BackgroundColour() {
  const GraphicsSettingsRecord& s = GraphicsSettings;
  return ((uint32_t)(s.BackgroundRed & 0xFF) << 16) | ((uint32_t)(s.BackgroundGreen & 0xFF) << 8) |
         (uint32_t)(s.BackgroundBlue & 0xFF);
}

// The colour bits follow the desktop in window mode.
void TakeDesktopColourBits(DevFormat desktop) {
  int bits = 0;
  if (desktop == kFmtX8R8G8B8) bits = 32;
  if (desktop == kFmtR5G6B5 || desktop == kFmtX1R5G5B5 || desktop == kFmtA1R5G5B5) bits = 16;
  if (bits) {
    GraphicsSettings.ColorBits = bits;
    SetSoftwareScreenDepth(bits);
  }
}

// Fills the present parameters and the full-screen mode record; -1 on unusable colour bits.
int FillPresentParams(DevPresentParams* pp, DevDisplayModeEx* mode, bool* useMode) {
  const GraphicsSettingsRecord& s = GraphicsSettings;
  bool window = WindowModeFlag != 0, modeFirst = DeviceState.DisplayModeFirst != 0;
  memset(pp, 0, sizeof(*pp));
  memset(mode, 0, sizeof(*mode));
  *useMode = false;
  pp->BackBufferWidth = (uint32_t)s.ScreenWidth;
  pp->BackBufferHeight = (uint32_t)s.ScreenHeight;
  if (window) {
    DevDisplayMode desktop = {};
    DevGetAdapterDisplayMode(0, &desktop);
    pp->BackBufferFormat = desktop.Format;
    TakeDesktopColourBits(desktop.Format);
    if (GraphicsSettings.CompositionPolicy != 2) SetCompositionEnabled(1);
  } else {
    if (s.ColorBits == 32) {
      pp->BackBufferFormat = kFmtX8R8G8B8;
    } else if (s.ColorBits == 16) {
      pp->BackBufferFormat =
          DevGetAdapterModeCount(ChosenAdapter(), kFmtR5G6B5) ? kFmtR5G6B5 : kFmtX1R5G5B5;
    } else {
      LogAdd("非対応のバックバッファービット深度が指定されました\n");
      return -1;
    }
    if (!modeFirst) {
      mode->Size = sizeof(DevDisplayModeEx);
      mode->Width = (uint32_t)s.ScreenWidth;
      mode->Height = (uint32_t)s.ScreenHeight;
      mode->RefreshRate = (uint32_t)s.RefreshRate;
      mode->Format = pp->BackBufferFormat;
      mode->ScanLineOrdering = kScanlineOrderingProgressive;
      *useMode = true;
      if (GraphicsSettings.CompositionPolicy != 1) {
        SetCompositionEnabled(0);
        if (DevHasDwmEnableComposition()) LogAdd("Desktop Window Manager を無効にしました\n");
      }
    }
  }
  pp->BackBufferCount = 1;
  uint32_t type = 0, quality = 0;
  ChooseMultiSample(pp->BackBufferFormat, window, &type, &quality);
  pp->MultiSampleType = type;
  pp->MultiSampleQuality = quality;
  pp->SwapEffect = type ? kSwapEffectDiscard : kSwapEffectCopy;
  pp->hDeviceWindow = GraphicsDrawWindow();
  pp->Windowed = window || modeFirst;
  pp->EnableAutoDepthStencil = 0;
  pp->Flags = type ? 0 : kPresentFlagLockableBackBuffer;
  pp->FullScreen_RefreshRateInHz = (window || modeFirst) ? 0 : (uint32_t)s.RefreshRate;
  pp->PresentationInterval = s.NoVerticalSyncWait ? kPresentIntervalImmediate : kPresentIntervalOne;
  return 0;
}

DevResult MakeDevice(uint32_t behaviour, const DevPresentParams& params, DevDisplayModeEx* mode) {
  // A failed attempt may have rewritten the parameters; every attempt starts from the same ones.
  DevPresentParams pp = params;
  DevDevice* device = nullptr;
  DevResult r = DeviceState.Direct3DEx
                    ? DevCreateDeviceEx(ChosenAdapter(), kDevTypeHal, GraphicsMainWindow(),
                                        behaviour, &pp, mode, &device)
                    : DevCreateDevice(ChosenAdapter(), kDevTypeHal, GraphicsMainWindow(), behaviour,
                                      &pp, &device);
  if (DevSucceeded(r) && device) {
    DeviceState.Device = device;
    if (DeviceState.Direct3DEx) DeviceState.DeviceEx = device;
    return r;
  }
  if (device) DevRelease(device);
  return DevSucceeded(r) ? kDevFail : r;
}

// Wipes whatever the previous owner of the screen left in the buffers.
void ClearAndShowBlank() {
  DevSetRenderState(kRsZEnable, 1);
  uint32_t colour = BackgroundColour();
  DevClear(0, nullptr, kClearTarget, colour, 1.0f, 0);
  for (int i = 0; i < 3; i++) DevPresent(nullptr, nullptr, nullptr, nullptr);
  DevClear(0, nullptr, kClearTarget, colour, 1.0f, 0);
}

}  // namespace

int PowerOfTwoAtLeast(int value) {
  int p = 1;
  while (p < value && p < (1 << 30)) p <<= 1;
  return p;
}

int CreateDirect3DObject() {
  DevReleaseAndClear(DeviceState.Direct3D);
  DeviceState.Direct3DEx = nullptr;
  if (!DeviceState.NoExtendedInterface) {
    LogAdd("IDirect3D9Ex オブジェクトを取得します.... ");
    void* entry = DevGetProcAddress(DeviceState.D3d9Module, "Direct3DCreate9Ex");
    DevDirect3D* ex = nullptr;
    if (entry && DevDirect3DCreate9Ex(entry, kSdkVersion, &ex) == kDevOk && ex)
      DeviceState.Direct3D = DeviceState.Direct3DEx = ex;
    else if (ex)
      DevRelease(ex);
  }
  if (!DeviceState.Direct3D) {
    LogAdd("IDirect3D9 オブジェクトを取得します.... ");
    void* entry = DevGetProcAddress(DeviceState.D3d9Module, "Direct3DCreate9");
    if (!entry) {
      LogAdd("Direct3DCreate9 APIのアドレス取得に失敗しました\n");
      return -1;
    }
    DeviceState.Direct3D = DevDirect3DCreate9(entry, kSdkVersion);
    if (!DeviceState.Direct3D) {
      LogAdd("IDirect3D9 オブジェクトの取得に失敗しました\n");
      return -1;
    }
  }
  LogAdd("成功\n");
  return 0;
}

void ChooseMultiSample(uint32_t format, int windowed, uint32_t* type, uint32_t* quality) {
  uint32_t requested =
      (uint32_t)(GraphicsSettings.MultiSampleType > 0 ? GraphicsSettings.MultiSampleType : 0);
  uint32_t t = requested, colourLevels = 0, depthLevels = 0;
  while (t > 0 && !DevSucceeded(DevCheckDeviceMultiSampleType(ChosenAdapter(), kDevTypeHal, format,
                                                              windowed, t, &colourLevels)))
    t--;
  uint32_t colourType = t;
  while (t > 0 && !DevSucceeded(DevCheckDeviceMultiSampleType(ChosenAdapter(), kDevTypeHal, kFmtD16,
                                                              windowed, t, &depthLevels)))
    t--;
  // The depth check may have lowered the type below the one the colour levels belong to.
  if (t > 0 && t != colourType)
    DevCheckDeviceMultiSampleType(ChosenAdapter(), kDevTypeHal, format, windowed, t, &colourLevels);
  uint32_t q = 0;
  if (t > 0) {
    uint32_t levels = colourLevels < depthLevels ? colourLevels : depthLevels;
    q = levels > 0 ? levels - 1 : 0;
    uint32_t wanted =
        (uint32_t)(GraphicsSettings.MultiSampleQuality > 0 ? GraphicsSettings.MultiSampleQuality
                                                           : 0);
    if (q > wanted) q = wanted;
  }
  *type = t;
  *quality = q;
  GraphicsSettings.MultiSampleType = (int)t;
  GraphicsSettings.MultiSampleQuality = (int)q;
}

int CreateRenderingDevice() {
  DevPresentParams pp;
  DevDisplayModeEx mode;
  bool useMode = false;
  if (FillPresentParams(&pp, &mode, &useMode) < 0) return -1;
  const GraphicsSettingsRecord& s = GraphicsSettings;
  uint32_t extra =
      (s.MultithreadedDevice ? kCreateMultithreaded : 0) | (s.PreserveFpu ? kCreateFpuPreserve : 0);
  bool software = s.ForceSoftwareVertexProcessing != 0;
  DeviceCaps.ShaderCapableDevice = 0;
  if (!software) {
    DevCaps caps = {};
    DevGetAdapterCaps(ChosenAdapter(), kDevTypeHal, &caps);
    DeviceCaps.ShaderCapableDevice =
        (caps.VertexShaderVersion & 0xFFFF) >= 0x200 && (caps.PixelShaderVersion & 0xFFFF) >= 0x200;
    DeviceCaps.HardwareVertexShaderVersion = caps.VertexShaderVersion;
    if (!DeviceCaps.ShaderCapableDevice) software = true;
  }
  bool extended = DeviceState.Direct3DEx != nullptr;
  DevDisplayModeEx* modeArg = useMode ? &mode : nullptr;
  bool made = false;
  if (!software) {
    LogAdd(extended ? "IDirect3DDevice9Ex オブジェクトを取得します.... "
                    : "IDirect3DDevice9 オブジェクトを取得します.... ");
    made = DevSucceeded(MakeDevice(kCreateMixedVertexProcessing | extra, pp, modeArg));
    if (made) LogAdd("ハードウエア頂点演算を使用します\n");
  }
  if (!made) {
    DeviceCaps.ShaderCapableDevice = 0;
    if (!DevSucceeded(MakeDevice(kCreateSoftwareVertexProcessing | extra, pp, modeArg))) {
      if (extended) {
        DeviceState.NoExtendedInterface = 1;
        LogAdd("Direct3DDevice9Ex の作成に失敗しました\n");
        return -2;
      }
      LogAdd("Direct3DDevice9 の作成に失敗しました\n");
      return -1;
    }
    LogAdd("ソフトウエア頂点演算を使用します\n");
  }
  // One frame queued is kept by the event query of the present, which waits asleep. A lower
  // driver limit makes drivers spin in Present until the frame just sent is drawn (Wine's counts
  // one frame less than asked for, so even 2 spins there); 3 is the system's default.
  if (DeviceState.DeviceEx) DevSetMaximumFrameLatency(3);
  ClearAndShowBlank();
  if (!DevSucceeded(DevGetSwapChain(0, &DeviceState.SwapChain))) DeviceState.SwapChain = nullptr;
  return 0;
}

int CreateDeviceAndSelectFormats() {
  if (!DeviceState.Direct3D) return -1;
  DevReleaseAndClear(DeviceState.BackBuffer);
  ReleaseFrameQuery();
  DevReleaseAndClear(DeviceState.SwapChain);
  DevReleaseAndClear(DeviceState.Device);
  DeviceState.DeviceEx = nullptr;
  DeviceState.InScene = 0;
  int r = CreateRenderingDevice();
  if (r < 0) return r;
  MeasureRefreshInterval();
  if (GraphicsHooks.ResetCachedBindings) GraphicsHooks.ResetCachedBindings();
  if (!DevSucceeded(DevGetBackBuffer(0, 0, kBackBufferTypeMono, &DeviceState.BackBuffer)))
    DeviceState.BackBuffer = nullptr;
  LogAdd("成功\n");
  return SelectDeviceFormats() < 0 ? -1 : 0;
}

int CreateZBuffer() {
  if (!DeviceState.Device) return -1;
  DevReleaseAndClear(DeviceState.ZBuffer);
  LogAdd("Ｚバッファを作成します.... ");
  GraphicsSettingsRecord& s = GraphicsSettings;
  if (!(s.ZBufferSizeSet && s.ZBufferWidth > 0 && s.ZBufferHeight > 0)) {
    s.ZBufferWidth = PowerOfTwoAtLeast(s.ScreenWidth);
    s.ZBufferHeight = PowerOfTwoAtLeast(s.ScreenHeight);
  }
  if (!DevSucceeded(DevCreateDepthStencilSurface(
          (uint32_t)s.ZBufferWidth, (uint32_t)s.ZBufferHeight, DeviceFormats.ZBuffer,
          (uint32_t)s.MultiSampleType, (uint32_t)s.MultiSampleQuality, 1, &DeviceState.ZBuffer))) {
    DeviceState.ZBuffer = nullptr;
    LogAdd("Ｚバッファの作成に失敗しました\n");
    return -1;
  }
  DevSetDepthStencilSurface(DeviceState.ZBuffer);
  DevClear(0, nullptr, kClearZBuffer, 0, 1.0f, 0);
  LogAdd("成功\n");
  return 0;
}

int StartProgrammableShaders() {
  const GraphicsHooksRecord& h = GraphicsHooks;
  if (h.ReleaseShaders) h.ReleaseShaders();
  DeviceCaps.ShadersInUse = 0;
  // The shader packs are built elsewhere; without them the device runs on the fixed pipeline.
  if (DeviceCaps.VertexShader20 && DeviceCaps.PixelShader20 && h.LoadShaderPacks &&
      h.CreateBaseShaders) {
    if (h.LoadShaderPacks() < 0) {
      LogAdd("シェーダーコードを展開するメモリ領域の確保に失敗しました\n");
    } else {
      int r = h.CreateBaseShaders();
      if (r == -1)
        LogAdd("頂点シェーダーオブジェクトの作成に失敗しました\n");
      else if (r == -2)
        LogAdd("ピクセルシェーダーオブジェクトの作成に失敗しました\n");
      else if (r == 0)
        DeviceCaps.ShadersInUse = 1;
    }
  }
  LogAdd(DeviceCaps.ShadersInUse ? "プログラマブルシェーダーを使用します\n"
                                 : "プログラマブルシェーダーを使用しません\n");
  if (h.WriteShaderDefaults) h.WriteShaderDefaults();
  return 0;
}

}  // namespace LmLib
