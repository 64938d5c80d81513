#pragma once
// The software screens used when the Direct3D device is not: the primary screen the software
// path draws into (and presentation copies to the window with GDI) and two auxiliary ones.
#include "image/memimg.h"

namespace LmLib {

extern MEMIMG SoftwareScreens[3];   // [0] the primary screen
extern MEMIMG* SoftwareDrawTarget;  // the current software draw target

// Creates and clears the primary screen; a failure ends the process.
void CreateSoftwareScreens();
void ReleaseSoftwareScreens();
// The background colour as a pixel value of the primary screen.
uint32_t SoftwareBackgroundPixel();

}  // namespace LmLib
