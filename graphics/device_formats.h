#pragma once
// The Direct3D format chosen for every texture kind, render target and Z buffer, and the
// capability flags derived from the device, both decided once after the device exists.
#include "graphics/device/d3d_types.h"
#include "image/color_format.h"

namespace LmLib {

struct DeviceFormatsRecord {
  DevFormat display;
  DevFormat kind[kTextureKindCount];  // indexed by TextureFormatKind; 0 = not usable
  DevFormat renderTarget;             // for the current colour bits
  DevFormat alphaTest;                // for the current colour bits
  DevFormat zBuffer;
};
extern DeviceFormatsRecord DeviceFormats;

struct DeviceCapsRecord {
  int simultaneousRenderTargets;  // at most 16
  int textureStageTempRegister;
  int subtractiveBlend;
  int pow2Required;
  int nonPow2Conditional;
  int maxTextureWidth, maxTextureHeight, maxTextureSize;
  int vertexShader20, pixelShader20;
  int shaderCapableDevice;
  uint32_t hardwareVertexShaderVersion;
  int shadersInUse;
  int useBackBufferLock;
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
