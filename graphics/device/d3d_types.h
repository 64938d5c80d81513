/*
 * Gives the graphics code fixed-size records, result codes and flag numbers that match Direct3D 9,
 * DirectDraw and the Win32 display settings. Results are tested with DevSucceeded, which counts
 * any non-negative value as success, so the error constants are written as unsigned hex and cast
 * to negative int32 values. Usages, locks, clears, creation flags, capabilities and display fields
 * are single bits meant to be combined with |. Pools, swap effects, resource types and filters are
 * plain numbers, and a field holds just one of them. The platform object types are only declared,
 * so they are handled through pointers.
 */
#pragma once
// The Direct3D 9 types, constants and format numbers the graphics logic works with, in a form
// that compiles without the platform headers. Values and record layouts are Direct3D's own, so
// the real device passes them through unchanged (device_real.cpp checks this at compile time).
#include <cstdint>

#include "image/format_codes.h"

namespace LmLib {

using DevResult = int32_t;   // an HRESULT
using DevFormat = uint32_t;  // a D3DFORMAT; 0 = none

constexpr DevResult kDevOk = 0;
// Positive, so DevSucceeded counts it as success; code waiting for a query's work to finish must
// compare with kDevOk instead.
constexpr DevResult kDevPending = 1;  // S_FALSE: an event query whose work is not done yet
// Each of these hex values has its top bit set, so the cast to int32_t yields a negative number (a
// modular conversion, guaranteed since C++20) and DevSucceeded returns false.
constexpr DevResult kDevFail = (DevResult)0x80004005u;                 // E_FAIL
constexpr DevResult kDevErrDeviceLost = (DevResult)0x88760868u;        // D3DERR_DEVICELOST
constexpr DevResult kDevErrDeviceNotReset = (DevResult)0x88760869u;    // D3DERR_DEVICENOTRESET
constexpr DevResult kDevErrNotAvailable = (DevResult)0x8876086Au;      // D3DERR_NOTAVAILABLE
constexpr DevResult kDevErrInvalidCall = (DevResult)0x8876086Cu;       // D3DERR_INVALIDCALL
constexpr DevResult kDevErrOutOfVideoMemory = (DevResult)0x8876017Cu;  // D3DERR_OUTOFVIDEOMEMORY

// D3DFORMAT numbers: the colour formats come from image/format_codes.h; these are the rest.
constexpr DevFormat kFmtUnknown = 0;
constexpr DevFormat kFmtA8L8 = 51;
constexpr DevFormat kFmtD32 = 71;
constexpr DevFormat kFmtD15S1 = 73;
constexpr DevFormat kFmtD24S8 = 75;
constexpr DevFormat kFmtD24X8 = 77;
constexpr DevFormat kFmtD16 = 80;
constexpr DevFormat kFmtIndex16 = 101;
constexpr DevFormat kFmtIndex32 = 102;

// Device types, resource types, usages, pools, locks.
constexpr uint32_t kDevTypeHal = 1;
constexpr uint32_t kRtypeSurface = 1;
constexpr uint32_t kRtypeVolume = 2;
constexpr uint32_t kRtypeTexture = 3;
constexpr uint32_t kRtypeVolumeTexture = 4;
constexpr uint32_t kRtypeCubeTexture = 5;
constexpr uint32_t kUsageRenderTarget = 0x00000001;
constexpr uint32_t kUsageDepthStencil = 0x00000002;
constexpr uint32_t kUsageWriteOnly = 0x00000008;
constexpr uint32_t kUsageDynamic = 0x00000200;
// Pools are successive values, not bits: kPoolManaged | kPoolSystemMem gives 3, which is no pool
// listed here.
constexpr uint32_t kPoolDefault = 0;
constexpr uint32_t kPoolManaged = 1;
constexpr uint32_t kPoolSystemMem = 2;
constexpr uint32_t kLockReadOnly = 0x00000010;
constexpr uint32_t kLockDiscard = 0x00002000;
constexpr uint32_t kLockNoOverwrite = 0x00001000;

// Clear flags, swap effects, present flags and intervals, creation flags.
constexpr uint32_t kClearTarget = 0x00000001;
constexpr uint32_t kClearZBuffer = 0x00000002;
constexpr uint32_t kClearStencil = 0x00000004;
constexpr uint32_t kSwapEffectDiscard = 1;
constexpr uint32_t kSwapEffectFlip = 2;
constexpr uint32_t kSwapEffectCopy = 3;
constexpr uint32_t kPresentFlagLockableBackBuffer = 0x00000001;
constexpr uint32_t kPresentIntervalDefault = 0;
constexpr uint32_t kPresentIntervalOne = 0x00000001;
constexpr uint32_t kPresentIntervalImmediate = 0x80000000u;
constexpr uint32_t kCreateFpuPreserve = 0x00000002;
constexpr uint32_t kCreateMultithreaded = 0x00000004;
constexpr uint32_t kCreateSoftwareVertexProcessing = 0x00000020;
// The three vertex-processing choices are separate bits, 0x20, 0x40 and 0x80, that sit beside the
// other creation flags.
constexpr uint32_t kCreateHardwareVertexProcessing = 0x00000040;
constexpr uint32_t kCreateMixedVertexProcessing = 0x00000080;
constexpr uint32_t kBackBufferTypeMono = 0;
constexpr uint32_t kTexFilterNone = 0;
constexpr uint32_t kTexFilterPoint = 1;
constexpr uint32_t kTexFilterLinear = 2;
constexpr uint32_t kScanlineOrderingProgressive = 1;
constexpr uint32_t kSdkVersion = 32;  // D3D_SDK_VERSION

// Multisample types: 0 none, 1 non-maskable, 2 … 16 samples.
constexpr uint32_t kMultisampleNone = 0;

// Render states the device start-up writes.
constexpr uint32_t kRsZEnable = 7;

// Capability bits.
constexpr uint32_t kPmiscCapsTssArgTemp = 0x00000400;
constexpr uint32_t kPmiscCapsBlendOp = 0x00000800;
constexpr uint32_t kPTextureCapsPow2 = 0x00000002;
constexpr uint32_t kPTextureCapsNonPow2Conditional = 0x00000100;

// DirectDraw.
constexpr uint32_t kDdsclNormal = 0x00000008;
constexpr uint32_t kDdsclFpuPreserve = 0x00001000;
constexpr uint32_t kDdWaitVbBlockBegin = 0x00000001;

// Win32 display settings.
constexpr uint32_t kDmBitsPerPel = 0x00040000;
constexpr uint32_t kDmPelsWidth = 0x00080000;
constexpr uint32_t kDmPelsHeight = 0x00100000;
constexpr uint32_t kDmDisplayFrequency = 0x00400000;
constexpr uint32_t kCdsFullscreen = 0x00000004;
constexpr int32_t kDispChangeSuccessful = 0;
constexpr int32_t kDispChangeFailed = -1;

struct DevRect {
  int32_t left, top, right, bottom;
};
struct DevBox {
  uint32_t Left, Top, Right, Bottom, Front, Back;
};
// Pitch counts bytes per row, so row y starts at pBits plus y times Pitch, not at y times width
// times pixel size.
struct DevLockedRect {
  int32_t Pitch;
  void* pBits;
};
// Same rule in depth: row y of slice z starts at pBits plus z times SlicePitch plus y times
// RowPitch.
struct DevLockedBox {
  int32_t RowPitch;
  int32_t SlicePitch;
  void* pBits;
};
// Type takes a kRtype value, Usage kUsage bits and Pool one kPool value.
struct DevSurfaceDesc {
  DevFormat Format;
  uint32_t Type;
  uint32_t Usage;
  uint32_t Pool;
  uint32_t MultiSampleType;
  uint32_t MultiSampleQuality;
  uint32_t Width;
  uint32_t Height;
};
struct DevDisplayMode {
  uint32_t Width, Height, RefreshRate;
  DevFormat Format;
};
// Size comes first, so each later field sits 4 bytes further on than in DevDisplayMode, and
// neither record can be read as the other.
struct DevDisplayModeEx {
  uint32_t Size;
  uint32_t Width, Height, RefreshRate;
  DevFormat Format;
  uint32_t ScanLineOrdering;
};
// Windowed and EnableAutoDepthStencil are 32-bit integers, not bool, to keep the layout;
// SwapEffect takes a kSwapEffect value.
struct DevPresentParams {
  uint32_t BackBufferWidth;
  uint32_t BackBufferHeight;
  DevFormat BackBufferFormat;
  uint32_t BackBufferCount;
  uint32_t MultiSampleType;
  uint32_t MultiSampleQuality;
  uint32_t SwapEffect;
  void* hDeviceWindow;
  int32_t Windowed;
  int32_t EnableAutoDepthStencil;
  DevFormat AutoDepthStencilFormat;
  uint32_t Flags;
  uint32_t FullScreen_RefreshRateInHz;
  uint32_t PresentationInterval;
};
// The text lives in fixed arrays inside the record: 512 + 512 + 32 bytes, then six 32-bit numbers,
// 1080 bytes in all.
struct DevAdapterIdentifier {
  char Driver[512];
  char Description[512];
  char DeviceName[32];
  uint32_t DriverVersionLow, DriverVersionHigh;
  uint32_t VendorId, DeviceId, SubSysId, Revision;
};
struct DevVShaderCaps2 {
  uint32_t Caps;
  int32_t DynamicFlowControlDepth, NumTemps, StaticFlowControlDepth;
};
struct DevPShaderCaps2 {
  uint32_t Caps;
  int32_t DynamicFlowControlDepth, NumTemps, StaticFlowControlDepth, NumInstructionSlots;
};
// D3DCAPS9, field for field.
struct DevCaps {
  uint32_t DeviceType, AdapterOrdinal;
  uint32_t Caps, Caps2, Caps3, PresentationIntervals, CursorCaps, DevCaps;
  uint32_t PrimitiveMiscCaps, RasterCaps, ZCmpCaps, SrcBlendCaps, DestBlendCaps, AlphaCmpCaps;
  uint32_t ShadeCaps, TextureCaps, TextureFilterCaps, CubeTextureFilterCaps;
  uint32_t VolumeTextureFilterCaps, TextureAddressCaps, VolumeTextureAddressCaps, LineCaps;
  uint32_t MaxTextureWidth, MaxTextureHeight, MaxVolumeExtent, MaxTextureRepeat;
  uint32_t MaxTextureAspectRatio, MaxAnisotropy;
  float MaxVertexW, GuardBandLeft, GuardBandTop, GuardBandRight, GuardBandBottom, ExtentsAdjust;
  uint32_t StencilCaps, FVFCaps, TextureOpCaps, MaxTextureBlendStages, MaxSimultaneousTextures;
  uint32_t VertexProcessingCaps, MaxActiveLights, MaxUserClipPlanes, MaxVertexBlendMatrices;
  uint32_t MaxVertexBlendMatrixIndex;
  float MaxPointSize;
  uint32_t MaxPrimitiveCount, MaxVertexIndex, MaxStreams, MaxStreamStride;
  uint32_t VertexShaderVersion, MaxVertexShaderConst, PixelShaderVersion;
  float PixelShader1xMaxValue;
  uint32_t DevCaps2;
  float MaxNpatchTessellationLevel;
  uint32_t Reserved5, MasterAdapterOrdinal, AdapterOrdinalInGroup, NumberOfAdaptersInGroup;
  uint32_t DeclTypes, NumSimultaneousRTs, StretchRectFilterCaps;
  DevVShaderCaps2 VS20Caps;
  DevPShaderCaps2 PS20Caps;
  uint32_t VertexTextureFilterCaps, MaxVShaderInstructionsExecuted, MaxPShaderInstructionsExecuted;
  uint32_t MaxVertexShader30InstructionSlots, MaxPixelShader30InstructionSlots;
};
// The first index is the row.
struct DevMatrix {
  float m[4][4];
};
struct DevViewport {
  uint32_t X, Y, Width, Height;
  float MinZ, MaxZ;
};
struct DevColorValue {
  float r, g, b, a;
};
struct DevVector3 {
  float x, y, z;
};
struct DevMaterial {
  DevColorValue Diffuse, Ambient, Specular, Emissive;
  float Power;
};
struct DevLight {
  uint32_t Type;
  DevColorValue Diffuse, Specular, Ambient;
  DevVector3 Position, Direction;
  float Range, Falloff, Attenuation0, Attenuation1, Attenuation2, Theta, Phi;
};
// 2 + 2 + 4 × 1 = 8 bytes per element, with no padding.
struct DevVertexElement {
  uint16_t Stream, Offset;
  uint8_t Type, Method, Usage, UsageIndex;
};
// The DEVMODE fields ChangeDisplaySettings and EnumDisplaySettings use here.
struct DevDisplaySettings {
  uint32_t Fields;
  uint32_t BitsPerPel, PelsWidth, PelsHeight, DisplayFrequency;
};

// Opaque platform objects: COM interface pointers on the real device, records of the simulated
// one. Every kind is released with DevRelease.
struct DevDirect3D;
struct DevDevice;
struct DevSwapChain;
struct DevSurface;
struct DevTexture;
struct DevVolumeTexture;
struct DevVertexBuffer;
struct DevIndexBuffer;
struct DevQuery;
struct DevVertexDecl;
struct DevVertexShader;
struct DevPixelShader;
struct DevDirectDraw;
struct DevModule;

// kDevOk and kDevPending give true; kDevFail and every kDevErr constant give false.
inline bool DevSucceeded(DevResult r) { return r >= 0; }

}  // namespace LmLib
