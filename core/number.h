#pragma once
// Number helpers: conversions that truncate toward zero, a few float functions, and the
// 64 x 64 -> 128 and 128 / 64 integer routines that time conversions need to avoid overflow.
#include <cstdint>

namespace LmLib {

// Truncate toward zero. NaN and values outside the int range give INT_MIN, as the x86
// conversion instruction does.
int FloatToInt(float value);
int DoubleToInt(double value);
void Float4ToInt4(const float values[4], int results[4]);

float SqrtF(float value);
void SinCos(float angle, float* sine, float* cosine);
float PowF(float base, float exponent);
// The most negative int has no positive counterpart and comes back as it is.
int AbsInt(int value);
float AbsF(float value);

// Multi-word values: 32-bit words, least significant first (64-bit: two words; 128-bit: four).
void Mul64x64(const uint32_t a[2], const uint32_t b[2], uint32_t product[4]);
// Writes the low 64 bits of the quotient; a divisor of 0 gives 0.
void Div128By64(const uint32_t dividend[4], const uint32_t divisor[2], uint32_t quotient[2]);

// value * multiplier / divisor without overflowing in between (low 64 bits of the result).
uint64_t MulDiv64(uint64_t value, uint64_t multiplier, uint64_t divisor);

}  // namespace LmLib
