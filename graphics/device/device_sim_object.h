#pragma once
// The simulated device's objects: one record kind for every platform object, reference
// counted like COM objects, with real pixel memory where a lock can reach it.
#include "graphics/device/device_sim.h"

namespace LmLib {

enum SimObjectKind {
  kSimModule = 1,
  kSimDirect3D,
  kSimDirectDraw,
  kSimDevice,
  kSimSwapChain,
  kSimSurface,
  kSimTexture,
  kSimVolumeTexture,
  kSimVertexBuffer,
  kSimIndexBuffer,
  kSimVertexDecl,
  kSimVertexShader,
  kSimPixelShader,
  kSimQuery
};

constexpr int kSimMaxLevels = 14;

struct SimObject {
  uint32_t magic;
  int kind;
  int refs;
  uint32_t width, height, depth, levels;
  DevFormat format;
  uint32_t usage, pool, multiSample, quality;
  int extended;  // Direct3D object or device of the extended interface
  unsigned char* pixels[kSimMaxLevels];
  int pitch[kSimMaxLevels];
  int slicePitch[kSimMaxLevels];
  int locked;
  SimObject* owner;       // texture of a surface level; device of a swap chain
  SimObject* backBuffer;  // device: its back buffer
  SimObject* swapChain;   // device: swap chain 0
  SimObject* levelSurfaces[kSimMaxLevels];
};

constexpr uint32_t kSimMagic = 0x53494D30;

SimObject* SimNewObject(int kind);
SimObject* SimCast(void* p, int kind);  // null when p is not a live object of that kind
void SimAddRef(SimObject* o);
uint32_t SimReleaseObject(SimObject* o);
int SimBytesPerPixel(DevFormat format);
// Makes sure level has pixel memory; returns it or null.
unsigned char* SimLevelPixels(SimObject* o, uint32_t level);

}  // namespace LmLib
