#pragma once
// The graphics settings (filled before start-up by the screen-mode operations and kept across
// restarts) and the seams through which the device start-up reaches the parts of the graphics
// system that live elsewhere.

#include "LmLib.h"

namespace LmLib {

struct GraphicsSettingsRecord {
  // Screen mode.
  int ScreenWidth, ScreenHeight;    // 0 until set: 640 x 480 at start-up
  int LogicalWidth, LogicalHeight;  // differs from the screen only in the 320 x 240 emulation
  int ColorBits;                    // 8, 16 or 32; 0 until set: 16 at start-up
  int RefreshRate;                  // full-screen refresh rate in Hz, 0 = the system's choice
  int Emulate320x240;
  int Requested320x240;
  int MaskWidth, MaskHeight;
  // Device settings; the library itself changes none of them.
  int BackgroundRed, BackgroundGreen, BackgroundBlue;
  int SoftwareRendering;
  int AdapterChosen, AdapterIndex;
  int ForceSoftwareVertexProcessing;
  int MultithreadedDevice;
  int PreserveFpu;
  int CompositionPolicy;  // 0 off in full screen only, 1 never touched, 2 off always
  int MultiSampleType, MultiSampleQuality;
  int NoVerticalSyncWait;
  int ZBufferSizeSet, ZBufferWidth, ZBufferHeight;
};
extern GraphicsSettingsRecord GraphicsSettings;
extern int GraphicsStarted;

unsigned ChosenAdapter();

// The parts of the graphics system that other modules build (handle types, draw state, draw
// screens, fonts, masks, shader packs, 3D models). Each slot is optional: an empty slot means
// that part is not in this build and its step is skipped. The lead's start-up fills them.
struct GraphicsHooksRecord {
  int (*CreateHandleTypes)();        // graphics, shaders, vertex and index buffers
  void (*DeleteHandleTypes)();
  void (*ReleaseHandles)();          // graphics, vertex and index buffers, shaders, lights
  void (*SelectShaderConstantSets)(int count);
  int (*LoadShaderPacks)();          // 0 or -1
  int (*CreateBaseShaders)();        // 0, -1 vertex shader failed, -2 pixel shader failed
  void (*ReleaseShaders)();
  void (*WriteShaderDefaults)();
  int (*CreateMaxBrightnessTable)();
  void (*FreeShaderPackBuffers)();
  void (*RunFilterSelfTest)();
  void (*CreateModelVertexDeclarations)();
  void (*ReleaseModelResources)();   // 3D-model vertex buffers and declarations
  void (*ReleaseModels)();
  void (*ResetCachedBindings)();     // cached shader and vertex-format bindings
  int (*PrepareDeviceScreens)();     // device default states and screen surfaces
  int (*StartDrawState)();
  void (*ReapplyDeviceState)();
  void (*FlushVertexBatch)();
  int (*StartFonts)();
  void (*ReleaseFonts)();
  int (*DefaultFontValid)();
  void (*RememberDefaultFont)();
  void (*RestoreDefaultFont)();
  void (*RecreateFonts)();           // after a device rebuild, once graphics are refilled
  int (*StartMasks)();
  void (*EndMasks)();
  void (*SetDrawTargetAgain)();
  void (*UnbindRenderTarget)(int index);
};
extern GraphicsHooksRecord GraphicsHooks;

}  // namespace LmLib
