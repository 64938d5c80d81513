#pragma once
// The screen mode: size, colour depth, refresh rate, the 320 x 240 emulation, the display-mode
// list, and changing the mode before and after start-up.

#include "LmLib.h"

namespace LmLib {

int ChangeScreenMode(int width, int height, int colorBits, int force, int refreshRate);
int ChangeDisplayMode();
// Gives the desktop its own mode back (full-screen deactivation and shut-down).
int RestoreDesktopDisplayMode();
void SetScreenSize(int width, int height);
int GetLogicalScreenSize(int* width, int* height);
// The software-surface depth that follows the colour bits (32-bit pixels for 32, else 16-bit).
void SetSoftwareScreenDepth(int colorBits);
// True when the 640 x 480 screen stands for a 320 x 240 one (the emulation, or a full-screen
// 320 x 240 request): presentation then shows its top-left 320 x 240 stretched.
bool ScreenShowsSmallMode();
// The start-up defaults: 640 x 480, 16 bits, full-screen 320 x 240 as the emulation.
void ApplyScreenDefaults();

struct DisplayModeEntry {
  int width, height, colorBits, refreshRate;
};
int DisplayModeCount();
DisplayModeEntry DisplayModeAt(int index);
int HasDisplayMode(int width, int height, int colorBits);
void FreeDisplayModeList();

}  // namespace LmLib
