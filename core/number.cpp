/*
 * Converts to int by truncation, with NaN and out-of-range input giving INT_MIN; wraps the
 * standard float functions; and negates for the absolute value in unsigned arithmetic.
 */
#include "core/number.h"

#include <climits>
#include <cmath>

namespace LmLib {

int DoubleToInt(double value) {
  // The comparison is false for NaN as well.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT_MIN;
  // Inside the range the cast truncates toward zero, so -2.9 gives -2; the bounds lie one beyond
  // int, so -2147483648.5 still converts to INT_MIN.
  return static_cast<int>(value);
}

int FloatToInt(float value) { return DoubleToInt(value); }

void Float4ToInt4(const float values[4], int results[4]) {
  for (int i = 0; i < 4; ++i) results[i] = DoubleToInt(values[i]);
}

float SqrtF(float value) { return std::sqrt(value); }

void SinCos(float angle, float* sine, float* cosine) {
  *sine = std::sin(angle);
  *cosine = std::cos(angle);
}

float PowF(float base, float exponent) { return std::pow(base, exponent); }

int AbsInt(int value) {
  // Negating in unsigned arithmetic avoids signed overflow, and INT_MIN comes back as INT_MIN.
  return value < 0 ? static_cast<int>(0u - static_cast<unsigned>(value)) : value;
}

float AbsF(float value) { return std::fabs(value); }

}  // namespace LmLib
