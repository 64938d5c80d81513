// Format selection: every purpose tries its candidates in a fixed order of preference and takes
// the first the adapter accepts, logging each choice.
#include "graphics/device_formats.h"

#include "core/log.h"
#include "graphics/device/device_ops.h"
#include "graphics/graphics_settings.h"

namespace LmLib {

// These two records are shared with device creation and the benchmark and are refilled by each
// SelectDeviceFormats call.
DeviceFormatsRecord DeviceFormats;
DeviceCapsRecord DeviceCaps;

namespace {

// kFail ends the selection with -1. kTakeKind reuses the format already chosen for fallbackKind.
// kZero stores 0 and carries on.
enum Fallback { kFail, kTakeKind, kZero };

// Candidates are tried in order, and unused slots are 0 and skipped. target adds render-target
// usage to the check. For the DXT rows, noneLine is the text put into logFormat when the format is
// accepted.
struct FormatRow {
  int kind;
  bool target;
  DevFormat candidates[4];
  const char* logFormat;
  const char* noneLine;
  Fallback fallback;
  int fallbackKind;
};

// Kinds in TextureFormatKind order.
enum {
  kPlain16,
  kPlain32,
  kAlpha16,
  kAlpha32,
  kAlphaTest16,
  kAlphaTest32,
  kDxt1,
  kDxt2,
  kDxt3,
  kDxt4,
  kDxt5,
  kTarget16,
  kTarget32,
  kTargetAlpha32,
  kAbgr16,
  kAbgr16Float,
  kAbgr32Float,
  kOne8,
  kOne16,
  kOne16Float,
  kOne32Float,
  kTwo8,
  kTwo16,
  kTwo16Float,
  kTwo32Float
};

// Rows run in array order, and each fallbackKind names an earlier row, so the format it copies is
// already chosen. For example, kPlain32 falls back to kPlain16 and the DXT rows fall back to
// kAlphaTest16 or kAlpha32.
const FormatRow kRows[] = {
    {kPlain16,
     false,
     {kFmtR5G6B5, kFmtX1R5G5B5},
     "16bit カラーフォーマットは %s です",
     "使用できる 16bit カラーフォーマットが見つかりませんでした\n",
     kFail,
     0},
    {kPlain32,
     false,
     {kFmtX8R8G8B8},
     "32bit カラーフォーマットは %s です",
     nullptr,
     kTakeKind,
     kPlain16},
    {kAlpha16,
     false,
     {kFmtA4R4G4B4, kFmtA8R8G8B8},
     "アルファ付き 16bit カラーフォーマットは %s です",
     "使用できるアルファ付き 16bit カラーフォーマットが見つかりませんでした\n",
     kFail,
     0},
    {kAlpha32,
     false,
     {kFmtA8R8G8B8, kFmtA4R4G4B4},
     "アルファ付き 32bit カラーフォーマットは %s です",
     "使用できるアルファ付き 32bit カラーフォーマットが見つかりませんでした\n",
     kFail,
     0},
    {kAlphaTest16,
     false,
     {kFmtA1R5G5B5, kFmtA8R8G8B8, kFmtA4R4G4B4},
     "アルファテスト用 16bit カラーフォーマットは %s です",
     "使用できるアルファテスト用 16bit カラーフォーマットが見つかりませんでした\n",
     kFail,
     0},
    {kAlphaTest32,
     false,
     {kFmtA8R8G8B8, kFmtA1R5G5B5, kFmtA4R4G4B4},
     "アルファテスト用 32bit カラーフォーマットは %s です",
     "使用できるアルファテスト用 32bit カラーフォーマットが見つかりませんでした\n",
     kFail,
     0},
    {kDxt1,
     false,
     {kFmtDxt1},
     "ＤＸＴ１テクスチャフォーマットは%s",
     "D3DFMT_DXT1 です",
     kTakeKind,
     kAlphaTest16},
    {kDxt2,
     false,
     {kFmtDxt2},
     "ＤＸＴ２テクスチャフォーマットは%s",
     " L_D3DFMT_DXT2 です",
     kTakeKind,
     kAlpha32},
    {kDxt3,
     false,
     {kFmtDxt3},
     "ＤＸＴ３テクスチャフォーマットは%s",
     "D3DFMT_DXT3 です",
     kTakeKind,
     kAlpha32},
    {kDxt4,
     false,
     {kFmtDxt4},
     "ＤＸＴ４テクスチャフォーマットは%s",
     "D3DFMT_DXT4 です",
     kTakeKind,
     kAlpha32},
    {kDxt5,
     false,
     {kFmtDxt5},
     "ＤＸＴ５テクスチャフォーマットは%s",
     "D3DFMT_DXT5 です",
     kTakeKind,
     kAlpha32},
    // Target16's first two candidates depend on the display format (see SelectKind).
    {kTarget16,
     true,
     {kFmtX1R5G5B5, kFmtR5G6B5, kFmtX8R8G8B8},
     "描画用 16bit カラーフォーマットは %s です",
     "使用できる描画用 16bit カラーフォーマットがありませんでした\n",
     kZero,
     0},
    {kTarget32,
     true,
     {kFmtX8R8G8B8, kFmtR5G6B5, kFmtX1R5G5B5},
     "描画用 32bit カラーフォーマットは %s です",
     "使用できる描画用 32bit カラーフォーマットがありませんでした\n",
     kZero,
     0},
    {kTargetAlpha32,
     true,
     {kFmtA8R8G8B8, kFmtA4R4G4B4},
     "描画用アルファ付き 32bit カラーフォーマットは %s です",
     "使用できる描画用アルファ付き 32bit カラーフォーマットがありませんでした\n",
     kZero,
     0},
    {kAbgr16,
     true,
     {kFmtA16B16G16R16},
     "描画用ABGR整数16ビット型カラーフォーマットは %s です",
     "使用できる描画用ABGR整数16ビット型カラーフォーマットがありませんでした\n",
     kZero,
     0},
    {kAbgr16Float,
     true,
     {kFmtA16B16G16R16F},
     "描画用ABGR浮動小数点16ビット型カラーフォーマットは %s です",
     "使用できる描画用ABGR浮動小数点16ビット型カラーフォーマットがありませんでした\n",
     kZero,
     0},
    {kAbgr32Float,
     true,
     {kFmtA32B32G32R32F, kFmtA16B16G16R16F},
     "描画用ABGR浮動小数点32ビット型カラーフォーマットは %s です",
     "使用できる描画用ABGR浮動小数点32ビット型カラーフォーマットがありませんでした\n",
     kZero,
     0},
    {kOne8,
     true,
     {kFmtL8, kFmtA8L8, kFmtA8R8G8B8},
     "描画用１チャンネル整数8ビット型カラーフォーマットは %s です",
     "使用できる描画用１チャンネル整数8ビット型カラーフォーマットがありませんでした\n",
     kZero,
     0},
    {kOne16,
     true,
     {kFmtL16, kFmtG16R16, kFmtA16B16G16R16},
     "描画用１チャンネル整数16ビット型カラーフォーマットは %s です",
     "使用できる描画用１チャンネル整数16ビット型カラーフォーマットがありませんでした\n",
     kZero,
     0},
    {kOne16Float,
     true,
     {kFmtR16F, kFmtG16R16F, kFmtA16B16G16R16F, kFmtA32B32G32R32F},
     "描画用１チャンネル浮動小数点16ビット型カラーフォーマットは %s です",
     "使用できる描画用１チャンネル浮動小数点16ビット型カラーフォーマットがありませんでした\n",
     kZero,
     0},
    {kOne32Float,
     true,
     {kFmtR32F, kFmtG32R32F, kFmtA32B32G32R32F, kFmtA16B16G16R16F},
     "描画用１チャンネル浮動小数点32ビット型カラーフォーマットは %s です",
     "使用できる描画用１チャンネル浮動小数点32ビット型カラーフォーマットがありませんでした\n",
     kZero,
     0},
    {kTwo8,
     true,
     {kFmtA8L8, kFmtA8R8G8B8},
     "描画用２チャンネル整数8ビット型カラーフォーマットは %s です",
     "使用できる描画用２チャンネル整数8ビット型カラーフォーマットがありませんでした\n",
     kZero,
     0},
    {kTwo16,
     true,
     {kFmtG16R16, kFmtA16B16G16R16},
     "描画用２チャンネル整数16ビット型カラーフォーマットは %s です",
     "使用できる描画用２チャンネル整数16ビット型カラーフォーマットがありませんでした\n",
     kZero,
     0},
    {kTwo16Float,
     true,
     {kFmtG16R16F, kFmtA16B16G16R16F, kFmtA32B32G32R32F},
     "描画用２チャンネル浮動小数点16ビット型カラーフォーマットは %s です",
     "使用できる描画用２チャンネル浮動小数点16ビット型カラーフォーマットがありませんでした\n",
     kZero,
     0},
    {kTwo32Float,
     true,
     {kFmtG32R32F, kFmtA32B32G32R32F, kFmtA16B16G16R16F},
     "描画用２チャンネル浮動小数点32ビット型カラーフォーマットは %s です",
     "使用できる描画用２チャンネル浮動小数点32ビット型カラーフォーマットがありませんでした\n",
     kZero,
     0},
};

// Checks the format as a texture on the adapter's current display format, with render-target usage
// for target rows.
bool Accepted(DevFormat format, bool target) {
  return DevSucceeded(DevCheckDeviceFormat(ChosenAdapter(), kDevTypeHal, DeviceFormats.display,
                                           target ? kUsageRenderTarget : 0, kRtypeTexture, format));
}

// The render-target rows name X1R5G5B5 the way the log always has.
const char* RowName(const FormatRow& row, DevFormat format) {
  // A render-target row that chose X1R5G5B5 logs it as D3DFMT_R5G5B5.
  if (row.target && format == kFmtX1R5G5B5) return "D3DFMT_R5G5B5";
  return DeviceFormatName(format);
}

// 0 or -1 (a row whose failure ends the selection).
int SelectKind(const FormatRow& row) {
  // Works on a copy so the swap below never changes the table. On an R5G6B5 display, the 16-bit
  // target tries R5G6B5 before X1R5G5B5.
  DevFormat candidates[4] = {row.candidates[0], row.candidates[1], row.candidates[2],
                             row.candidates[3]};
  if (row.kind == kTarget16 && DeviceFormats.display == kFmtR5G6B5) {
    candidates[0] = kFmtR5G6B5;
    candidates[1] = kFmtX1R5G5B5;
  }
  DevFormat chosen = 0;
  for (DevFormat c : candidates)
    if (c && Accepted(c, row.target)) {
      chosen = c;
      break;
    }
  bool dxt = row.kind >= kDxt1 && row.kind <= kDxt5;
  // A DXT row never fails. An unaccepted one takes its fallback kind's format and logs that it
  // cannot be used.
  if (dxt) {
    DeviceFormats.kind[row.kind] = chosen ? chosen : DeviceFormats.kind[row.fallbackKind];
    LogAddFormat(row.logFormat, chosen ? row.noneLine : "使えません");
    return 0;
  }
  // No candidate was accepted, so the row's fallback decides.
  if (!chosen) {
    switch (row.fallback) {
      case kFail: LogAdd(row.noneLine); return -1;
      case kZero:
        DeviceFormats.kind[row.kind] = 0;
        LogAdd(row.noneLine);
        return 0;
      case kTakeKind: chosen = DeviceFormats.kind[row.fallbackKind]; break;
    }
  }
  DeviceFormats.kind[row.kind] = chosen;
  LogAddFormat(row.logFormat, RowName(row, chosen));
  return 0;
}

// Tries D16, D24X8 and D32 in that order, each matched against the display format used as both the
// adapter and the render-target format.
int SelectZBufferFormat() {
  const DevFormat candidates[] = {kFmtD16, kFmtD24X8, kFmtD32};
  for (DevFormat c : candidates) {
    if (DevSucceeded(DevCheckDepthStencilMatch(ChosenAdapter(), kDevTypeHal, DeviceFormats.display,
                                               DeviceFormats.display, c))) {
      DeviceFormats.zBuffer = c;
      LogAddFormat("Ｚバッファのフォーマットは %s です", DeviceFormatName(c));
      return 0;
    }
  }
  DeviceFormats.zBuffer = 0;
  LogAdd("使用できる Zバッファフォーマットが見つかりませんでした\n");
  return -1;
}

// A display format outside the three expected ones is logged by number before its name.
void LogDisplayFormat(DevFormat display) {
  if (display != kFmtX8R8G8B8 && display != kFmtR5G6B5 && display != kFmtX1R5G5B5)
    LogAddFormat("バックバッファが対応していないフォーマット %d です", (int)display);
  LogAddFormat("画面のフォーマットは %s です", DeviceFormatName(display));
}

// On a shader-capable device the device caps hold the hardware vertex shader version. Otherwise
// the hardware version saved at creation is reported, and the device caps give the emulated
// version.
void LogCapabilityReport() {
  const DeviceCapsRecord& c = DeviceCaps;
  LogAddFormat("同時にレンダリングできるバッファの数:%d", c.simultaneousRenderTargets);
  LogAddFormat("最大テクスチャサイズ　幅:%d 高さ:%d", c.maxTextureWidth, c.maxTextureHeight);
  LogAddFormat("テクスチャステージテンポラリレジスタ：%s",
               c.textureStageTempRegister ? "使用可" : "使用不可");
  LogAddFormat("減算合成のハードウェア対応：%s",
               c.subtractiveBlend ? "ネイティブ" : "エミュレート");
  if (c.shaderCapableDevice) {
    LogAddFormat("ハードウェア頂点シェーダーバージョンコード：%x",
                 (unsigned)DeviceState.caps.VertexShaderVersion);
    LogAddFormat("エミュレーション頂点シェーダーバージョンコード：エミュレーション無し");
  } else {
    LogAddFormat("ハードウェア頂点シェーダーバージョンコード：%x",
                 (unsigned)c.hardwareVertexShaderVersion);
    LogAddFormat("エミュレーション頂点シェーダーバージョンコード：%x",
                 (unsigned)DeviceState.caps.VertexShaderVersion);
  }
  LogAddFormat("ピクセルシェーダーバージョンコード：%x",
               (unsigned)DeviceState.caps.PixelShaderVersion);
}

}  // namespace

// Render targets are capped at 16, and a zero maximum texture side counts as 256. maxTextureSize
// is the smaller side, so 4096x2048 gives 2048. The 2.0 shader flags need a version code of at
// least 0x200 and are off whenever software processing is forced.
void DeriveDeviceCaps(const DevCaps& caps) {
  DeviceCapsRecord& c = DeviceCaps;
  c.simultaneousRenderTargets = caps.NumSimultaneousRTs > 16 ? 16 : (int)caps.NumSimultaneousRTs;
  c.textureStageTempRegister = (caps.PrimitiveMiscCaps & kPmiscCapsTssArgTemp) != 0;
  c.subtractiveBlend = (caps.PrimitiveMiscCaps & kPmiscCapsBlendOp) != 0;
  c.pow2Required = (caps.TextureCaps & kPTextureCapsPow2) != 0;
  c.nonPow2Conditional = (caps.TextureCaps & kPTextureCapsNonPow2Conditional) != 0;
  c.maxTextureWidth = caps.MaxTextureWidth ? (int)caps.MaxTextureWidth : 256;
  c.maxTextureHeight = caps.MaxTextureHeight ? (int)caps.MaxTextureHeight : 256;
  c.maxTextureSize =
      c.maxTextureWidth < c.maxTextureHeight ? c.maxTextureWidth : c.maxTextureHeight;
  bool forcedSoftware = ScreenSettings.forceSoftwareVertexProcessing != 0;
  c.vertexShader20 = !forcedSoftware && (caps.VertexShaderVersion & 0xFFFF) > 0x1FF;
  c.pixelShader20 = !forcedSoftware && (caps.PixelShaderVersion & 0xFFFF) > 0x1FF;
}

// Needs the back buffer fetched first. Returns -1 when no Z format or no kFail row's format is
// accepted, and the later steps then do not run. The benchmark runs last, after the display format
// it uses is known.
int SelectDeviceFormats() {
  DevCaps caps = {};
  DevGetDeviceCaps(&caps);
  DeviceState.caps = caps;
  DeriveDeviceCaps(caps);

  DevAdapterIdentifier id = {};
  DevGetAdapterIdentifier(ChosenAdapter(), 0, &id);
  LogAddFormat("Driver:%s  Description:%s", id.Driver, id.Description);

  DevSurfaceDesc desc = {};
  if (DeviceState.backBuffer) DevSurfaceGetDesc(DeviceState.backBuffer, &desc);
  // With no back buffer the description stays zeroed, so the display format is 0.
  DeviceFormats.display = desc.Format;
  LogDisplayFormat(desc.Format);

  if (SelectZBufferFormat() < 0) return -1;
  for (const FormatRow& row : kRows)
    if (SelectKind(row) < 0) return -1;

  // Any colour-bit setting other than 32 selects the 16-bit render-target and alpha-test formats.
  bool bits32 = ScreenSettings.colorBits == 32;
  DeviceFormats.renderTarget = DeviceFormats.kind[bits32 ? kTarget32 : kTarget16];
  DeviceFormats.alphaTest = DeviceFormats.kind[bits32 ? kAlphaTest32 : kAlphaTest16];

  LogCapabilityReport();
  RunBackBufferReadBenchmark();
  return 0;
}

// Formats not listed here are named D3DFMT_UNKNOWN.
const char* DeviceFormatName(DevFormat f) {
  switch (f) {
    case kFmtR8G8B8: return "D3DFMT_R8G8B8";
    case kFmtA8R8G8B8: return "D3DFMT_A8R8G8B8";
    case kFmtX8R8G8B8: return "D3DFMT_X8R8G8B8";
    case kFmtR5G6B5: return "D3DFMT_R5G6B5";
    case kFmtX1R5G5B5: return "D3DFMT_X1R5G5B5";
    case kFmtA1R5G5B5: return "D3DFMT_A1R5G5B5";
    case kFmtA4R4G4B4: return "D3DFMT_A4R4G4B4";
    case kFmtA8: return "D3DFMT_A8";
    case kFmtX4R4G4B4: return "D3DFMT_X4R4G4B4";
    case kFmtA2B10G10R10: return "D3DFMT_A2B10G10R10";
    case kFmtA8B8G8R8: return "D3DFMT_A8B8G8R8";
    case kFmtX8B8G8R8: return "D3DFMT_X8B8G8R8";
    case kFmtG16R16: return "D3DFMT_G16R16";
    case kFmtA2R10G10B10: return "D3DFMT_A2R10G10B10";
    case kFmtA16B16G16R16: return "D3DFMT_A16B16G16R16";
    case kFmtL8: return "D3DFMT_L8";
    case kFmtA8L8: return "D3DFMT_A8L8";
    case kFmtL16: return "D3DFMT_L16";
    case kFmtD16: return "D3DFMT_D16";
    case kFmtD24X8: return "D3DFMT_D24X8";
    case kFmtD24S8: return "D3DFMT_D24S8";
    case kFmtD32: return "D3DFMT_D32";
    case kFmtR16F: return "D3DFMT_R16F";
    case kFmtG16R16F: return "D3DFMT_G16R16F";
    case kFmtA16B16G16R16F: return "D3DFMT_A16B16G16R16F";
    case kFmtR32F: return "D3DFMT_R32F";
    case kFmtG32R32F: return "D3DFMT_G32R32F";
    case kFmtA32B32G32R32F: return "D3DFMT_A32B32G32R32F";
    case kFmtDxt1: return "D3DFMT_DXT1";
    case kFmtDxt2: return "D3DFMT_DXT2";
    case kFmtDxt3: return "D3DFMT_DXT3";
    case kFmtDxt4: return "D3DFMT_DXT4";
    case kFmtDxt5: return "D3DFMT_DXT5";
    default: return "D3DFMT_UNKNOWN";
  }
}

}  // namespace LmLib
