#pragma once
// Fonts: the public operations (font handles, drawing and measuring text) are declared in
// LmLib.h; these are the font system's seams into graphics start-up, shut-down and restore.
#include "LmLib.h"

namespace LmLib {

// Graphics start-up and shut-down, and the rebuild of every font after the device was rebuilt.
int FontSystemStart();
int FontSystemEnd();
int RecreateAllFonts();
// Plugs the font system into the graphics start-up, restore and the on-screen log.
void InstallFontHooks();

}  // namespace LmLib
