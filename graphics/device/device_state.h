#pragma once
// The one Direct3D device of the library and the objects around it.
#include "graphics/device/d3d_types.h"

namespace LmLib {

struct DeviceStateRecord {
  DevModule* d3d9Module;
  DevDirectDraw* directDraw;  // kept only for vertical-blank waits
  DevDirect3D* direct3D;
  DevDirect3D* direct3DEx;  // the same object as Direct3D when the extended one is in use
  DevDevice* device;
  DevDevice* deviceEx;  // the same object as Device when the extended one is in use
  DevSwapChain* swapChain;
  DevSurface* backBuffer;
  DevSurface* subBackBuffer;
  DevSurface* zBuffer;
  DevVolumeTexture* colorVolumeTexture;
  int noExtendedInterface;  // survives restarts: once an extended device failed
  int inScene;
  int compositionDisabledByUs;
  // The device path is only away: a deactivated full-screen program released its device and
  // gets it back on activation. Graphics made meanwhile stay device-path graphics.
  int deviceReleased;
  int displayModeFirst;  // full screen with the display mode changed before the device
  DevCaps caps;
  int64_t verticalBlankInterval;  // microseconds, -1 unknown
  int blankWaitBlocks;  // the display's blank wait really waits; else the clock paces the flips
  int64_t lastVerticalBlank;
  DevQuery* frameQuery;  // event query issued after each present (frame pacing)
  int frameQueryIssued;
  int frameQueryUnavailable;  // the device offers no event queries: present unpaced
};

extern DeviceStateRecord DeviceState;
extern int Direct3DActive;

}  // namespace LmLib
