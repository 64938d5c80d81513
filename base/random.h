#pragma once
// The library's random generator: 32-bit Mersenne Twister MT19937 with the 1998 seeding method.
#include <cstdint>

#include "LmLib.h"

namespace LmLib {

constexpr int kRandomWords = 624;

struct RandomGeneratorRecord {
  uint32_t state[kRandomWords];   // the twister's words
  uint32_t output[kRandomWords];  // one block of tempered outputs
  int nextOutput;                 // index of the next unread output
  int seeded;
  int useMmx;  // noted at seeding; the block generation is the same either way
};
extern RandomGeneratorRecord RandomGenerator;

// SeedRandom (public) fills the state with the 1998 linear-congruential seeding of the seed's 32
// bits and generates one block at once.
// Advances the state by 624 words and fills the output block with their tempered values.
void GenerateRandomBlock();
// The next tempered 32-bit output (seeding with 4357 first if nothing seeded the generator).
uint32_t NextRandomWord();
// A uniform number 0...range - 1 without the bias of a plain modulo (range 1...2^32).
uint32_t RandomBelow(uint64_t range);

}  // namespace LmLib
