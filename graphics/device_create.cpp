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

// Packs the low byte of each background channel as 0x00RRGGBB. For example, 255, 128, 0 gives
// 0x00FF8000.
uint32_t BackgroundColor() {
  const ScreenSettingsRecord& s = ScreenSettings;
  return ((uint32_t)(s.backgroundRed & 0xFF) << 16) | ((uint32_t)(s.backgroundGreen & 0xFF) << 8) |
         (uint32_t)(s.backgroundBlue & 0xFF);
}

// The colour bits follow the desktop in window mode.
void TakeDesktopColorBits(DevFormat desktop) {
  // X8R8G8B8 maps to 32 bits and the three 16-bit formats map to 16. Any other desktop format
  // leaves the colour-bit settings unchanged.
  int bits = 0;
  if (desktop == kFmtX8R8G8B8) bits = 32;
  if (desktop == kFmtR5G6B5 || desktop == kFmtX1R5G5B5 || desktop == kFmtA1R5G5B5) bits = 16;
  if (bits) {
    ScreenSettings.colorBits = bits;
    SetSoftwareScreenDepth(bits);
  }
}

// Fills the present parameters and the full-screen mode record; -1 on unusable colour bits.
int FillPresentParams(DevPresentParams* pp, DevDisplayModeEx* mode, bool* useMode) {
  const ScreenSettingsRecord& s = ScreenSettings;
  bool window = WindowModeFlag != 0, modeFirst = DeviceState.displayModeFirst != 0;
  // Both records start zeroed, so every field not set below is 0 and the mode record stays empty
  // unless it is used.
  memset(pp, 0, sizeof(*pp));
  memset(mode, 0, sizeof(*mode));
  *useMode = false;
  pp->BackBufferWidth = (uint32_t)s.screenWidth;
  pp->BackBufferHeight = (uint32_t)s.screenHeight;
  // In window mode the back buffer takes the desktop's format, and composition is turned on unless
  // compositionPolicy is 2.
  if (window) {
    DevDisplayMode desktop = {};
    DevGetAdapterDisplayMode(0, &desktop);
    pp->BackBufferFormat = desktop.Format;
    TakeDesktopColorBits(desktop.Format);
    if (ScreenSettings.compositionPolicy != 2) SetCompositionEnabled(1);
  } else {
    // Full screen accepts only 32 or 16 colour bits. For 16 it prefers R5G6B5 when the adapter
    // lists display modes in it, and otherwise uses X1R5G5B5.
    if (s.colorBits == 32) {
      pp->BackBufferFormat = kFmtX8R8G8B8;
    } else if (s.colorBits == 16) {
      pp->BackBufferFormat =
          DevGetAdapterModeCount(ChosenAdapter(), kFmtR5G6B5) ? kFmtR5G6B5 : kFmtX1R5G5B5;
    } else {
      LogAdd("非対応のバックバッファービット深度が指定されました\n");
      return -1;
    }
    // The mode record is filled only when the display mode was not already changed before the
    // device. Composition is turned off unless compositionPolicy is 1.
    if (!modeFirst) {
      mode->Size = sizeof(DevDisplayModeEx);
      mode->Width = (uint32_t)s.screenWidth;
      mode->Height = (uint32_t)s.screenHeight;
      mode->RefreshRate = (uint32_t)s.refreshRate;
      mode->Format = pp->BackBufferFormat;
      mode->ScanLineOrdering = kScanlineOrderingProgressive;
      *useMode = true;
      if (ScreenSettings.compositionPolicy != 1) {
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
  // A multisampled back buffer gets the discard swap effect. Without multisampling it gets the
  // copy effect and a lockable back buffer, which the back-buffer lock benchmark needs.
  pp->SwapEffect = type ? kSwapEffectDiscard : kSwapEffectCopy;
  pp->hDeviceWindow = GraphicsDrawWindow();
  // With the display mode already changed, the device is made windowed with refresh rate 0, just
  // as in window mode.
  pp->Windowed = window || modeFirst;
  pp->EnableAutoDepthStencil = 0;
  pp->Flags = type ? 0 : kPresentFlagLockableBackBuffer;
  pp->FullScreen_RefreshRateInHz = (window || modeFirst) ? 0 : (uint32_t)s.refreshRate;
  pp->PresentationInterval = s.noVerticalSyncWait ? kPresentIntervalImmediate : kPresentIntervalOne;
  return 0;
}

// Uses the extended creation call, which also takes the mode record, whenever an extended Direct3D
// object exists. On success it stores the device, and also as deviceEx in the extended case. A
// reported success that yields no device is returned as kDevFail.
DevResult MakeDevice(uint32_t behaviour, const DevPresentParams& params, DevDisplayModeEx* mode) {
  // A failed attempt may have rewritten the parameters; every attempt starts from the same ones.
  DevPresentParams pp = params;
  DevDevice* device = nullptr;
  DevResult r = DeviceState.direct3DEx
                    ? DevCreateDeviceEx(ChosenAdapter(), kDevTypeHal, GraphicsMainWindow(),
                                        behaviour, &pp, mode, &device)
                    : DevCreateDevice(ChosenAdapter(), kDevTypeHal, GraphicsMainWindow(), behaviour,
                                      &pp, &device);
  if (DevSucceeded(r) && device) {
    DeviceState.device = device;
    if (DeviceState.direct3DEx) DeviceState.deviceEx = device;
    return r;
  }
  if (device) DevRelease(device);
  return DevSucceeded(r) ? kDevFail : r;
}

// Wipes whatever the previous owner of the screen left in the buffers.
void ClearAndShowBlank() {
  // Clears the target to the background colour and presents three times so every buffer in the
  // chain has shown the blank. It clears once more so the first drawn frame also starts blank.
  DevSetRenderState(kRsZEnable, 1);
  uint32_t color = BackgroundColor();
  DevClear(0, nullptr, kClearTarget, color, 1.0f, 0);
  for (int i = 0; i < 3; i++) DevPresent(nullptr, nullptr, nullptr, nullptr);
  DevClear(0, nullptr, kClearTarget, color, 1.0f, 0);
}

}  // namespace

// Returns the smallest power of two that is not below value, capped at 1<<30. For example 600
// gives 1024 and 512 gives 512, while 0 or a negative value gives 1.
int PowerOfTwoAtLeast(int value) {
  int p = 1;
  while (p < value && p < (1 << 30)) p <<= 1;
  return p;
}

// Releases any previous object, then tries the extended object unless an extended device failed
// before. That object is stored as both direct3D and direct3DEx. If the extended attempt fails,
// the plain object is created, and -1 is returned only when that fails too.
int CreateDirect3DObject() {
  DevReleaseAndClear(DeviceState.direct3D);
  DeviceState.direct3DEx = nullptr;
  if (!DeviceState.noExtendedInterface) {
    LogAdd("IDirect3D9Ex オブジェクトを取得します.... ");
    void* entry = DevGetProcAddress(DeviceState.d3d9Module, "Direct3DCreate9Ex");
    DevDirect3D* ex = nullptr;
    if (entry && DevDirect3DCreate9Ex(entry, kSdkVersion, &ex) == kDevOk && ex)
      DeviceState.direct3D = DeviceState.direct3DEx = ex;
    else if (ex)
      DevRelease(ex);
  }
  if (!DeviceState.direct3D) {
    LogAdd("IDirect3D9 オブジェクトを取得します.... ");
    void* entry = DevGetProcAddress(DeviceState.d3d9Module, "Direct3DCreate9");
    if (!entry) {
      LogAdd("Direct3DCreate9 APIのアドレス取得に失敗しました\n");
      return -1;
    }
    DeviceState.direct3D = DevDirect3DCreate9(entry, kSdkVersion);
    if (!DeviceState.direct3D) {
      LogAdd("IDirect3D9 オブジェクトの取得に失敗しました\n");
      return -1;
    }
  }
  LogAdd("成功\n");
  return 0;
}

// Steps the requested type down until the colour format accepts it, then further until a D16 depth
// buffer accepts it. Quality is the smaller level count minus one, capped at the requested
// quality. For example, asking 4 with colour passing at 4 but depth only at 2 (2 levels each)
// gives type 2 and quality 1. Both values are written back to the settings, so CreateZBuffer
// multisamples the Z buffer the same way.
void ChooseMultiSample(uint32_t format, int windowed, uint32_t* type, uint32_t* quality) {
  uint32_t requested =
      (uint32_t)(ScreenSettings.multiSampleType > 0 ? ScreenSettings.multiSampleType : 0);
  uint32_t t = requested, colorLevels = 0, depthLevels = 0;
  while (t > 0 && !DevSucceeded(DevCheckDeviceMultiSampleType(ChosenAdapter(), kDevTypeHal, format,
                                                              windowed, t, &colorLevels)))
    t--;
  uint32_t colorType = t;
  while (t > 0 && !DevSucceeded(DevCheckDeviceMultiSampleType(ChosenAdapter(), kDevTypeHal, kFmtD16,
                                                              windowed, t, &depthLevels)))
    t--;
  // The depth check may have lowered the type below the one the colour levels belong to.
  if (t > 0 && t != colorType)
    DevCheckDeviceMultiSampleType(ChosenAdapter(), kDevTypeHal, format, windowed, t, &colorLevels);
  uint32_t q = 0;
  if (t > 0) {
    uint32_t levels = colorLevels < depthLevels ? colorLevels : depthLevels;
    q = levels > 0 ? levels - 1 : 0;
    uint32_t wanted =
        (uint32_t)(ScreenSettings.multiSampleQuality > 0 ? ScreenSettings.multiSampleQuality : 0);
    if (q > wanted) q = wanted;
  }
  *type = t;
  *quality = q;
  ScreenSettings.multiSampleType = (int)t;
  ScreenSettings.multiSampleQuality = (int)q;
}

// Returns -1 for bad colour bits or a failed plain device. It returns -2 when an extended device
// failed, after setting noExtendedInterface, so the next CreateDirect3DObject takes the plain
// path.
int CreateRenderingDevice() {
  DevPresentParams pp;
  DevDisplayModeEx mode;
  bool useMode = false;
  if (FillPresentParams(&pp, &mode, &useMode) < 0) return -1;
  const ScreenSettingsRecord& s = ScreenSettings;
  uint32_t extra =
      (s.multithreadedDevice ? kCreateMultithreaded : 0) | (s.preserveFpu ? kCreateFpuPreserve : 0);
  bool software = s.forceSoftwareVertexProcessing != 0;
  DeviceCaps.shaderCapableDevice = 0;
  if (!software) {
    DevCaps caps = {};
    DevGetAdapterCaps(ChosenAdapter(), kDevTypeHal, &caps);
    // Compares the low 16 bits of each version code against 0x200. A device below that for either
    // shader type is made with software vertex processing.
    DeviceCaps.shaderCapableDevice =
        (caps.VertexShaderVersion & 0xFFFF) >= 0x200 && (caps.PixelShaderVersion & 0xFFFF) >= 0x200;
    DeviceCaps.hardwareVertexShaderVersion = caps.VertexShaderVersion;
    if (!DeviceCaps.shaderCapableDevice) software = true;
  }
  bool extended = DeviceState.direct3DEx != nullptr;
  DevDisplayModeEx* modeArg = useMode ? &mode : nullptr;
  bool made = false;
  if (!software) {
    LogAdd(extended ? "IDirect3DDevice9Ex オブジェクトを取得します.... "
                    : "IDirect3DDevice9 オブジェクトを取得します.... ");
    // Mixed vertex processing is tried first. If it fails, the software attempt below runs and the
    // device is no longer counted as shader-capable.
    made = DevSucceeded(MakeDevice(kCreateMixedVertexProcessing | extra, pp, modeArg));
    if (made) LogAdd("ハードウエア頂点演算を使用します\n");
  }
  if (!made) {
    DeviceCaps.shaderCapableDevice = 0;
    if (!DevSucceeded(MakeDevice(kCreateSoftwareVertexProcessing | extra, pp, modeArg))) {
      if (extended) {
        DeviceState.noExtendedInterface = 1;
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
  if (DeviceState.deviceEx) DevSetMaximumFrameLatency(3);
  ClearAndShowBlank();
  // swapChain is left null when it cannot be obtained.
  if (!DevSucceeded(DevGetSwapChain(0, &DeviceState.swapChain))) DeviceState.swapChain = nullptr;
  return 0;
}

// Releases the back buffer, frame query and swap chain before the device they belong to, and
// leaves any scene state. After creation it measures the refresh interval, resets cached bindings
// and fetches the back buffer, which SelectDeviceFormats reads for the display format and the
// benchmark. A -2 from creation is passed through unchanged.
int CreateDeviceAndSelectFormats() {
  if (!DeviceState.direct3D) return -1;
  DevReleaseAndClear(DeviceState.backBuffer);
  ReleaseFrameQuery();
  DevReleaseAndClear(DeviceState.swapChain);
  DevReleaseAndClear(DeviceState.device);
  DeviceState.deviceEx = nullptr;
  DeviceState.inScene = 0;
  int r = CreateRenderingDevice();
  if (r < 0) return r;
  MeasureRefreshInterval();
  if (GraphicsHooks.resetCachedBindings) GraphicsHooks.resetCachedBindings();
  if (!DevSucceeded(DevGetBackBuffer(0, 0, kBackBufferTypeMono, &DeviceState.backBuffer)))
    DeviceState.backBuffer = nullptr;
  LogAdd("成功\n");
  return SelectDeviceFormats() < 0 ? -1 : 0;
}

// Needs the device and the Z format chosen by SelectDeviceFormats. Without an explicit size it
// rounds the screen up to powers of two, so 800x600 gets a 1024x1024 Z buffer. It uses the
// multisample values ChooseMultiSample wrote back.
int CreateZBuffer() {
  if (!DeviceState.device) return -1;
  DevReleaseAndClear(DeviceState.zBuffer);
  LogAdd("Ｚバッファを作成します.... ");
  ScreenSettingsRecord& s = ScreenSettings;
  if (!(s.zBufferSizeSet && s.zBufferWidth > 0 && s.zBufferHeight > 0)) {
    s.zBufferWidth = PowerOfTwoAtLeast(s.screenWidth);
    s.zBufferHeight = PowerOfTwoAtLeast(s.screenHeight);
  }
  if (!DevSucceeded(DevCreateDepthStencilSurface(
          (uint32_t)s.zBufferWidth, (uint32_t)s.zBufferHeight, DeviceFormats.zBuffer,
          (uint32_t)s.multiSampleType, (uint32_t)s.multiSampleQuality, 1, &DeviceState.zBuffer))) {
    DeviceState.zBuffer = nullptr;
    LogAdd("Ｚバッファの作成に失敗しました\n");
    return -1;
  }
  DevSetDepthStencilSurface(DeviceState.zBuffer);
  // Depth starts cleared to 1.0.
  DevClear(0, nullptr, kClearZBuffer, 0, 1.0f, 0);
  LogAdd("成功\n");
  return 0;
}

// Releases any shaders first. Shaders are used only when both 2.0 flags are set, both hooks exist
// and createBaseShaders returns 0; any other result leaves them off. The defaults hook runs in
// every case, and the function always returns 0.
int StartProgrammableShaders() {
  const GraphicsHooksRecord& h = GraphicsHooks;
  if (h.releaseShaders) h.releaseShaders();
  DeviceCaps.shadersInUse = 0;
  // The shader packs are built elsewhere; without them the device runs on the fixed pipeline.
  if (DeviceCaps.vertexShader20 && DeviceCaps.pixelShader20 && h.loadShaderPacks &&
      h.createBaseShaders) {
    if (h.loadShaderPacks() < 0) {
      LogAdd("シェーダーコードを展開するメモリ領域の確保に失敗しました\n");
    } else {
      int r = h.createBaseShaders();
      if (r == -1)
        LogAdd("頂点シェーダーオブジェクトの作成に失敗しました\n");
      else if (r == -2)
        LogAdd("ピクセルシェーダーオブジェクトの作成に失敗しました\n");
      else if (r == 0)
        DeviceCaps.shadersInUse = 1;
    }
  }
  LogAdd(DeviceCaps.shadersInUse ? "プログラマブルシェーダーを使用します\n"
                                 : "プログラマブルシェーダーを使用しません\n");
  if (h.writeShaderDefaults) h.writeShaderDefaults();
  return 0;
}

}  // namespace LmLib
