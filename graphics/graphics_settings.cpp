// The graphics settings and the device record.
#include "graphics/graphics_settings.h"
#include "core/log_lines.h"

#include "graphics/device/device_state.h"
#include "graphics/system_link.h"

namespace LmLib {

ScreenSettingsRecord ScreenSettings;
GraphicsHooksRecord GraphicsHooks;
int GraphicsStarted = 0;
DeviceStateRecord DeviceState;
int Direct3DActive = 0;

int SetSoftwareRendering(int flag) {
  ClearLastError();
  // These device choices can only be made before the library is initialised.
  if (LibraryInitialised) return -1;
  ScreenSettings.softwareRendering = flag ? 1 : 0;
  return 0;
}

int SetGraphicsAdapter(int index) {
  ClearLastError();
  // -1 means no adapter is chosen; ChosenAdapter then returns 0. An index of 2 is kept as chosen
  // with index 2.
  if (LibraryInitialised || index < -1) return -1;
  ScreenSettings.adapterChosen = index >= 0;
  ScreenSettings.adapterIndex = index >= 0 ? index : 0;
  return 0;
}

int SetMultiSample(int samples, int quality) {
  ClearLastError();
  // Direct3D 9 knows 2 to 16 samples; 0 switches multisampling off.
  if (LibraryInitialised || samples < 0 || samples == 1 || samples > 16 || quality < 0) return -1;
  ScreenSettings.multiSampleType = samples;
  ScreenSettings.multiSampleQuality = quality;
  return 0;
}

int SetPreserveFpu(int flag) {
  ClearLastError();
  if (LibraryInitialised) return -1;
  ScreenSettings.preserveFpu = flag != 0;
  return 0;
}

unsigned ChosenAdapter() {
  return ScreenSettings.adapterChosen ? (unsigned)ScreenSettings.adapterIndex : 0u;
}

}  // namespace LmLib
