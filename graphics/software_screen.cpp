/*
 * Holds three software screens and the current draw target. CreateSoftwareScreens makes the
 * primary screen (type 0 for 16-bit colour, else type 1), fills it with the background colour and
 * targets it; ReleaseSoftwareScreens releases all three and clears the target.
 */
#include "graphics/software_screen.h"

#include <cstring>

#include "graphics/graphics_settings.h"
#include "graphics/system_link.h"

namespace LmLib {

MEMIMG SoftwareScreens[3];
MEMIMG* SoftwareDrawTarget = nullptr;

uint32_t SoftwareBackgroundPixel() {
  const ScreenSettingsRecord& s = ScreenSettings;
  uint32_t r = (uint32_t)s.backgroundRed & 0xFF, g = (uint32_t)s.backgroundGreen & 0xFF,
           b = (uint32_t)s.backgroundBlue & 0xFF;
  const MEMIMG& screen = SoftwareScreens[0];
  // Type 0 takes 5-6-5 pixels, so white packs to 0xF800 | 0x07E0 | 0x1F = 0xFFFF. Any other screen
  // takes 0x00RRGGBB.
  if (MemImgIsValid(&screen) && screen.base->type == 0)
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
  return (r << 16) | (g << 8) | b;
}

void CreateSoftwareScreens() {
  const ScreenSettingsRecord& s = ScreenSettings;
  int type = s.colorBits == 16 ? 0 : 1;
  if (MemImgCreateScreen(&SoftwareScreens[0], s.screenWidth, s.screenHeight, type) < 0)
    GraphicsFatalError("プライマリサーフェス用の MEMIMG の作成に失敗しました\n");
  // The auxiliary screens are made on demand by the drawing code; they start empty.
  memset(&SoftwareScreens[1], 0, sizeof(MEMIMG));
  memset(&SoftwareScreens[2], 0, sizeof(MEMIMG));
  // The fill must follow creation, because the pixel format is read from the primary screen's
  // type.
  MemImgFill(&SoftwareScreens[0], nullptr, SoftwareBackgroundPixel());
  SoftwareDrawTarget = &SoftwareScreens[0];
}

void ReleaseSoftwareScreens() {
  for (MEMIMG& screen : SoftwareScreens) MemImgRelease(&screen);
  SoftwareDrawTarget = nullptr;
}

}  // namespace LmLib
