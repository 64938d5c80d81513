// The graphics settings and the device record.
#include "graphics/graphics_settings.h"

#include "graphics/device/device_state.h"
#include "graphics/system_link.h"

namespace LmLib {

ScreenSettingsRecord ScreenSettings;
GraphicsHooksRecord GraphicsHooks;
int GraphicsStarted = 0;
DeviceStateRecord DeviceState;
int Direct3DActive = 0;

int SetSoftwareRendering(int flag) {
  if (LibraryInitialised) return -1;
  ScreenSettings.softwareRendering = flag ? 1 : 0;
  return 0;
}

unsigned ChosenAdapter() {
  return ScreenSettings.adapterChosen ? (unsigned)ScreenSettings.adapterIndex : 0u;
}

}  // namespace LmLib
