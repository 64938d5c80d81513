// 128-bit products and quotients in 32-bit words, so the 32-bit build needs no compiler
// support routines for them.
#include "core/number.h"

namespace LmLib {

namespace {

struct Words128 {
  uint32_t w[4];
};

// Compares from the most significant word down, so the first word that differs decides; the result
// is -1, 0 or 1.
int Compare(const Words128& a, const Words128& b) {
  for (int i = 3; i >= 0; --i) {
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
  }
  return 0;
}

// Each word takes its lower neighbour's top bit. The top word's old top bit is lost, which
// Div128By64 avoids by stopping once that bit is set.
void ShiftLeft(Words128& a) {
  for (int i = 3; i > 0; --i) a.w[i] = (a.w[i] << 1) | (a.w[i - 1] >> 31);
  a.w[0] <<= 1;
}

void ShiftRight(Words128& a) {
  for (int i = 0; i < 3; ++i) a.w[i] = (a.w[i] >> 1) | (a.w[i + 1] << 31);
  a.w[3] >>= 1;
}

// The borrow is bit 63 of the 64-bit difference, set whenever a word wrapped below zero;
// Div128By64 subtracts only when b <= a.
void Subtract(Words128& a, const Words128& b) {
  uint64_t borrow = 0;
  for (int i = 0; i < 4; ++i) {
    const uint64_t difference = static_cast<uint64_t>(a.w[i]) - b.w[i] - borrow;
    a.w[i] = static_cast<uint32_t>(difference);
    borrow = (difference >> 63) & 1;
  }
}

}  // namespace

// Schoolbook multiplication in 32-bit words: a partial product plus the existing word plus the
// carry fits in 64 bits, since (2^32-1)^2 + 2*(2^32-1) = 2^64-1.
void Mul64x64(const uint32_t a[2], const uint32_t b[2], uint32_t product[4]) {
  uint32_t result[4] = {0, 0, 0, 0};
  for (int i = 0; i < 2; ++i) {
    uint64_t carry = 0;
    for (int j = 0; j < 2; ++j) {
      const uint64_t sum = static_cast<uint64_t>(a[i]) * b[j] + result[i + j] + carry;
      result[i + j] = static_cast<uint32_t>(sum);
      carry = sum >> 32;
    }
    result[i + 2] = static_cast<uint32_t>(carry);
  }
  // The result is built in a local first, so product may share storage with a or b.
  for (int i = 0; i < 4; ++i) product[i] = result[i];
}

// Restoring division: line the divisor up under the remainder's top, then walk back down one
// bit at a time, taking the divisor away wherever it fits.
void Div128By64(const uint32_t dividend[4], const uint32_t divisor[2], uint32_t quotient[2]) {
  Words128 remainder = {{dividend[0], dividend[1], dividend[2], dividend[3]}};
  Words128 result = {{0, 0, 0, 0}};
  if (divisor[0] != 0 || divisor[1] != 0) {
    Words128 shifted = {{divisor[0], divisor[1], 0, 0}};
    int top = 0;
    // Stops once the divisor reaches the remainder or fills the top bit. For 10 / 3, the divisor
    // goes 3, 6, 12, so top = 2; walking back, bits 1 and 0 fit and the quotient is 3 with
    // remainder 1.
    while (Compare(shifted, remainder) < 0 && (shifted.w[3] & 0x80000000u) == 0) {
      ShiftLeft(shifted);
      ++top;
    }
    for (int bit = top; bit >= 0; --bit) {
      if (Compare(shifted, remainder) <= 0) {
        Subtract(remainder, shifted);
        result.w[bit / 32] |= 1u << (bit % 32);
      }
      ShiftRight(shifted);
    }
  }
  // Only the low two words are kept, so a quotient of 2^64 or more loses its upper bits.
  quotient[0] = result.w[0];
  quotient[1] = result.w[1];
}

// Forms the exact 128-bit product before dividing, so 2^40 * 10^9 / 10^9 returns 2^40 even though
// the product passes 2^64.
uint64_t MulDiv64(uint64_t value, uint64_t multiplier, uint64_t divisor) {
  const uint32_t a[2] = {static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32)};
  const uint32_t b[2] = {static_cast<uint32_t>(multiplier),
                         static_cast<uint32_t>(multiplier >> 32)};
  const uint32_t c[2] = {static_cast<uint32_t>(divisor), static_cast<uint32_t>(divisor >> 32)};
  uint32_t product[4];
  uint32_t quotient[2];
  Mul64x64(a, b, product);
  Div128By64(product, c, quotient);
  return (static_cast<uint64_t>(quotient[1]) << 32) | quotient[0];
}

}  // namespace LmLib
