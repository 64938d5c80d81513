#pragma once
// The simulated device: answers caps, display modes and format checks from the tables below,
// records every call, keeps a virtual microsecond clock with a vertical blank, and can be told
// to fail given calls or to report the device lost. Tests fill SimDevice and call
// UseSimulatedDevice(); the host build uses it from the start.
#include "graphics/device/device_backend.h"

namespace LmLib {

struct SimCallRecord {
  DevCallId id;
  uint32_t arg[4];  // the call's main arguments, per call (see device_sim_ops.cpp)
};

constexpr int kSimMaxCalls = 8192;
constexpr int kSimMaxFormats = 48;
constexpr int kSimMaxModes = 64;

struct SimDeviceRecord {
  // What the platform offers.
  int HasD3d9Dll;
  int HasCreate9;
  int HasCreate9Ex;
  int HasDwmComposition;
  DevCaps AdapterCaps;              // adapter caps and the created device's caps
  int SoftwareDeviceCapsZeroShaders;  // a software-vertex device reports shader versions 0
  DevAdapterIdentifier Identifier;
  DevDisplayMode Desktop;           // the adapter's current mode
  DevFormat TextureFormats[kSimMaxFormats];  // CheckDeviceFormat, usage 0
  int TextureFormatCount;
  DevFormat TargetFormats[kSimMaxFormats];   // CheckDeviceFormat, usage render target
  int TargetFormatCount;
  DevFormat DepthFormats[8];                 // CheckDepthStencilMatch
  int DepthFormatCount;
  DevFormat ModeFormats[8];                  // GetAdapterModeCount non-zero for these
  int ModeFormatCount;
  uint32_t MaxMultiSample;                   // highest accepted type; 0 = none
  uint32_t MultiSampleQualityLevels;
  DevDisplaySettings DisplayModes[kSimMaxModes];  // EnumDisplaySettings
  int DisplayModeCount;
  DevDisplaySettings CurrentDisplay;          // what ChangeDisplaySettings set last
  int RefuseRefreshRate;                      // a display-settings change with a rate fails
  int RefuseAllDisplayChanges;

  // Time: Sleep advances the clock; a vertical-blank wait moves it to the next blank. The
  // blanks are BlankPattern[0], [1] ... µs apart, repeating.
  int64_t Now;
  int64_t NextBlank;
  int64_t BlankPattern[16];
  int BlankPatternCount;
  int BlankIndex;

  // Failure switches: FailAfter[id] calls of that kind succeed, then FailCount[id] fail
  // (-1: every later one).
  int FailAfter[kCallCount];
  int FailCount[kCallCount];
  int DeviceLost;  // TestCooperativeLevel and Present report the device lost
  int QueryBusyPolls;  // an issued event query reports its work pending for this many polls

  // What happened.
  SimCallRecord Calls[kSimMaxCalls];
  int CallCount;
  int LiveObjects;
  DevPresentParams LastPresentParams;
  DevDisplayModeEx LastDisplayModeEx;
  int LastDisplayModeExGiven;
  uint32_t LastBehaviour;
  uint32_t LastClearColor;
  // The rectangles of the last swap-chain present (none when the flag is 0).
  int LastPresentHasSource, LastPresentHasDest;
  DevRect LastPresentSource, LastPresentDest;
  // Called after each recorded DrawPrimitiveUP: a test can stand in for the rasteriser.
  void (*DrawHook)(uint32_t type, uint32_t count, const void* data, uint32_t stride);
};

extern SimDeviceRecord SimDevice;

// A capable adapter on an X8R8G8B8 desktop that accepts every format, with a 60 Hz blank.
void SimDeviceReset();
void UseSimulatedDevice();
void UseRealDevice();  // no change in the host build
void SimFailCall(DevCallId id, int count, int after = 0);
// Index of the first recorded call of the kind at or after from, or -1.
int SimFindCall(DevCallId id, int from = 0);
int SimCountCalls(DevCallId id);

}  // namespace LmLib
