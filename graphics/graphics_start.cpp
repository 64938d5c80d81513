// InitializeGraphics and TerminateGraphics: the device (or the software screens) plus the parts
// of the graphics system that hang off it.
#include "core/log.h"
#include "graphics/device/device_state.h"
#include "graphics/device_formats.h"
#include "graphics/device_start.h"
#include "graphics/graphics_settings.h"
#include "graphics/screen_mode.h"
#include "graphics/software_screen.h"
#include "image/memimg.h"

namespace LmLib {

int InitializeGraphics() {
  if (GraphicsStarted) return 0;
  const GraphicsHooksRecord& h = GraphicsHooks;
  ApplyScreenDefaults();
  if (h.SelectShaderConstantSets) h.SelectShaderConstantSets(1);
  if (StartGraphicsDevice() < 0) {
    TerminateGraphics();
    // The device start-up can fail after DirectDraw and d3d9.dll were taken (a refused
    // full-screen mode on the software path); let go of them here.
    EndGraphicsDevice();
    return -1;
  }
  if (h.CreateHandleTypes && h.CreateHandleTypes() < 0) {
    EndGraphicsDevice();
    return -1;
  }
  GraphicsStarted = 1;
  if (Direct3DActive) {
    if (h.PrepareDeviceScreens) h.PrepareDeviceScreens();
  } else {
    CreateSoftwareScreens();
  }
  if (h.StartDrawState) h.StartDrawState();
  MemImgBuildTables();
  if (h.StartFonts) h.StartFonts();
  if (h.StartMasks) h.StartMasks();
  if (h.ReapplyDeviceState) h.ReapplyDeviceState();
  if (DeviceCaps.ShadersInUse && h.RunFilterSelfTest) h.RunFilterSelfTest();
  return 0;
}

int TerminateGraphics() {
  const GraphicsHooksRecord& h = GraphicsHooks;
  if (h.ReleaseFonts) h.ReleaseFonts();
  if (!GraphicsStarted) return 0;
  if (h.EndMasks) h.EndMasks();
  if (h.ReleaseModels) h.ReleaseModels();
  if (h.ReleaseHandles) h.ReleaseHandles();
  EndGraphicsDevice();
  ReleaseSoftwareScreens();
  if (h.FreeShaderPackBuffers) h.FreeShaderPackBuffers();
  if (h.DeleteHandleTypes) h.DeleteHandleTypes();
  GraphicsStarted = 0;
  return 0;
}

}  // namespace LmLib
