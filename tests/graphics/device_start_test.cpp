// The device start-up against the simulated device: the order of attempts, the fallbacks and
// the log lines of each failing step.
#include "tests/graphics/sim_fixture.h"

using namespace LmLib;

namespace lmtest {
namespace {

using DeviceStart = GraphicsSim;

TEST_F(DeviceStart, WindowModeComesUpOnTheExtendedDeviceWithHardwareVertexProcessing) {
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(Direct3DActive, 1);
  EXPECT_NE(DeviceState.DeviceEx, nullptr);
  EXPECT_EQ(SimDevice.LastBehaviour, kCreateMixedVertexProcessing);
  std::vector<std::string> lines = NewLines();
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "DirectDraw オブジェクトの取得を行います....  成功");
  EXPECT_EQ(lines[1], "引き続き初期化処理... 初期化に成功しました");
  EXPECT_EQ(lines[2], "IDirect3D9Ex オブジェクトを取得します.... 成功");
  EXPECT_EQ(lines[3],
            "IDirect3DDevice9Ex オブジェクトを取得します.... ハードウエア頂点演算を使用します");
  EXPECT_EQ(lines[4], "成功");
  EXPECT_EQ(lines[5], "Driver:simdrv.dll  Description:Simulated adapter");
  EXPECT_TRUE(Logged("画面のフォーマットは D3DFMT_X8R8G8B8 です"));
  EXPECT_TRUE(Logged("Ｚバッファを作成します.... 成功"));
  EXPECT_TRUE(Logged("プログラマブルシェーダーを使用しません"));
  EXPECT_EQ(SimDevice.Calls[0].id, kCallLoadLibraryA);
  EXPECT_EQ(SimCountCalls(kCallSetMaximumFrameLatency), 1);
  // Three presents of the cleared screen so no earlier picture shows.
  EXPECT_EQ(SimCountCalls(kCallPresent), 3);
  TerminateGraphics();
  EXPECT_TRUE(Logged("Direct3DDevice9 の解放 2"));
  EXPECT_TRUE(Logged("Direct3D9 DLL の解放 1"));
}

TEST_F(DeviceStart, MissingD3d9DllFailsTheStartUp) {
  SimDevice.HasD3d9Dll = 0;
  EXPECT_EQ(InitializeGraphics(), -1);
  EXPECT_EQ(GraphicsStarted, 0);
  EXPECT_TRUE(Logged("d3d9.dll の読み込みに失敗しました"));
  EXPECT_EQ(SimCountCalls(kCallCoCreateDirectDraw7), 0);
}

TEST_F(DeviceStart, DirectDrawFailuresFreeTheLibraryAndFail) {
  struct Case {
    DevCallId failing;
    const char* line;
  } cases[] = {{kCallCoCreateDirectDraw7,
                "DirectDraw オブジェクトの取得を行います....  オブジェクトの取得に失敗しました"},
               {kCallDirectDrawInitialize,
                "引き続き初期化処理... DirectDrawオブジェクトの初期化に失敗しました"}};
  for (const Case& c : cases) {
    SimDeviceReset();
    Mark();
    SimFailCall(c.failing, -1);
    EXPECT_EQ(InitializeGraphics(), -1);
    EXPECT_TRUE(Logged(c.line)) << NewLog();
    EXPECT_TRUE(Logged("Direct3D9 DLL の解放 1"));
    EXPECT_EQ(SimDevice.LiveObjects, 0);
  }
}

TEST_F(DeviceStart, NoDirect3DObjectFallsBackToSoftware) {
  SimDevice.HasCreate9Ex = 0;
  SimFailCall(kCallDirect3DCreate9, -1);
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(Direct3DActive, 0);
  EXPECT_TRUE(
      Logged("IDirect3D9Ex オブジェクトを取得します.... IDirect3D9 オブジェクトを取得します.... "
             "IDirect3D9 オブジェクトの取得に失敗しました"))
      << NewLog();
  EXPECT_TRUE(MemImgIsValid(&SoftwareScreens[0]));
  EXPECT_EQ(SoftwareDrawTarget, &SoftwareScreens[0]);
  EXPECT_EQ(SimCountCalls(kCallCreateDevice) + SimCountCalls(kCallCreateDeviceEx), 0);
}

TEST_F(DeviceStart, MissingCreateEntryIsLogged) {
  SimDevice.HasCreate9Ex = 0;
  SimDevice.HasCreate9 = 0;
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(Direct3DActive, 0);
  EXPECT_NE(NewLog().find("Direct3DCreate9 APIのアドレス取得に失敗しました\r\n"),
            std::string::npos);
}

TEST_F(DeviceStart, ExtendedDeviceFailingTwiceRetriesOnThePlainInterfaceOnly) {
  SimFailCall(kCallCreateDeviceEx, -1);
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(Direct3DActive, 1);
  EXPECT_EQ(DeviceState.NoExtendedInterface, 1);
  EXPECT_EQ(DeviceState.DeviceEx, nullptr);
  std::vector<std::string> expected = {"Direct3DCreate9Ex", "CreateDeviceEx", "CreateDeviceEx",
                                       "Direct3DCreate9", "CreateDevice"};
  EXPECT_EQ(CallsOf({kCallDirect3DCreate9Ex, kCallDirect3DCreate9, kCallCreateDeviceEx,
                     kCallCreateDevice}),
            expected);
  int first = SimFindCall(kCallCreateDeviceEx);
  EXPECT_EQ(SimDevice.Calls[first].arg[0], kCreateMixedVertexProcessing);
  EXPECT_EQ(SimDevice.Calls[SimFindCall(kCallCreateDeviceEx, first + 1)].arg[0],
            kCreateSoftwareVertexProcessing);
  EXPECT_TRUE(Logged(
      "IDirect3DDevice9Ex オブジェクトを取得します.... Direct3DDevice9Ex の作成に失敗しました"))
      << NewLog();
  EXPECT_TRUE(Logged("IDirect3D9 オブジェクトを取得します.... 成功"));
  EXPECT_EQ(SimCountCalls(kCallSetMaximumFrameLatency), 0);

  // The extended interface stays off for the rest of the process.
  TerminateGraphics();
  SimDevice.CallCount = 0;
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(SimCountCalls(kCallDirect3DCreate9Ex), 0);
  EXPECT_EQ(SimCountCalls(kCallGetProcAddress), 1);
  EXPECT_EQ(Direct3DActive, 1);
}

TEST_F(DeviceStart, HardwareThenSoftwareVertexProcessing) {
  SimDevice.HasCreate9Ex = 0;
  SimFailCall(kCallCreateDevice, 1);
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(Direct3DActive, 1);
  EXPECT_EQ(SimCountCalls(kCallCreateDevice), 2);
  EXPECT_EQ(SimDevice.LastBehaviour, kCreateSoftwareVertexProcessing);
  EXPECT_EQ(DeviceCaps.ShaderCapableDevice, 0);
  EXPECT_TRUE(
      Logged("IDirect3DDevice9 オブジェクトを取得します.... ソフトウエア頂点演算を使用します"))
      << NewLog();
}

TEST_F(DeviceStart, BothPlainAttemptsFailingGoesToSoftware) {
  SimDevice.HasCreate9Ex = 0;
  SimFailCall(kCallCreateDevice, -1);
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(Direct3DActive, 0);
  EXPECT_TRUE(
      Logged("IDirect3DDevice9 オブジェクトを取得します.... Direct3DDevice9 の作成に失敗しました"));
}

TEST_F(DeviceStart, AdapterWithoutShaderModel2GoesStraightToSoftwareVertexProcessing) {
  SimDevice.AdapterCaps.VertexShaderVersion = 0xFFFE0101;
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(SimCountCalls(kCallCreateDeviceEx), 1);
  EXPECT_EQ(SimDevice.LastBehaviour, kCreateSoftwareVertexProcessing);
  EXPECT_TRUE(Logged("IDirect3D9Ex オブジェクトを取得します.... 成功"));
  EXPECT_TRUE(Logged("ソフトウエア頂点演算を使用します"));
}

TEST_F(DeviceStart, CreationFlagsFollowTheSettings) {
  GraphicsSettings.ForceSoftwareVertexProcessing = 1;
  GraphicsSettings.MultithreadedDevice = 1;
  GraphicsSettings.PreserveFpu = 1;
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(SimCountCalls(kCallGetAdapterCaps), 0);
  EXPECT_EQ(SimDevice.LastBehaviour,
            kCreateSoftwareVertexProcessing | kCreateMultithreaded | kCreateFpuPreserve);
  EXPECT_EQ(SimDevice.Calls[SimFindCall(kCallDirectDrawSetCooperativeLevel)].arg[0],
            kDdsclNormal | kDdsclFpuPreserve);
  EXPECT_EQ(DeviceCaps.VertexShader20, 0);
}

TEST_F(DeviceStart, NoZBufferReleasesTheDeviceAndUsesSoftware) {
  SimFailCall(kCallCreateDepthStencilSurface, -1);
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(Direct3DActive, 0);
  EXPECT_EQ(DeviceState.Device, nullptr);
  EXPECT_EQ(DeviceState.Direct3D, nullptr);
  EXPECT_TRUE(Logged("Ｚバッファを作成します.... Ｚバッファの作成に失敗しました"));
  EXPECT_TRUE(Logged("Direct3DDevice9 の解放 2"));
  // Only the library and DirectDraw stay for the software path.
  EXPECT_EQ(SimDevice.LiveObjects, 2);
}

TEST_F(DeviceStart, ZBufferIsThePowerOfTwoAboveTheScreen) {
  GraphicsSettings.ScreenWidth = 800;
  GraphicsSettings.ScreenHeight = 600;
  ASSERT_EQ(InitializeGraphics(), 0);
  int i = SimFindCall(kCallCreateDepthStencilSurface);
  ASSERT_GE(i, 0);
  EXPECT_EQ(SimDevice.Calls[i].arg[0], 1024u);
  EXPECT_EQ(SimDevice.Calls[i].arg[1], 1024u);
  EXPECT_EQ(SimDevice.Calls[i].arg[2], (uint32_t)kFmtD16);
  EXPECT_EQ(GraphicsSettings.ZBufferWidth, 1024);
  TerminateGraphics();

  GraphicsSettings.ZBufferSizeSet = 1;
  GraphicsSettings.ZBufferWidth = 300;
  GraphicsSettings.ZBufferHeight = 200;
  SimDevice.CallCount = 0;
  ASSERT_EQ(InitializeGraphics(), 0);
  i = SimFindCall(kCallCreateDepthStencilSurface);
  EXPECT_EQ(SimDevice.Calls[i].arg[0], 300u);
  EXPECT_EQ(SimDevice.Calls[i].arg[1], 200u);
  EXPECT_EQ(PowerOfTwoAtLeast(1), 1);
  EXPECT_EQ(PowerOfTwoAtLeast(1025), 2048);
}

TEST_F(DeviceStart, PresentParametersInWindowMode) {
  SimDevice.Desktop.Format = kFmtR5G6B5;
  GraphicsSettings.ColorBits = 32;
  GraphicsSettings.RefreshRate = 75;
  ASSERT_EQ(InitializeGraphics(), 0);
  const DevPresentParams& p = SimDevice.LastPresentParams;
  EXPECT_EQ(p.BackBufferWidth, 640u);
  EXPECT_EQ(p.BackBufferHeight, 480u);
  EXPECT_EQ(p.BackBufferFormat, (DevFormat)kFmtR5G6B5);
  EXPECT_EQ(p.BackBufferCount, 1u);
  EXPECT_EQ(p.SwapEffect, kSwapEffectCopy);
  EXPECT_EQ(p.Windowed, 1);
  EXPECT_EQ(p.EnableAutoDepthStencil, 0);
  EXPECT_EQ(p.Flags, kPresentFlagLockableBackBuffer);
  EXPECT_EQ(p.FullScreen_RefreshRateInHz, 0u);
  EXPECT_EQ(p.PresentationInterval, kPresentIntervalOne);
  EXPECT_EQ(p.hDeviceWindow, GraphicsDrawWindow());
  EXPECT_EQ(SimDevice.LastDisplayModeExGiven, 0);
  // The colour bits follow the desktop in window mode.
  EXPECT_EQ(GraphicsSettings.ColorBits, 16);
  EXPECT_EQ(MemImgScreenType(), 0);
}

TEST_F(DeviceStart, PresentParametersInFullScreen) {
  struct Case {
    int bits;
    int r5g6b5Modes;
    DevFormat format;
  } cases[] = {{32, 1, kFmtX8R8G8B8}, {16, 1, kFmtR5G6B5}, {16, 0, kFmtX1R5G5B5}};
  WindowModeFlag = 0;
  for (const Case& c : cases) {
    SimDeviceReset();
    if (!c.r5g6b5Modes) SimDevice.ModeFormatCount = 1;
    GraphicsSettings.ColorBits = c.bits;
    GraphicsSettings.RefreshRate = 60;
    GraphicsSettings.NoVerticalSyncWait = 1;
    Mark();
    ASSERT_EQ(InitializeGraphics(), 0);
    const DevPresentParams& p = SimDevice.LastPresentParams;
    EXPECT_EQ(p.BackBufferFormat, c.format);
    EXPECT_EQ(p.Windowed, 0);
    EXPECT_EQ(p.FullScreen_RefreshRateInHz, 60u);
    EXPECT_EQ(p.PresentationInterval, kPresentIntervalImmediate);
    ASSERT_EQ(SimDevice.LastDisplayModeExGiven, 1);
    EXPECT_EQ(SimDevice.LastDisplayModeEx.Size, 24u);
    EXPECT_EQ(SimDevice.LastDisplayModeEx.Format, c.format);
    EXPECT_EQ(SimDevice.LastDisplayModeEx.RefreshRate, 60u);
    EXPECT_EQ(SimDevice.LastDisplayModeEx.ScanLineOrdering, kScanlineOrderingProgressive);
    EXPECT_EQ(GraphicsSettings.ColorBits, c.bits);
    EXPECT_EQ(DeviceState.CompositionDisabledByUs, 1);
    EXPECT_TRUE(Logged("Desktop Window Manager を無効にしました"));
    TerminateGraphics();
  }
}

TEST_F(DeviceStart, UnsupportedFullScreenBitsGoToSoftwareAndTheDisplayChangeRefusesThem) {
  WindowModeFlag = 0;
  GraphicsSettings.ColorBits = 8;
  EXPECT_EQ(InitializeGraphics(), -1);
  EXPECT_TRUE(Logged("非対応のバックバッファービット深度が指定されました"));
  EXPECT_TRUE(Logged("画面モードの変更処理を開始します 640 x 480  8 bit "));
  // What the failed start took is given back.
  EXPECT_EQ(SimDevice.LiveObjects, 0);
  EXPECT_EQ(GraphicsStarted, 0);
}

TEST_F(DeviceStart, MultisamplingIsLoweredUntilAccepted) {
  SimDevice.MaxMultiSample = 2;
  SimDevice.MultiSampleQualityLevels = 3;
  GraphicsSettings.MultiSampleType = 4;
  GraphicsSettings.MultiSampleQuality = 1;
  ASSERT_EQ(InitializeGraphics(), 0);
  const DevPresentParams& p = SimDevice.LastPresentParams;
  EXPECT_EQ(p.MultiSampleType, 2u);
  EXPECT_EQ(p.MultiSampleQuality, 1u);  // limited by the request
  EXPECT_EQ(p.SwapEffect, kSwapEffectDiscard);
  EXPECT_EQ(p.Flags, 0u);
  EXPECT_EQ(GraphicsSettings.MultiSampleType, 2);
  TerminateGraphics();

  SimDevice.MaxMultiSample = 0;
  GraphicsSettings.MultiSampleType = 4;
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(SimDevice.LastPresentParams.MultiSampleType, 0u);
  EXPECT_EQ(SimDevice.LastPresentParams.SwapEffect, kSwapEffectCopy);
  EXPECT_EQ(GraphicsSettings.MultiSampleQuality, 0);
}

TEST_F(DeviceStart, SoftwareRenderingSettingSkipsDirect3D) {
  EXPECT_EQ(SetSoftwareRendering(1), 0);
  GraphicsSettings.BackgroundRed = 0x12;
  GraphicsSettings.BackgroundGreen = 0x34;
  GraphicsSettings.BackgroundBlue = 0x56;
  GraphicsSettings.ColorBits = 32;
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(Direct3DActive, 0);
  EXPECT_EQ(SimCountCalls(kCallGetProcAddress), 0);
  const MEMIMG& screen = SoftwareScreens[0];
  ASSERT_TRUE(MemImgIsValid(&screen));
  EXPECT_EQ(screen.width, 640);
  EXPECT_EQ(screen.base->type, 1);
  uint32_t corner;
  memcpy(&corner, screen.pixels + 479 * screen.base->pitch + 639 * 4, 4);
  EXPECT_EQ(corner, 0x123456u);
  LibraryInitialised = 1;
  EXPECT_EQ(SetSoftwareRendering(0), -1);
  LibraryInitialised = 0;
}

TEST_F(DeviceStart, FullScreenSoftwarePathChangesTheDisplayAndRestoresIt) {
  WindowModeFlag = 0;
  GraphicsSettings.SoftwareRendering = 1;
  GraphicsSettings.ColorBits = 16;
  ASSERT_EQ(InitializeGraphics(), 0);
  int change = SimFindCall(kCallChangeDisplaySettingsA);
  ASSERT_GE(change, 0);
  EXPECT_EQ(SimDevice.Calls[change].arg[0], 640u);
  EXPECT_EQ(SimDevice.Calls[change].arg[2], 16u);
  EXPECT_TRUE(Logged("画面解像度を変更します... 成功しました"));
  EXPECT_EQ(SoftwareScreens[0].base->type, 0);
  TerminateGraphics();
  int restore = SimFindCall(kCallChangeDisplaySettingsA, change + 1);
  ASSERT_GE(restore, 0);
  EXPECT_EQ(SimDevice.Calls[restore].arg[0], 0u);  // ChangeDisplaySettings(NULL, 0)
}

TEST_F(DeviceStart, DisplayModeFirstForThe320x240EmulationOnNewSystems) {
  WindowModeFlag = 0;
  GraphicsSettings.ScreenWidth = 320;
  GraphicsSettings.ScreenHeight = 240;
  GraphicsSettings.ColorBits = 32;
#if defined(LM_HOST)
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(GraphicsSettings.Requested320x240, 1);
  EXPECT_EQ(DeviceState.DisplayModeFirst, 1);
  EXPECT_GE(SimFindCall(kCallChangeDisplaySettingsA), 0);
  EXPECT_LT(SimFindCall(kCallChangeDisplaySettingsA), SimFindCall(kCallCreateDeviceEx));
  EXPECT_EQ(SimDevice.LastPresentParams.Windowed, 1);
  EXPECT_EQ(SimDevice.LastDisplayModeExGiven, 0);
  int w, h;
  GetScreenSizeAndDepth(&w, &h, nullptr);
  EXPECT_EQ(w, 320);
  GetLogicalScreenSize(&w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
#endif
}

TEST_F(DeviceStart, RefreshIntervalFromTenConsistentBlanks) {
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(DeviceState.VerticalBlankInterval, 16667);
}

TEST_F(DeviceStart, RefreshIntervalStaysUnknownWithoutTenConsistentIntervals) {
  SimDevice.BlankPattern[0] = 10000;
  SimDevice.BlankPattern[1] = 20000;
  SimDevice.BlankPatternCount = 2;
  DeviceState.DirectDraw = reinterpret_cast<DevDirectDraw*>(1);  // replaced below
  DeviceState.DirectDraw = nullptr;
  ASSERT_EQ(DevCoCreateDirectDraw7(&DeviceState.DirectDraw), kDevOk);
  MeasureRefreshInterval();
  EXPECT_EQ(DeviceState.VerticalBlankInterval, -1);
  // 60 rounds were made.
  EXPECT_EQ(SimCountCalls(kCallWaitForVerticalBlank), 1 + 60 + 1);

  // With the interval unknown the paced wait leads by 4000 µs.
  SimDevice.CallCount = 0;
  DeviceState.LastVerticalBlank = SimDevice.Now - 1000;
  WaitVerticalBlank();
  EXPECT_EQ(SimCountCalls(kCallSleep), 1 + 3);  // sleep 0, then three 1 ms steps
  EXPECT_EQ(SimCountCalls(kCallWaitForVerticalBlank), 1);

  // Long enough since the last blank: block at once.
  SimDevice.CallCount = 0;
  DeviceState.LastVerticalBlank = SimDevice.Now - 5000;
  WaitVerticalBlank();
  EXPECT_EQ(SimDevice.Calls[0].id, kCallWaitForVerticalBlank);

  // A known interval leads by interval - 3000.
  DeviceState.VerticalBlankInterval = 16667;
  SimDevice.CallCount = 0;
  DeviceState.LastVerticalBlank = SimDevice.Now;
  WaitVerticalBlank();
  EXPECT_EQ(SimCountCalls(kCallSleep), 1 + 14);
  DevRelease(DeviceState.DirectDraw);
  DeviceState.DirectDraw = nullptr;
}

TEST_F(DeviceStart, CompositionPolicyTwoTurnsCompositionOffForGood) {
  GraphicsSettings.CompositionPolicy = 2;
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(DeviceState.CompositionDisabledByUs, 1);
  EXPECT_EQ(SimCountCalls(kCallDwmEnableComposition), 1);
  // Asking for the state already recorded changes nothing.
  SetCompositionEnabled(0);
  EXPECT_EQ(SimCountCalls(kCallDwmEnableComposition), 1);
  SetCompositionEnabled(1);
  EXPECT_EQ(SimDevice.Calls[SimDevice.CallCount - 1].arg[0], 1u);
  EXPECT_EQ(DeviceState.CompositionDisabledByUs, 0);
}

TEST_F(DeviceStart, SimulatedDeviceReportsLossAndInjectedFailures) {
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(DevTestCooperativeLevel(), kDevOk);
  SimDevice.DeviceLost = 1;
  EXPECT_EQ(DevTestCooperativeLevel(), kDevErrDeviceLost);
  EXPECT_EQ(DevPresent(nullptr, nullptr, nullptr, nullptr), kDevErrDeviceLost);
  SimDevice.DeviceLost = 0;
  SimFailCall(kCallBeginScene, 1, 1);
  EXPECT_EQ(DevBeginScene(), kDevOk);
  EXPECT_NE(DevBeginScene(), kDevOk);
  EXPECT_EQ(DevBeginScene(), kDevOk);
}

}  // namespace
}  // namespace lmtest
