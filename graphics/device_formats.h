#pragma once
// The Direct3D format chosen for every texture kind, render target and Z buffer, and the
// capability flags derived from the device, both decided once after the device exists.
#include "graphics/device/d3d_types.h"
#include "image/color_format.h"

namespace LmLib {

struct DeviceFormatsRecord {
  DevFormat Display;
  DevFormat Kind[kTextureKindCount];  // indexed by TextureFormatKind; 0 = not usable
  DevFormat RenderTarget;             // for the current colour bits
  DevFormat AlphaTest;                // for the current colour bits
  DevFormat ZBuffer;
};
extern DeviceFormatsRecord DeviceFormats;

struct DeviceCapsRecord {
  int SimultaneousRenderTargets;  // at most 16
  int TextureStageTempRegister;
  int SubtractiveBlend;
  int Pow2Required;
  int NonPow2Conditional;
  int MaxTextureWidth, MaxTextureHeight, MaxTextureSize;
  int VertexShader20, PixelShader20;
  int ShaderCapableDevice;
  uint32_t HardwareVertexShaderVersion;
  int ShadersInUse;
  int UseBackBufferLock;
};
extern DeviceCapsRecord DeviceCaps;

int SelectDeviceFormats();
// Fills DeviceCaps from a device's caps (the caps part of SelectDeviceFormats).
void DeriveDeviceCaps(const DevCaps& caps);
// The Direct3D constant name of a format, "D3DFMT_UNKNOWN" for one this library never uses.
const char* DeviceFormatName(DevFormat format);
// The side of the square the back-buffer read benchmark copies.
int BackBufferTestSize(int screenWidth, int screenHeight);
void RunBackBufferReadBenchmark();

}  // namespace LmLib
