#pragma once
// The one Direct3D device of the library and the objects around it.
#include "graphics/device/d3d_types.h"

namespace LmLib {

struct DeviceStateRecord {
  DevModule* D3d9Module;
  DevDirectDraw* DirectDraw;     // kept only for vertical-blank waits
  DevDirect3D* Direct3D;
  DevDirect3D* Direct3DEx;       // the same object as Direct3D when the extended one is in use
  DevDevice* Device;
  DevDevice* DeviceEx;           // the same object as Device when the extended one is in use
  DevSwapChain* SwapChain;
  DevSurface* BackBuffer;
  DevSurface* SubBackBuffer;
  DevSurface* ZBuffer;
  DevVolumeTexture* ColorVolumeTexture;
  int NoExtendedInterface;       // survives restarts: once an extended device failed
  int InScene;
  int CompositionDisabledByUs;
  // The device path is only away: a deactivated full-screen program released its device and
  // gets it back on activation. Graphics made meanwhile stay device-path graphics.
  int DeviceReleased;
  int DisplayModeFirst;          // full screen with the display mode changed before the device
  DevCaps Caps;
  int64_t VerticalBlankInterval; // microseconds, -1 unknown
  int64_t LastVerticalBlank;
  DevQuery* FrameQuery;          // event query issued after each present (frame pacing)
  int FrameQueryIssued;
  int FrameQueryUnavailable;     // the device offers no event queries: present unpaced
};

extern DeviceStateRecord DeviceState;
extern int Direct3DActive;

}  // namespace LmLib
