#pragma once
// The screen settings: the screen mode and the choices the device is made with, filled before
// start-up by the screen-mode operations and kept across restarts (the settings new graphics
// are made with are GraphicSettings, graphics/texture_set.h). Also the seams through which the
// device start-up reaches the parts of the graphics system that live elsewhere.

#include "LmLib.h"

namespace LmLib {

struct ScreenSettingsRecord {
  // Screen mode.
  int screenWidth, screenHeight;    // 0 until set: 640 x 480 at start-up
  int logicalWidth, logicalHeight;  // differs from the screen only in the 320 x 240 emulation
  int colorBits;                    // 8, 16 or 32; 0 until set: 16 at start-up
  int refreshRate;                  // full-screen refresh rate in Hz, 0 = the system's choice
  int emulate320x240;
  int requested320x240;
  int maskWidth, maskHeight;
  // Device settings; the library itself changes none of them.
  int backgroundRed, backgroundGreen, backgroundBlue;
  int softwareRendering;
  int adapterChosen, adapterIndex;
  int forceSoftwareVertexProcessing;
  int multithreadedDevice;
  int preserveFpu;
  int compositionPolicy;  // 0 off in full screen only, 1 never touched, 2 off always
  int multiSampleType, multiSampleQuality;
  int noVerticalSyncWait;
  int zBufferSizeSet, zBufferWidth, zBufferHeight;
};
extern ScreenSettingsRecord ScreenSettings;
extern int GraphicsStarted;

unsigned ChosenAdapter();

// The parts of the graphics system that other modules build (handle types, draw state, draw
// screens, fonts, masks, shader packs, 3D models). Each slot is optional: an empty slot means
// that part is not in this build and its step is skipped. The lead's start-up fills them.
struct GraphicsHooksRecord {
  int (*createHandleTypes)();  // graphics and shaders
  void (*deleteHandleTypes)();
  void (*releaseHandles)();  // graphics, shaders, lights
  void (*selectShaderConstantSets)(int count);
  int (*loadShaderPacks)();    // 0 or -1
  int (*createBaseShaders)();  // 0, -1 vertex shader failed, -2 pixel shader failed
  void (*releaseShaders)();
  void (*writeShaderDefaults)();
  int (*createMaxBrightnessTable)();
  void (*freeShaderPackBuffers)();
  void (*runFilterSelfTest)();
  void (*createModelVertexDeclarations)();
  void (*releaseModelResources)();  // 3D-model vertex buffers and declarations
  void (*releaseModels)();
  void (*resetCachedBindings)();  // cached shader and vertex-format bindings
  int (*prepareDeviceScreens)();  // device default states and screen surfaces
  int (*startDrawState)();
  void (*reapplyDeviceState)();
  void (*flushVertexBatch)();
  int (*startFonts)();
  void (*releaseFonts)();
  int (*defaultFontValid)();
  void (*rememberDefaultFont)();
  void (*restoreDefaultFont)();
  void (*recreateFonts)();  // after a device rebuild, once graphics are refilled
  int (*startMasks)();
  void (*endMasks)();
  void (*setDrawTargetAgain)();
  void (*unbindRenderTarget)(int index);
  void (*restartInput)();  // input devices stopped and started again (device rebuild)
};
extern GraphicsHooksRecord GraphicsHooks;

}  // namespace LmLib
