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
  int hasD3d9Dll;
  int hasCreate9;
  int hasCreate9Ex;
  int hasDwmComposition;
  DevCaps adapterCaps;                // adapter caps and the created device's caps
  int softwareDeviceCapsZeroShaders;  // a software-vertex device reports shader versions 0
  DevAdapterIdentifier identifier;
  DevDisplayMode desktop;                    // the adapter's current mode
  DevFormat textureFormats[kSimMaxFormats];  // CheckDeviceFormat, usage 0
  int textureFormatCount;
  DevFormat targetFormats[kSimMaxFormats];  // CheckDeviceFormat, usage render target
  int targetFormatCount;
  DevFormat depthFormats[8];  // CheckDepthStencilMatch
  int depthFormatCount;
  DevFormat modeFormats[8];  // GetAdapterModeCount non-zero for these
  int modeFormatCount;
  uint32_t maxMultiSample;  // highest accepted type; 0 = none
  uint32_t multiSampleQualityLevels;
  DevDisplaySettings displayModes[kSimMaxModes];  // EnumDisplaySettings
  int displayModeCount;
  DevDisplaySettings currentDisplay;  // what ChangeDisplaySettings set last
  int refuseRefreshRate;              // a display-settings change with a rate fails
  int refuseAllDisplayChanges;

  // Time: Sleep advances the clock; a vertical-blank wait moves it to the next blank. The
  // blanks are BlankPattern[0], [1] ... µs apart, repeating.
  int64_t now;
  int64_t nextBlank;
  int64_t blankPattern[16];
  int blankPatternCount;
  int blankIndex;
  int blankWaitReturnsAtOnce;  // as under Wine: the vertical-blank wait does not wait

  // Failure switches: FailAfter[id] calls of that kind succeed, then FailCount[id] fail
  // (-1: every later one).
  int failAfter[kCallCount];
  int failCount[kCallCount];
  int deviceLost;      // TestCooperativeLevel and Present report the device lost
  int queryBusyPolls;  // an issued event query reports its work pending for this many polls

  // What happened.
  SimCallRecord calls[kSimMaxCalls];
  int callCount;
  int liveObjects;
  DevPresentParams lastPresentParams;
  DevDisplayModeEx lastDisplayModeEx;
  int lastDisplayModeExGiven;
  uint32_t lastBehaviour;
  uint32_t lastClearColor;
  // The rectangles of the last swap-chain present (none when the flag is 0).
  int lastPresentHasSource, lastPresentHasDest;
  DevRect lastPresentSource, lastPresentDest;
  // Called after each recorded DrawPrimitiveUP: a test can stand in for the rasteriser.
  void (*drawHook)(uint32_t type, uint32_t count, const void* data, uint32_t stride);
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
