// Number helpers: truncating conversions and the 128-bit multiply and divide.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>

#include "core/number.h"

using namespace LmLib;

namespace {

// Values just inside the range truncate to the range ends: 2147483647.9 becomes INT_MAX, and
// -2147483648.9 becomes INT_MIN.
TEST(NumberTest, ConversionsTruncateTowardZero) {
  EXPECT_EQ(FloatToInt(-1.7f), -1);
  EXPECT_EQ(FloatToInt(1.7f), 1);
  EXPECT_EQ(FloatToInt(-0.2f), 0);
  EXPECT_EQ(DoubleToInt(2147483647.9), INT_MAX);
  EXPECT_EQ(DoubleToInt(-2147483648.9), INT_MIN);
  // Outside the range and NaN: the x86 "integer indefinite" value, never undefined behaviour.
  EXPECT_EQ(DoubleToInt(2147483648.0), INT_MIN);
  EXPECT_EQ(FloatToInt(3e9f), INT_MIN);
  EXPECT_EQ(FloatToInt(std::numeric_limits<float>::quiet_NaN()), INT_MIN);
  EXPECT_EQ(DoubleToInt(-std::numeric_limits<double>::infinity()), INT_MIN);
  const float four[4] = {-1.7f, 2.9f, 0.0f, -100.5f};
  int out[4];
  Float4ToInt4(four, out);
  EXPECT_EQ(out[0], -1);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], -100);
}

TEST(NumberTest, FloatFunctions) {
  EXPECT_FLOAT_EQ(SqrtF(2.25f), 1.5f);
  float s = 0, c = 0;
  SinCos(0.5f, &s, &c);
  EXPECT_NEAR(s, std::sin(0.5), 1e-6);
  EXPECT_NEAR(c, std::cos(0.5), 1e-6);
  EXPECT_FLOAT_EQ(PowF(2.0f, 10.0f), 1024.0f);
  EXPECT_EQ(AbsInt(-5), 5);
  EXPECT_EQ(AbsInt(7), 7);
  // Negating INT_MIN has no positive result in two's complement, so the test expects AbsInt to
  // hand INT_MIN back.
  EXPECT_EQ(AbsInt(INT_MIN), INT_MIN);
  EXPECT_FLOAT_EQ(AbsF(-2.5f), 2.5f);
}

// Words are stored low word first, so {5, 1} joins to 0x100000005.
uint64_t Join(const uint32_t words[2]) { return (uint64_t{words[1]} << 32) | words[0]; }

TEST(NumberTest, DivideTwoToThe64ByThree) {
  // Low word first, so this dividend is 2^64. Since 3 * 6148914691236517205 = 2^64 - 1, the
  // quotient is that number with remainder 1.
  const uint32_t dividend[4] = {0, 0, 1, 0};
  const uint32_t three[2] = {3, 0};
  uint32_t quotient[2];
  Div128By64(dividend, three, quotient);
  EXPECT_EQ(Join(quotient), 6148914691236517205ull);
  // A zero divisor is expected to give a zero quotient, not a fault.
  const uint32_t zero[2] = {0, 0};
  Div128By64(dividend, zero, quotient);
  EXPECT_EQ(Join(quotient), 0u);
  // The largest dividend by 1: no overflow while lining the divisor up.
  const uint32_t all[4] = {~0u, ~0u, ~0u, ~0u};
  const uint32_t one[2] = {1, 0};
  Div128By64(all, one, quotient);
  EXPECT_EQ(Join(quotient), ~0ull);  // the low 64 bits
  // Performance counter to microseconds.
  EXPECT_EQ(MulDiv64(3579545ull * 3600, 1000000, 3579545), 3600000000ull);
  // ~0ull * 1000000 overflows 64 bits, so this only gives ~0ull back if the product is kept wide
  // before dividing.
  EXPECT_EQ(MulDiv64(~0ull, 1000000, 1000000), ~0ull);
}

#if defined(__SIZEOF_INT128__)
// Inverse of Join: word 0 gets the low 32 bits.
void Split(uint64_t v, uint32_t words[2]) {
  words[0] = static_cast<uint32_t>(v);
  words[1] = static_cast<uint32_t>(v >> 32);
}

TEST(NumberTest, MultiplyAndDivideMatchInt128) {
  std::mt19937_64 random(12345);
  auto value = [&random]() -> uint64_t {
    // Mix full-width values with short ones, so small divisors and carries both appear.
    switch (random() % 4) {
      case 0: return random() >> (random() % 64);
      case 1: return random() & 0xFFFFFFFFu;
      case 2: return ~0ull - (random() % 4);
      default: return random();
    }
  };
  for (int i = 0; i < 200000; ++i) {
    const uint64_t a = value(), b = value();
    uint64_t d = value();
    // The __int128 reference below would have no defined result for a zero divisor.
    if (d == 0) d = 1;
    uint32_t wa[2], wb[2], wd[2], product[4], quotient[2];
    Split(a, wa);
    Split(b, wb);
    Split(d, wd);
    Mul64x64(wa, wb, product);
    const unsigned __int128 expected = static_cast<unsigned __int128>(a) * b;
    for (int w = 0; w < 4; ++w) {
      ASSERT_EQ(product[w], static_cast<uint32_t>(expected >> (32 * w))) << a << " * " << b;
    }
    // The quotient can need more than 64 bits. Both sides keep only the low 64: Div128By64 by its
    // word count, and the reference by its cast.
    Div128By64(product, wd, quotient);
    ASSERT_EQ(Join(quotient), static_cast<uint64_t>(expected / d)) << a << " * " << b << " / " << d;
  }
}
#endif

}  // namespace
