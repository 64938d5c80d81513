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
  if (h.selectShaderConstantSets) h.selectShaderConstantSets(1);
  if (StartGraphicsDevice() < 0) {
    TerminateGraphics();
    // The device start-up can fail after DirectDraw and d3d9.dll were taken (a refused
    // full-screen mode on the software path); let go of them here.
    EndGraphicsDevice();
    return -1;
  }
  if (h.createHandleTypes && h.createHandleTypes() < 0) {
    EndGraphicsDevice();
    return -1;
  }
  GraphicsStarted = 1;
  if (Direct3DActive) {
    if (h.prepareDeviceScreens) h.prepareDeviceScreens();
  } else {
    CreateSoftwareScreens();
  }
  if (h.startDrawState) h.startDrawState();
  MemImgBuildTables();
  if (h.startFonts) h.startFonts();
  if (h.startMasks) h.startMasks();
  if (h.reapplyDeviceState) h.reapplyDeviceState();
  if (DeviceCaps.shadersInUse && h.runFilterSelfTest) h.runFilterSelfTest();
  return 0;
}

int TerminateGraphics() {
  const GraphicsHooksRecord& h = GraphicsHooks;
  if (h.releaseFonts) h.releaseFonts();
  if (!GraphicsStarted) return 0;
  if (h.endMasks) h.endMasks();
  if (h.releaseModels) h.releaseModels();
  if (h.releaseHandles) h.releaseHandles();
  EndGraphicsDevice();
  ReleaseSoftwareScreens();
  if (h.freeShaderPackBuffers) h.freeShaderPackBuffers();
  if (h.deleteHandleTypes) h.deleteHandleTypes();
  GraphicsStarted = 0;
  return 0;
}

}  // namespace LmLib
