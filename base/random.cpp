/*
 * Keeps one global twister record. SeedRandom fills its state words and makes the first block.
 * GenerateRandomBlock twists every word and tempers the results into the output block.
 * NextRandomWord hands those outputs out in order and starts a new block when all 624 are used.
 * RandomBelow and GetRandom turn words into bounded values, drawing again when a word falls at or
 * above a limit.
 */
#include "base/random.h"
#include "core/log_lines.h"

#include "base/system_facts.h"

namespace LmLib {

RandomGeneratorRecord RandomGenerator;

namespace {

constexpr int kShift = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;

inline uint32_t Twist(uint32_t upper, uint32_t lower, uint32_t far) {
  uint32_t y = (upper & kUpperMask) | (lower & kLowerMask);
  return far ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
}

inline uint32_t Temper(uint32_t y) {
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

}  // namespace

int SeedRandom(int seed) {
  ClearLastError();
  // Each state word takes the top 16 bits of two successive congruential values: the high half
  // from x before a step and the low half from x after it.
  uint32_t x = static_cast<uint32_t>(seed);
  for (int i = 0; i < kRandomWords; ++i) {
    uint32_t word = x & 0xFFFF0000u;
    x = 69069u * x + 1u;
    word |= (x & 0xFFFF0000u) >> 16;
    x = 69069u * x + 1u;
    RandomGenerator.state[i] = word;
  }
  RandomGenerator.useMmx = SystemFacts.mmx;
  RandomGenerator.seeded = 1;
  GenerateRandomBlock();
  return 0;
}

void GenerateRandomBlock() {
  uint32_t* mt = RandomGenerator.state;
  int kk = 0;
  // The first 227 words (624 - 397) read a far word that this pass has not yet renewed.
  for (; kk < kRandomWords - kShift; ++kk) mt[kk] = Twist(mt[kk], mt[kk + 1], mt[kk + kShift]);
  // From word 227 on, the far index wraps to kk - 227, so it reads words already renewed in this
  // pass.
  for (; kk < kRandomWords - 1; ++kk)
    mt[kk] = Twist(mt[kk], mt[kk + 1], mt[kk + kShift - kRandomWords]);
  // The last word pairs with mt[0], already renewed, and with mt[396].
  mt[kRandomWords - 1] = Twist(mt[kRandomWords - 1], mt[0], mt[kShift - 1]);
  for (int i = 0; i < kRandomWords; ++i) RandomGenerator.output[i] = Temper(mt[i]);
  RandomGenerator.nextOutput = 0;
}

uint32_t NextRandomWord() {
  if (!RandomGenerator.seeded) SeedRandom(4357);
  if (RandomGenerator.nextOutput >= kRandomWords) GenerateRandomBlock();
  return RandomGenerator.output[RandomGenerator.nextOutput++];
}

// Multiply-shift maps a word onto the range; the few words that would land unevenly are drawn
// again, so every value is equally likely whatever the range.
uint32_t RandomBelow(uint64_t range) {
  // For range 3, 2^32 % 3 is 1, so limit is 2^32 - 1 and only the word 0xFFFFFFFF is drawn again.
  // For range 2^32 the remainder is 0, so no word is refused.
  const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % range);
  uint64_t word;
  do {
    word = NextRandomWord();
  } while (word >= limit);
  return static_cast<uint32_t>((word * range) >> 32);
}

int GetRandom(int max) {
  ClearLastError();
  // A negative max returns -1 without drawing a word; otherwise the result lies in 0...max.
  if (max < 0) return -1;
  return static_cast<int>(RandomBelow(static_cast<uint64_t>(max) + 1));
}

}  // namespace LmLib
