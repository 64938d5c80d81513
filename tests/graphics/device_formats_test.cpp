// Format choice for a few adapter tables, the capability flags and the benchmark size.
#include <algorithm>

#include "tests/graphics/sim_fixture.h"

using namespace LmLib;

namespace lmtest {
namespace {

using DeviceFormatsTest = GraphicsSim;

// Removes every copy of format from the first *count entries with std::remove and sets *count to
// the number kept. Entries past the new count are left in place but no longer counted. A format
// that is absent leaves the count unchanged. For example, {A, B, A, C} with count 4, dropping A,
// gives B, C first and a count of 2.
void Drop(DevFormat* list, int* count, DevFormat format) {
  *count = (int)(std::remove(list, list + *count, format) - list);
}
// Takes a format out of the simulated adapter's texture table, so the format choice treats it as
// unsupported.
void DropTexture(DevFormat f) { Drop(SimDevice.textureFormats, &SimDevice.textureFormatCount, f); }
// Does the same for the render-target table, which the target rows of the format choice consult.
void DropTarget(DevFormat f) { Drop(SimDevice.targetFormats, &SimDevice.targetFormatCount, f); }

// With every format offered, each texture kind gets its first candidate.
TEST_F(DeviceFormatsTest, FullAdapterTakesTheFirstChoiceOfEveryRow) {
  ScreenSettings.colorBits = 32;
  ASSERT_EQ(InitializeGraphics(), 0);
  // Indexed by texture kind, so the order must follow the kind numbering and hold exactly
  // kTextureKindCount entries.
  const DevFormat expected[kTextureKindCount] = {
      kFmtR5G6B5,        kFmtX8R8G8B8,      kFmtA4R4G4B4, kFmtA8R8G8B8, kFmtA1R5G5B5,
      kFmtA8R8G8B8,      kFmtDxt1,          kFmtDxt2,     kFmtDxt3,     kFmtDxt4,
      kFmtDxt5,          kFmtX1R5G5B5,      kFmtX8R8G8B8, kFmtA8R8G8B8, kFmtA16B16G16R16,
      kFmtA16B16G16R16F, kFmtA32B32G32R32F, kFmtL8,       kFmtL16,      kFmtR16F,
      kFmtR32F,          kFmtA8L8,          kFmtG16R16,   kFmtG16R16F,  kFmtG32R32F};
  // Streaming k into the failure message names the kind that differs.
  for (int k = 0; k < kTextureKindCount; k++) EXPECT_EQ(DeviceFormats.kind[k], expected[k]) << k;
  EXPECT_EQ(DeviceFormats.display, (DevFormat)kFmtX8R8G8B8);
  EXPECT_EQ(DeviceFormats.zBuffer, (DevFormat)kFmtD16);
  EXPECT_EQ(DeviceFormats.renderTarget, (DevFormat)kFmtX8R8G8B8);
  EXPECT_EQ(DeviceFormats.alphaTest, (DevFormat)kFmtA8R8G8B8);
  // Besides the chosen formats, the report lines state the simulated adapter's capabilities: four
  // simultaneous targets, 2048 by 2048 textures, shader version codes, and no vertex shader
  // emulation.
  for (const char* line :
       {"Ｚバッファのフォーマットは D3DFMT_D16 です",
        "16bit カラーフォーマットは D3DFMT_R5G6B5 です",
        "32bit カラーフォーマットは D3DFMT_X8R8G8B8 です",
        "アルファ付き 16bit カラーフォーマットは D3DFMT_A4R4G4B4 です",
        "アルファテスト用 16bit カラーフォーマットは D3DFMT_A1R5G5B5 です",
        "ＤＸＴ１テクスチャフォーマットはD3DFMT_DXT1 です",
        "ＤＸＴ２テクスチャフォーマットは L_D3DFMT_DXT2 です",
        "描画用 16bit カラーフォーマットは D3DFMT_R5G5B5 です",
        "描画用ABGR浮動小数点32ビット型カラーフォーマットは D3DFMT_A32B32G32R32F です",
        "描画用２チャンネル浮動小数点16ビット型カラーフォーマットは D3DFMT_G16R16F です",
        "同時にレンダリングできるバッファの数:4", "最大テクスチャサイズ　幅:2048 高さ:2048",
        "テクスチャステージテンポラリレジスタ：使用可", "減算合成のハードウェア対応：ネイティブ",
        "ハードウェア頂点シェーダーバージョンコード：fffe0300",
        "エミュレーション頂点シェーダーバージョンコード：エミュレーション無し",
        "ピクセルシェーダーバージョンコード：ffff0300"})
    EXPECT_TRUE(Logged(line)) << line;
  // Every texture row asks for usage 0, every target row for a render target, on adapter 0.
  int first = SimFindCall(kCallCheckDeviceFormat);
  // The first format check records adapter 0, the texture resource type and X8R8G8B8 in its fourth
  // argument.
  EXPECT_EQ(SimDevice.calls[first].arg[0], 0u);
  EXPECT_EQ(SimDevice.calls[first].arg[1], kRtypeTexture);
  EXPECT_EQ(SimDevice.calls[first].arg[3], (uint32_t)kFmtX8R8G8B8);
}

// Each dropped format forces its row onto a later choice. Plain 32 takes the plain-16 format, DXT1
// takes the 16-bit alpha-test format and DXT3 takes the 32-bit alpha format. Alpha 16, without
// A4R4G4B4, takes A8R8G8B8.
TEST_F(DeviceFormatsTest, FallbacksForMissingTextureFormats) {
  DropTexture(kFmtX8R8G8B8);
  DropTexture(kFmtDxt1);
  DropTexture(kFmtDxt3);
  DropTexture(kFmtA4R4G4B4);
  ASSERT_EQ(InitializeGraphics(), 0);
  // Fallbacks are compared with the other kind's chosen format, not a constant, so they hold
  // whatever that kind picked.
  EXPECT_EQ(DeviceFormats.kind[kTexturePlain32], DeviceFormats.kind[kTexturePlain16]);
  EXPECT_TRUE(Logged("32bit カラーフォーマットは D3DFMT_R5G6B5 です"));
  EXPECT_EQ(DeviceFormats.kind[kTextureCompressed1], DeviceFormats.kind[kTextureAlphaTest16]);
  EXPECT_TRUE(Logged("ＤＸＴ１テクスチャフォーマットは使えません"));
  EXPECT_EQ(DeviceFormats.kind[kTextureCompressed3], DeviceFormats.kind[kTextureAlpha32]);
  EXPECT_TRUE(Logged("ＤＸＴ３テクスチャフォーマットは使えません"));
  EXPECT_EQ(DeviceFormats.kind[kTextureAlpha16], (DevFormat)kFmtA8R8G8B8);
  EXPECT_EQ(DeviceFormats.kind[kTextureAlpha32], (DevFormat)kFmtA8R8G8B8);
  // The X8R8G8B8 desktop made the colour bits 32.
  EXPECT_EQ(DeviceFormats.renderTarget, DeviceFormats.kind[kTextureTarget32]);
  EXPECT_EQ(DeviceFormats.alphaTest, DeviceFormats.kind[kTextureAlphaTest32]);
}

// The desktop is R5G6B5 and three target formats are gone. Display and 16-bit target follow the
// desktop, the two rows that lose every candidate stay 0, and rows with a remaining candidate
// still find it.
TEST_F(DeviceFormatsTest, RenderTargetOrderFollowsTheDesktopAndMissingTargetsAreZero) {
  SimDevice.desktop.Format = kFmtR5G6B5;
  DropTarget(kFmtA16B16G16R16F);
  DropTarget(kFmtA32B32G32R32F);
  DropTarget(kFmtA16B16G16R16);
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(DeviceFormats.display, (DevFormat)kFmtR5G6B5);
  EXPECT_EQ(DeviceFormats.kind[kTextureTarget16], (DevFormat)kFmtR5G6B5);
  // A value of 0 marks a target kind with no usable format. It is logged but does not stop
  // Direct3D.
  EXPECT_EQ(DeviceFormats.kind[kTextureAbgr16Float], 0u);
  EXPECT_EQ(DeviceFormats.kind[kTextureAbgr32Float], 0u);
  EXPECT_EQ(DeviceFormats.kind[kTextureOneChannel16Float], (DevFormat)kFmtR16F);
  EXPECT_EQ(DeviceFormats.kind[kTextureTwoChannel16], (DevFormat)kFmtG16R16);
  EXPECT_TRUE(
      Logged("使用できる描画用ABGR浮動小数点16ビット型カラーフォーマットがありませんでした"));
  EXPECT_TRUE(Logged("使用できる描画用ABGR整数16ビット型カラーフォーマットがありませんでした"));
  EXPECT_EQ(Direct3DActive, 1);  // target rows never fail the start-up
}

// Each case removes one base requirement. The start-up still returns 0, but Direct3D ends off, the
// device is released and the case's line is logged.
TEST_F(DeviceFormatsTest, MissingBaseFormatsSendTheStartUpToSoftware) {
  struct Case {
    std::vector<DevFormat> missingTextures;
    bool noDepth;
    const char* line;
  } cases[] = {
      {{}, true, "使用できる Zバッファフォーマットが見つかりませんでした"},
      {{kFmtR5G6B5, kFmtX1R5G5B5},
       false,
       "使用できる 16bit カラーフォーマットが見つかりませんでした"},
      {{kFmtA4R4G4B4, kFmtA8R8G8B8},
       false,
       "使用できるアルファ付き 16bit カラーフォーマットが見つかりませんでした"},
  };
  for (const Case& c : cases) {
    // Restores the full simulated tables, so formats dropped in one case do not carry into the
    // next.
    SimDeviceReset();
    for (DevFormat f : c.missingTextures) DropTexture(f);
    // A depth count of 0 leaves no depth format to match.
    if (c.noDepth) SimDevice.depthFormatCount = 0;
    // Marks the log, so NewLog in the failure message shows only this case's lines.
    Mark();
    ASSERT_EQ(InitializeGraphics(), 0);
    EXPECT_EQ(Direct3DActive, 0) << c.line;
    EXPECT_TRUE(Logged(c.line)) << NewLog();
    EXPECT_TRUE(Logged("Direct3DDevice9 の解放 2"));
    // Stops graphics before the next case, so its InitializeGraphics starts from the stopped
    // state.
    TerminateGraphics();
  }
}

// Only D32 is offered. It is matched on the third depth-stencil check, after two earlier
// candidates are refused.
TEST_F(DeviceFormatsTest, DepthFormatsAreTriedInOrder) {
  SimDevice.depthFormats[0] = kFmtD32;
  SimDevice.depthFormatCount = 1;
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_EQ(DeviceFormats.zBuffer, (DevFormat)kFmtD32);
  EXPECT_EQ(SimCountCalls(kCallCheckDepthStencilMatch), 3);
  EXPECT_TRUE(Logged("Ｚバッファのフォーマットは D3DFMT_D32 です"));
}

// DeriveDeviceCaps runs on a hand-filled caps block, with no device. Forty targets are clamped to
// 16. A width of 0 with a height of 1024 gives 256 for both the maximum width and the maximum
// size. Vertex version 0xFFFE0200 sets vertexShader20; pixel version 0xFFFF0104 does not set
// pixelShader20.
TEST_F(DeviceFormatsTest, CapabilityFlags) {
  DevCaps caps = {};
  caps.NumSimultaneousRTs = 40;
  caps.TextureCaps = kPTextureCapsPow2 | kPTextureCapsNonPow2Conditional;
  caps.MaxTextureWidth = 0;
  caps.MaxTextureHeight = 1024;
  caps.VertexShaderVersion = 0xFFFE0200;
  caps.PixelShaderVersion = 0xFFFF0104;
  DeriveDeviceCaps(caps);
  EXPECT_EQ(DeviceCaps.simultaneousRenderTargets, 16);
  EXPECT_EQ(DeviceCaps.pow2Required, 1);
  EXPECT_EQ(DeviceCaps.nonPow2Conditional, 1);
  EXPECT_EQ(DeviceCaps.textureStageTempRegister, 0);
  EXPECT_EQ(DeviceCaps.subtractiveBlend, 0);
  EXPECT_EQ(DeviceCaps.maxTextureWidth, 256);
  EXPECT_EQ(DeviceCaps.maxTextureSize, 256);
  EXPECT_EQ(DeviceCaps.vertexShader20, 1);
  EXPECT_EQ(DeviceCaps.pixelShader20, 0);
}

// With a vertex version below the one that sets vertexShader20 and no misc caps, the report
// repeats the hardware code as the emulated one. It also reports the temporary register as
// unusable and subtractive blending as emulated.
TEST_F(DeviceFormatsTest, SoftwareDeviceReportsTheEmulatedShaderVersion) {
  SimDevice.adapterCaps.VertexShaderVersion = 0xFFFE0101;
  SimDevice.adapterCaps.PrimitiveMiscCaps = 0;
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_TRUE(Logged("ハードウェア頂点シェーダーバージョンコード：fffe0101"));
  EXPECT_TRUE(Logged("エミュレーション頂点シェーダーバージョンコード：fffe0101"));
  EXPECT_TRUE(Logged("テクスチャステージテンポラリレジスタ：使用不可"));
  EXPECT_TRUE(Logged("減算合成のハードウェア対応：エミュレート"));
}

// The start-up still succeeds on a desktop format the back buffer does not support, and both
// report lines appear.
TEST_F(DeviceFormatsTest, UnknownDisplayFormatIsReported) {
  SimDevice.desktop.Format = kFmtA2R10G10B10;
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_TRUE(Logged("バックバッファが対応していないフォーマット 35 です"));
  EXPECT_TRUE(Logged("画面のフォーマットは D3DFMT_A2R10G10B10 です"));
}

// The test sizes are 128 for 320 x 200, 256 for 640 x 480 and 64 for 100 x 300.
TEST_F(DeviceFormatsTest, BackBufferBenchmark) {
  EXPECT_EQ(BackBufferTestSize(320, 200), 128);
  EXPECT_EQ(BackBufferTestSize(640, 480), 256);
  EXPECT_EQ(BackBufferTestSize(100, 300), 64);
  // On the simulated clock both ways take 0 µs: the lock is not faster, so it is not used.
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_TRUE(Logged(
      "バックバッファロック転送の時間:0nsec  一時的な描画可能バッファを使用した転送の時間:0nsec"));
  EXPECT_TRUE(Logged("バックバッファロックを使用しません"));
  EXPECT_EQ(DeviceCaps.useBackBufferLock, 0);
  // The benchmark makes three GetRenderTargetData calls.
  EXPECT_EQ(SimCountCalls(kCallGetRenderTargetData), 3);
  TerminateGraphics();

  // A count of -1 makes every LockRect fail. The start-up logs that the back buffer cannot be
  // locked and keeps Direct3D active.
  SimFailCall(kCallSurfaceLockRect, -1);
  Mark();
  ASSERT_EQ(InitializeGraphics(), 0);
  EXPECT_TRUE(Logged("バックバッファロックはロックできません"));
  EXPECT_EQ(Direct3DActive, 1);
}

}  // namespace
}  // namespace lmtest
