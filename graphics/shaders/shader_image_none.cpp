// The shader image of builds without tools (fuzzing): empty, so shaders stay off.
#include <cstdint>

namespace LmLib {

extern const unsigned char EmbeddedShaderImage[];
extern const uint32_t EmbeddedShaderImageSize;
alignas(4) const unsigned char EmbeddedShaderImage[4] = {0, 0, 0, 0};
const uint32_t EmbeddedShaderImageSize = 0;

}  // namespace LmLib
