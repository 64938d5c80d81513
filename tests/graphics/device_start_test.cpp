// The device start-up against the simulated device: the order of attempts, the fallbacks and
// the log lines of each failing step.
#include "tests/graphics/sim_fixture.h"

#include <cstring>

#include "core/memory.h"
#include "graphics/draw_target.h"
#include "graphics/graphic_record.h"
#include "graphics/mask_screen.h"

using namespace LmLib;

namespace lmtest {
namespace {

using DeviceStart = GraphicsSim;

// Default settings: window mode on the extended device, with the first six log lines checked in
// order.
TEST_F(DeviceStart, WindowModeComesUpOnTheExtendedDeviceWithHardwareVertexProcessing) {
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(Direct3DActive, 1);
  EXPECT_NE(DeviceState.deviceEx, nullptr);
  EXPECT_EQ(SimDevice.lastBehaviour, kCreateMixedVertexProcessing);
  // Holds the log lines written since the fixture's mark.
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
  // The library load comes before every other simulated call.
  EXPECT_EQ(SimDevice.calls[0].id, kCallLoadLibraryA);
  // The frame latency is set only on the extended device; the plain-interface start-up below makes
  // no such call.
  EXPECT_EQ(SimCountCalls(kCallSetMaximumFrameLatency), 1);
  // Three presents of the cleared screen so no earlier picture shows.
  EXPECT_EQ(SimCountCalls(kCallPresent), 3);
  // Termination logs the device release and then the DLL release.
  TerminateGraphics();
  EXPECT_TRUE(Logged("Direct3DDevice9 の解放 2"));
  EXPECT_TRUE(Logged("Direct3D9 DLL の解放 1"));
}

// Graphics start-up makes the mask handle type beside the graphics'; their end frees what a
// live mask still holds and the mask screen it stamped.
TEST_F(DeviceStart, MaskHandleTypeLivesWithGraphics) {
  // Hooks go in before the allocation count is taken, so the final count compares like with like.
  InstallDrawingHooks();
  // The block count before start-up; the test ends by requiring the same count, so the mask and
  // the mask screen must both be freed.
  const int32_t blocks = AllocCount();
  ASSERT_EQ(InitializeGraphics(), 0);
  struct Expected {
    const HandleTable* table;
    int typeBits, capacity;
    const char* name;
  };
  // The mask and graphic tables differ in type bits, capacity and name. Both must be set up by
  // start-up and cleared by termination.
  const Expected types[] = {{&MaskTable, 0x1C000000, 512, "マスク"},
                            {&GraphicTable, 0x04000000, 32768, "グラフィック"}};
  for (const Expected& e : types) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.table->initialised, 1);
    EXPECT_EQ(e.table->typeBits, e.typeBits);
    EXPECT_EQ(e.table->capacity, e.capacity);
    EXPECT_STREQ(e.table->typeName, e.name);
  }
  // A 16 x 8 mask handle carries the mask type bits in the field selected by 0x7C000000.
  const int mask = MakeMask(16, 8);
  ASSERT_GE(mask, 0);
  EXPECT_EQ(mask & 0x7C000000, 0x1C000000);
  // Drawing the mask stamps the mask screen, so termination has a mask screen to free.
  ASSERT_EQ(DrawMask(4, 4, mask, MaskCover), 0);
  TerminateGraphics();
  for (const Expected& e : types) EXPECT_EQ(e.table->initialised, 0) << e.name;
  EXPECT_EQ(MaskScreen.bits, nullptr);
  EXPECT_EQ(AllocCount(), blocks);
}

// Without d3d9.dll the start-up returns -1 before any DirectDraw object is requested.
TEST_F(DeviceStart, MissingD3d9DllFailsTheStartUp) {
  SimDevice.hasD3d9Dll = 0;
  EXPECT_EQ(InitializeGraphics(), -1);
  EXPECT_EQ(GraphicsStarted, 0);
  EXPECT_TRUE(Logged("d3d9.dll の読み込みに失敗しました"));
  EXPECT_EQ(SimCountCalls(kCallCoCreateDirectDraw7), 0);
}

// Each case fails one DirectDraw step. The start-up returns -1, frees the library and leaves no
// simulated object alive.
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
    // A count of -1 makes every call to the chosen step fail.
    SimFailCall(c.failing, -1);
    EXPECT_EQ(InitializeGraphics(), -1);
    EXPECT_TRUE(Logged(c.line)) << NewLog();
    EXPECT_TRUE(Logged("Direct3D9 DLL の解放 1"));
    EXPECT_EQ(SimDevice.liveObjects, 0);
  }
}

// With no Direct3DCreate9Ex entry and Direct3DCreate9 failing, one log line shows the extended
// attempt running into the plain one. The start-up then uses software screen 0 as its draw target
// and never tries to create a device.
TEST_F(DeviceStart, NoDirect3DObjectFallsBackToSoftware) {
  SimDevice.hasCreate9Ex = 0;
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

// With both create entries missing, the address-lookup failure is logged as its own line ending in
// CR LF.
TEST_F(DeviceStart, MissingCreateEntryIsLogged) {
  SimDevice.hasCreate9Ex = 0;
  SimDevice.hasCreate9 = 0;
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(Direct3DActive, 0);
  EXPECT_NE(NewLog().find("Direct3DCreate9 APIのアドレス取得に失敗しました\r\n"),
            std::string::npos);
}

// CreateDeviceEx fails on every call, first with mixed and then with software vertex processing.
// The start-up then gets the plain interface, whose single CreateDevice succeeds.
// noExtendedInterface is set and no frame latency call is made.
TEST_F(DeviceStart, ExtendedDeviceFailingTwiceRetriesOnThePlainInterfaceOnly) {
  SimFailCall(kCallCreateDeviceEx, -1);
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(Direct3DActive, 1);
  EXPECT_EQ(DeviceState.noExtendedInterface, 1);
  EXPECT_EQ(DeviceState.deviceEx, nullptr);
  std::vector<std::string> expected = {"Direct3DCreate9Ex", "CreateDeviceEx", "CreateDeviceEx",
                                       "Direct3DCreate9", "CreateDevice"};
  // Lists the names of the recorded calls among these ids, in call order.
  EXPECT_EQ(CallsOf({kCallDirect3DCreate9Ex, kCallDirect3DCreate9, kCallCreateDeviceEx,
                     kCallCreateDevice}),
            expected);
  int first = SimFindCall(kCallCreateDeviceEx);
  EXPECT_EQ(SimDevice.calls[first].arg[0], kCreateMixedVertexProcessing);
  // The second extended attempt is found by searching after the first one.
  EXPECT_EQ(SimDevice.calls[SimFindCall(kCallCreateDeviceEx, first + 1)].arg[0],
            kCreateSoftwareVertexProcessing);
  EXPECT_TRUE(Logged(
      "IDirect3DDevice9Ex オブジェクトを取得します.... Direct3DDevice9Ex の作成に失敗しました"))
      << NewLog();
  EXPECT_TRUE(Logged("IDirect3D9 オブジェクトを取得します.... 成功"));
  EXPECT_EQ(SimCountCalls(kCallSetMaximumFrameLatency), 0);

  // The extended interface stays off for the rest of the process.
  TerminateGraphics();
  // Resetting the call record makes the counts below cover only the second start-up. That start-up
  // skips Direct3DCreate9Ex and needs just one GetProcAddress.
  SimDevice.callCount = 0;
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(SimCountCalls(kCallDirect3DCreate9Ex), 0);
  EXPECT_EQ(SimCountCalls(kCallGetProcAddress), 1);
  EXPECT_EQ(Direct3DActive, 1);
}

// A count of 1 fails only the first CreateDevice. The second attempt, with software vertex
// processing, succeeds and leaves the device marked as not shader-capable.
TEST_F(DeviceStart, HardwareThenSoftwareVertexProcessing) {
  SimDevice.hasCreate9Ex = 0;
  SimFailCall(kCallCreateDevice, 1);
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(Direct3DActive, 1);
  EXPECT_EQ(SimCountCalls(kCallCreateDevice), 2);
  EXPECT_EQ(SimDevice.lastBehaviour, kCreateSoftwareVertexProcessing);
  EXPECT_EQ(DeviceCaps.shaderCapableDevice, 0);
  EXPECT_TRUE(
      Logged("IDirect3DDevice9 オブジェクトを取得します.... ソフトウエア頂点演算を使用します"))
      << NewLog();
}

// When both plain attempts fail, Direct3D stays off and the start-up goes to the software path.
TEST_F(DeviceStart, BothPlainAttemptsFailingGoesToSoftware) {
  SimDevice.hasCreate9Ex = 0;
  SimFailCall(kCallCreateDevice, -1);
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(Direct3DActive, 0);
  EXPECT_TRUE(
      Logged("IDirect3DDevice9 オブジェクトを取得します.... Direct3DDevice9 の作成に失敗しました"));
}

// An adapter below shader model 2 makes a single CreateDeviceEx call, with software vertex
// processing from the start.
TEST_F(DeviceStart, AdapterWithoutShaderModel2GoesStraightToSoftwareVertexProcessing) {
  SimDevice.adapterCaps.VertexShaderVersion = 0xFFFE0101;
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(SimCountCalls(kCallCreateDeviceEx), 1);
  EXPECT_EQ(SimDevice.lastBehaviour, kCreateSoftwareVertexProcessing);
  EXPECT_TRUE(Logged("IDirect3D9Ex オブジェクトを取得します.... 成功"));
  EXPECT_TRUE(Logged("ソフトウエア頂点演算を使用します"));
}

// Forcing software vertex processing skips the adapter caps query, so vertexShader20 stays 0. The
// multithreaded and FPU settings add their creation flags. FPU preservation is also passed to the
// DirectDraw cooperative level.
TEST_F(DeviceStart, CreationFlagsFollowTheSettings) {
  ScreenSettings.forceSoftwareVertexProcessing = 1;
  ScreenSettings.multithreadedDevice = 1;
  ScreenSettings.preserveFpu = 1;
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(SimCountCalls(kCallGetAdapterCaps), 0);
  EXPECT_EQ(SimDevice.lastBehaviour,
            kCreateSoftwareVertexProcessing | kCreateMultithreaded | kCreateFpuPreserve);
  EXPECT_EQ(SimDevice.calls[SimFindCall(kCallDirectDrawSetCooperativeLevel)].arg[0],
            kDdsclNormal | kDdsclFpuPreserve);
  EXPECT_EQ(DeviceCaps.vertexShader20, 0);
}

// A failed depth surface releases the device and the Direct3D object. Two simulated objects stay
// alive for the software path.
TEST_F(DeviceStart, NoZBufferReleasesTheDeviceAndUsesSoftware) {
  SimFailCall(kCallCreateDepthStencilSurface, -1);
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(Direct3DActive, 0);
  EXPECT_EQ(DeviceState.device, nullptr);
  EXPECT_EQ(DeviceState.direct3D, nullptr);
  EXPECT_TRUE(Logged("Ｚバッファを作成します.... Ｚバッファの作成に失敗しました"));
  EXPECT_TRUE(Logged("Direct3DDevice9 の解放 2"));
  // Only the library and DirectDraw stay for the software path.
  EXPECT_EQ(SimDevice.liveObjects, 2);
}

// For 800 x 600, each side of the Z buffer becomes 1024, and that width is written back to the
// settings.
TEST_F(DeviceStart, ZBufferIsThePowerOfTwoAboveTheScreen) {
  ScreenSettings.screenWidth = 800;
  ScreenSettings.screenHeight = 600;
  ASSERT_EQ(InitializeGraphics(), 0);
  int i = SimFindCall(kCallCreateDepthStencilSurface);
  ASSERT_GE(i, 0);
  EXPECT_EQ(SimDevice.calls[i].arg[0], 1024u);
  EXPECT_EQ(SimDevice.calls[i].arg[1], 1024u);
  EXPECT_EQ(SimDevice.calls[i].arg[2], (uint32_t)kFmtD16);
  EXPECT_EQ(ScreenSettings.zBufferWidth, 1024);
  TerminateGraphics();

  // With zBufferSizeSet, the given 300 x 200 is used unrounded.
  ScreenSettings.zBufferSizeSet = 1;
  ScreenSettings.zBufferWidth = 300;
  ScreenSettings.zBufferHeight = 200;
  SimDevice.callCount = 0;
  ASSERT_EQ(InitializeGraphics(), 0);
  i = SimFindCall(kCallCreateDepthStencilSurface);
  EXPECT_EQ(SimDevice.calls[i].arg[0], 300u);
  EXPECT_EQ(SimDevice.calls[i].arg[1], 200u);
  EXPECT_EQ(PowerOfTwoAtLeast(1), 1);
  EXPECT_EQ(PowerOfTwoAtLeast(1025), 2048);
}

// In window mode the back buffer takes the R5G6B5 desktop format even though 32 bits were asked
// for. It uses copy swapping and a lockable back buffer, with no refresh rate and no extended
// display mode.
TEST_F(DeviceStart, PresentParametersInWindowMode) {
  SimDevice.desktop.Format = kFmtR5G6B5;
  ScreenSettings.colorBits = 32;
  ScreenSettings.refreshRate = 75;
  ASSERT_EQ(InitializeGraphics(), 0);
  const DevPresentParams& p = SimDevice.lastPresentParams;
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
  EXPECT_EQ(SimDevice.lastDisplayModeExGiven, 0);
  // The colour bits follow the desktop in window mode.
  EXPECT_EQ(ScreenSettings.colorBits, 16);
  EXPECT_EQ(MemImgScreenType(), 0);
}

// In full screen, 32 bits gives X8R8G8B8 and 16 bits gives R5G6B5 when the modes offer it. Without
// it, 16 bits gives X1R5G5B5. noVerticalSyncWait gives immediate presents. The extended display
// mode is filled, and composition is turned off.
TEST_F(DeviceStart, PresentParametersInFullScreen) {
  struct Case {
    int bits;
    int r5g6b5Modes;
    DevFormat format;
  } cases[] = {{32, 1, kFmtX8R8G8B8}, {16, 1, kFmtR5G6B5}, {16, 0, kFmtX1R5G5B5}};
  // Set once before the loop, so it holds for all three cases.
  WindowModeFlag = 0;
  for (const Case& c : cases) {
    SimDeviceReset();
    // Keeping only the first mode format removes R5G6B5 from the modes, as the X1R5G5B5 result of
    // that case shows.
    if (!c.r5g6b5Modes) SimDevice.modeFormatCount = 1;
    ScreenSettings.colorBits = c.bits;
    ScreenSettings.refreshRate = 60;
    ScreenSettings.noVerticalSyncWait = 1;
    Mark();
    ASSERT_EQ(InitializeGraphics(), 0);
    const DevPresentParams& p = SimDevice.lastPresentParams;
    EXPECT_EQ(p.BackBufferFormat, c.format);
    EXPECT_EQ(p.Windowed, 0);
    EXPECT_EQ(p.FullScreen_RefreshRateInHz, 60u);
    EXPECT_EQ(p.PresentationInterval, kPresentIntervalImmediate);
    ASSERT_EQ(SimDevice.lastDisplayModeExGiven, 1);
    EXPECT_EQ(SimDevice.lastDisplayModeEx.Size, 24u);
    EXPECT_EQ(SimDevice.lastDisplayModeEx.Format, c.format);
    EXPECT_EQ(SimDevice.lastDisplayModeEx.RefreshRate, 60u);
    EXPECT_EQ(SimDevice.lastDisplayModeEx.ScanLineOrdering, kScanlineOrderingProgressive);
    EXPECT_EQ(ScreenSettings.colorBits, c.bits);
    EXPECT_EQ(DeviceState.compositionDisabledByUs, 1);
    EXPECT_TRUE(Logged("Desktop Window Manager を無効にしました"));
    TerminateGraphics();
  }
}

// An 8-bit full screen fails with -1. The display-change line is still logged, and every simulated
// object is given back.
TEST_F(DeviceStart, UnsupportedFullScreenBitsGoToSoftwareAndTheDisplayChangeRefusesThem) {
  WindowModeFlag = 0;
  ScreenSettings.colorBits = 8;
  EXPECT_EQ(InitializeGraphics(), -1);
  EXPECT_TRUE(Logged("非対応のバックバッファービット深度が指定されました"));
  EXPECT_TRUE(Logged("画面モードの変更処理を開始します 640 x 480  8 bit "));
  // What the failed start took is given back.
  EXPECT_EQ(SimDevice.liveObjects, 0);
  EXPECT_EQ(GraphicsStarted, 0);
}

// A request for type 4 against a maximum of 2 is stepped down to 2, and the lower value is written
// back to the settings. Multisampling brings discard swapping and drops the lockable-back-buffer
// flag.
TEST_F(DeviceStart, MultisamplingIsLoweredUntilAccepted) {
  SimDevice.maxMultiSample = 2;
  SimDevice.multiSampleQualityLevels = 3;
  ScreenSettings.multiSampleType = 4;
  ScreenSettings.multiSampleQuality = 1;
  ASSERT_EQ(InitializeGraphics(), 0);
  const DevPresentParams& p = SimDevice.lastPresentParams;
  EXPECT_EQ(p.MultiSampleType, 2u);
  EXPECT_EQ(p.MultiSampleQuality, 1u);  // limited by the request
  EXPECT_EQ(p.SwapEffect, kSwapEffectDiscard);
  EXPECT_EQ(p.Flags, 0u);
  EXPECT_EQ(ScreenSettings.multiSampleType, 2);
  TerminateGraphics();

  // With no multisampling offered, the type becomes 0, copy swapping returns and the quality
  // setting is reset to 0.
  SimDevice.maxMultiSample = 0;
  ScreenSettings.multiSampleType = 4;
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(SimDevice.lastPresentParams.MultiSampleType, 0u);
  EXPECT_EQ(SimDevice.lastPresentParams.SwapEffect, kSwapEffectCopy);
  EXPECT_EQ(ScreenSettings.multiSampleQuality, 0);
}

// Software rendering chosen before start-up never looks up a Direct3D entry. The 640-wide screen
// is cleared to the background colour, read at the bottom-right pixel: row 479 times the pitch
// plus 639 times 4 bytes.
TEST_F(DeviceStart, SoftwareRenderingSettingSkipsDirect3D) {
  EXPECT_EQ(SetSoftwareRendering(1), 0);
  ScreenSettings.backgroundRed = 0x12;
  ScreenSettings.backgroundGreen = 0x34;
  ScreenSettings.backgroundBlue = 0x56;
  ScreenSettings.colorBits = 32;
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
  // Once LibraryInitialised is set, the software setting can no longer be changed and the call
  // returns -1.
  EXPECT_EQ(SetSoftwareRendering(0), -1);
  LibraryInitialised = 0;
}

// Full-screen software changes the display with width 640 in the first argument and 16 bits in the
// third. Termination makes a second change call with 0 in its first argument.
TEST_F(DeviceStart, FullScreenSoftwarePathChangesTheDisplayAndRestoresIt) {
  WindowModeFlag = 0;
  ScreenSettings.softwareRendering = 1;
  ScreenSettings.colorBits = 16;
  ASSERT_EQ(InitializeGraphics(), 0);
  int change = SimFindCall(kCallChangeDisplaySettingsA);
  ASSERT_GE(change, 0);
  EXPECT_EQ(SimDevice.calls[change].arg[0], 640u);
  EXPECT_EQ(SimDevice.calls[change].arg[2], 16u);
  EXPECT_TRUE(Logged("画面解像度を変更します... 成功しました"));
  EXPECT_EQ(SoftwareScreens[0].base->type, 0);
  TerminateGraphics();
  int restore = SimFindCall(kCallChangeDisplaySettingsA, change + 1);
  ASSERT_GE(restore, 0);
  EXPECT_EQ(SimDevice.calls[restore].arg[0], 0u);  // ChangeDisplaySettings(NULL, 0)
}

// Under LM_HOST, the 320 x 240 request changes the display before the device is created. The
// device is then windowed, and both the screen size and the logical size report 320 x 240.
TEST_F(DeviceStart, DisplayModeFirstForThe320x240EmulationOnNewSystems) {
  WindowModeFlag = 0;
  ScreenSettings.screenWidth = 320;
  ScreenSettings.screenHeight = 240;
  ScreenSettings.colorBits = 32;
#if defined(LM_HOST)
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(ScreenSettings.requested320x240, 1);
  EXPECT_EQ(DeviceState.displayModeFirst, 1);
  EXPECT_GE(SimFindCall(kCallChangeDisplaySettingsA), 0);
  EXPECT_LT(SimFindCall(kCallChangeDisplaySettingsA), SimFindCall(kCallCreateDeviceEx));
  EXPECT_EQ(SimDevice.lastPresentParams.Windowed, 1);
  EXPECT_EQ(SimDevice.lastDisplayModeExGiven, 0);
  int w, h;
  GetScreenSizeAndDepth(&w, &h, nullptr);
  EXPECT_EQ(w, 320);
  GetLogicalScreenSize(&w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
#endif
}

// The default simulated blank pattern gives a 16667 µs interval.
TEST_F(DeviceStart, RefreshIntervalFromTenConsistentBlanks) {
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(DeviceState.verticalBlankInterval, 16667);
}

// Two alternating intervals never give ten consistent ones, so the interval stays -1 after 60
// rounds.
TEST_F(DeviceStart, RefreshIntervalStaysUnknownWithoutTenConsistentIntervals) {
  SimDevice.blankPattern[0] = 10000;
  SimDevice.blankPattern[1] = 20000;
  SimDevice.blankPatternCount = 2;
  DeviceState.directDraw = reinterpret_cast<DevDirectDraw*>(1);  // replaced below
  DeviceState.directDraw = nullptr;
  // No start-up runs here, so the DirectDraw object is created directly and released at the end of
  // the test.
  ASSERT_EQ(DevCoCreateDirectDraw7(&DeviceState.directDraw), kDevOk);
  MeasureRefreshInterval();
  EXPECT_EQ(DeviceState.verticalBlankInterval, -1);
  // 60 rounds were made.
  EXPECT_EQ(SimCountCalls(kCallWaitForVerticalBlank), 1 + 60 + 1);

  // With the interval unknown the paced wait leads by 4000 µs.
  SimDevice.callCount = 0;
  // With the interval unknown, the lead is 4000 µs. After 1000 µs, a sleep of 0 and three 1 ms
  // steps bring the total to 4000 µs.
  DeviceState.lastVerticalBlank = SimDevice.now - 1000;
  WaitVerticalBlank();
  EXPECT_EQ(SimCountCalls(kCallSleep), 1 + 3);  // sleep 0, then three 1 ms steps
  EXPECT_EQ(SimCountCalls(kCallWaitForVerticalBlank), 1);

  // Long enough since the last blank: block at once.
  SimDevice.callCount = 0;
  // 5000 µs already exceeds the 4000 µs lead, so the wait is the first call.
  DeviceState.lastVerticalBlank = SimDevice.now - 5000;
  WaitVerticalBlank();
  EXPECT_EQ(SimDevice.calls[0].id, kCallWaitForVerticalBlank);

  // A known interval leads by interval - 3000.
  DeviceState.verticalBlankInterval = 16667;
  SimDevice.callCount = 0;
  // The lead is 16667 - 3000 = 13667 µs, counted from a blank at the current time. Fourteen 1 ms
  // steps, after the sleep of 0, pass it.
  DeviceState.lastVerticalBlank = SimDevice.now;
  WaitVerticalBlank();
  EXPECT_EQ(SimCountCalls(kCallSleep), 1 + 14);

  // A blank recorded on a clock source that start-up later replaced can lie ahead of the
  // clock: that is a blank long past, not a reason to sleep until the clock catches up.
  SimDevice.callCount = 0;
  // A blank an hour ahead is treated as past. The wait comes first, and one Sleep call follows it.
  DeviceState.lastVerticalBlank = SimDevice.now + 3600 * 1000000LL;
  WaitVerticalBlank();
  EXPECT_EQ(SimDevice.calls[0].id, kCallWaitForVerticalBlank);
  EXPECT_EQ(SimCountCalls(kCallSleep), 1);
  DevRelease(DeviceState.directDraw);
  DeviceState.directDraw = nullptr;
}

// Where the blank wait returns at once, flips asking for the vertical blank still come once per
// refresh period of the display, paced by the clock; a late frame does not cause a burst.
TEST_F(DeviceStart, FlipsKeepTheRefreshRateWhenTheBlankWaitDoesNotWait) {
  // The blank wait does not block, which start-up detects. Sixty paced waits then span sixty 16666
  // µs periods, within 2000 µs.
  SimDevice.blankWaitReturnsAtOnce = 1;
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(DeviceState.blankWaitBlocks, 0);
  ASSERT_EQ(DeviceState.verticalBlankInterval, 16666);
  const int64_t start = SimDevice.now;
  for (int frame = 0; frame < 60; ++frame) WaitVerticalBlank();
  const int64_t second = SimDevice.now - start;
  EXPECT_GE(second, 60 * 16666 - 2000);
  EXPECT_LE(second, 60 * 16666 + 2000);

  // After a frame 100000 µs late, the second wait still takes about one period. Pacing restarts
  // from the late frame rather than catching up in a burst.
  SimDevice.now += 100000;  // a frame six refreshes late
  const int64_t late = SimDevice.now;
  WaitVerticalBlank();
  WaitVerticalBlank();
  EXPECT_GE(SimDevice.now - late, 16666 - 1000) << "the frame after a late one waits a period";
}

// Policy 2 disables composition once at start-up. Asking to enable it makes a call with argument 1
// and clears compositionDisabledByUs.
TEST_F(DeviceStart, CompositionPolicyTwoTurnsCompositionOffForGood) {
  ScreenSettings.compositionPolicy = 2;
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(DeviceState.compositionDisabledByUs, 1);
  EXPECT_EQ(SimCountCalls(kCallDwmEnableComposition), 1);
  // Asking for the state already recorded changes nothing.
  SetCompositionEnabled(0);
  EXPECT_EQ(SimCountCalls(kCallDwmEnableComposition), 1);
  SetCompositionEnabled(1);
  EXPECT_EQ(SimDevice.calls[SimDevice.callCount - 1].arg[0], 1u);
  EXPECT_EQ(DeviceState.compositionDisabledByUs, 0);
}

// A lost simulated device fails both the cooperative-level test and the present. With the extra
// argument, SimFailCall fails only the second BeginScene, as the three results show.
TEST_F(DeviceStart, SimulatedDeviceReportsLossAndInjectedFailures) {
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(DevTestCooperativeLevel(), kDevOk);
  SimDevice.deviceLost = 1;
  EXPECT_EQ(DevTestCooperativeLevel(), kDevErrDeviceLost);
  EXPECT_EQ(DevPresent(nullptr, nullptr, nullptr, nullptr), kDevErrDeviceLost);
  SimDevice.deviceLost = 0;
  SimFailCall(kCallBeginScene, 1, 1);
  EXPECT_EQ(DevBeginScene(), kDevOk);
  EXPECT_NE(DevBeginScene(), kDevOk);
  EXPECT_EQ(DevBeginScene(), kDevOk);
}

}  // namespace
}  // namespace lmtest
