#pragma once
// The back screen read back as a player would see it, for tests that check drawn pixels.
#include <cstdint>
#include <vector>

namespace lmtest {

// The back screen's w × h pixels at (x, y) as 0xRRGGBB, row by row; every pixel 0xDEADBEEF when
// the screen cannot be locked (a value no test draws, so the comparison fails loudly).
std::vector<uint32_t> ReadBackScreen(int x, int y, int w, int h);

}  // namespace lmtest
