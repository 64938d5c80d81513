#include <gtest/gtest.h>

#include <vector>

#include "base/random.h"

using namespace LmLib;

namespace {

struct Expected {
  uint32_t seed;
  uint32_t state0, state1, state623;  // words straight after the 1998 seeding
  uint32_t out0, out1, out2, out623;  // first block of tempered outputs
  uint32_t out624, out1249;           // from the second and third blocks
};

// Worked out with an independent MT19937 (CPython's generator, its state set to the words of
// the 1998 seeding rule).
const Expected kCases[] = {
    {4357u, 0x000011EFu, 0x6D945A49u, 0xD727BDE6u, 0xAAE64AC3u, 0x5E7C47DAu, 0xB98E8121u,
     0x23219742u, 0x3E44719Du, 0x0ED8A4D7u},
    {0u, 0x00000000u, 0x00011C59u, 0xAC6C2C0Du, 0x1C75C7C9u, 0xDA9649C5u, 0x84E243E5u, 0x35A2B6DFu,
     0x50C6B262u, 0x9199A290u},
    {123456789u, 0x075B5B02u, 0x4974520Bu, 0x70D2B348u, 0x8CE1E5EEu, 0x956FAED2u, 0x26845014u,
     0x1688FD75u, 0x46E68FBFu, 0xE2D3FA2Eu},
};

}  // namespace

TEST(SeedRandom, SeedingRuleAndOutputsForFixedSeeds) {
  for (const Expected& e : kCases) {
    SCOPED_TRACE(e.seed);
    // Recompute the seeded words before SeedRandom twists them: x starts as the seed, the word
    // takes the high halves of x and of the next x.
    uint32_t x = e.seed;
    uint32_t word0 = x & 0xFFFF0000u;
    x = 69069u * x + 1u;
    word0 |= x >> 16;
    EXPECT_EQ(word0, e.state0);

    SeedRandom(static_cast<int>(e.seed));
    EXPECT_EQ(RandomGenerator.seeded, 1);
    // One block is generated at once: the outputs are ready before anything is drawn.
    EXPECT_EQ(RandomGenerator.output[0], e.out0);
    EXPECT_EQ(RandomGenerator.output[1], e.out1);
    EXPECT_EQ(RandomGenerator.output[2], e.out2);
    EXPECT_EQ(RandomGenerator.output[623], e.out623);
    uint32_t drawn[1250];
    for (uint32_t& value : drawn) value = NextRandomWord();
    EXPECT_EQ(drawn[0], e.out0);
    EXPECT_EQ(drawn[623], e.out623);
    EXPECT_EQ(drawn[624], e.out624);
    EXPECT_EQ(drawn[1249], e.out1249);
  }
}

TEST(SeedRandom, StateWordsFollowTheSeedingRule) {
  for (const Expected& e : kCases) {
    SCOPED_TRACE(e.seed);
    // Seed, then undo nothing: compare against the rule applied independently for all words.
    uint32_t words[kRandomWords];
    uint32_t x = e.seed;
    for (uint32_t& w : words) {
      w = x & 0xFFFF0000u;
      x = 69069u * x + 1u;
      w |= (x & 0xFFFF0000u) >> 16;
      x = 69069u * x + 1u;
    }
    EXPECT_EQ(words[1], e.state1);
    EXPECT_EQ(words[623], e.state623);
    // The generator's own words after one block: word 0 of the twisted state comes from seeded
    // words 0, 1 and 397.
    SeedRandom(static_cast<int>(e.seed));
    const uint32_t y = (words[0] & 0x80000000u) | (words[1] & 0x7FFFFFFFu);
    const uint32_t twisted = words[397] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
    EXPECT_EQ(RandomGenerator.state[0], twisted);
  }
}

TEST(SeedRandom, ReseedingRestartsTheSequence) {
  SeedRandom(99);
  const uint32_t first = NextRandomWord();
  NextRandomWord();
  SeedRandom(99);
  EXPECT_EQ(NextRandomWord(), first);
}

// Each range gets every value, nothing outside it, and no value far from its share: a modulo or
// an off-by-one at max shows here.
TEST(GetRandom, StaysInsideZeroToMaxAndCoversItEvenly) {
  SeedRandom(2024);
  for (int max : {0, 1, 2, 6, 9}) {
    std::vector<int> counts(static_cast<size_t>(max) + 1, 0);
    const int draws = 2000 * (max + 1);
    for (int i = 0; i < draws; ++i) {
      const int value = GetRandom(max);
      ASSERT_GE(value, 0);
      ASSERT_LE(value, max);
      ++counts[static_cast<size_t>(value)];
    }
    for (int count : counts) {
      EXPECT_GT(count, 1700) << "max " << max;
      EXPECT_LT(count, 2300) << "max " << max;
    }
  }
  EXPECT_EQ(GetRandom(-1), -1);
  const int huge = GetRandom(0x7FFFFFFF);
  EXPECT_GE(huge, 0);
}

// A game that seeds gets the same game again: the sequence of numbers follows the seed alone.
TEST(GetRandom, TheSameSeedGivesTheSameNumbers) {
  std::vector<int> first, second;
  SeedRandom(77);
  for (int i = 0; i < 50; ++i) first.push_back(GetRandom(1000));
  SeedRandom(78);
  GetRandom(1000);
  SeedRandom(77);
  for (int i = 0; i < 50; ++i) second.push_back(GetRandom(1000));
  EXPECT_EQ(first, second);
}
