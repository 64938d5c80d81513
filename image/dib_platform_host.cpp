// Without the platform's DIB renderer the kinds it would draw are declined.
#include "image/image_load.h"

namespace LmLib {

int PlatformDibToRgb24(const DibInfo*, const void*, int, int, BaseImage*) { return -1; }

}  // namespace LmLib
