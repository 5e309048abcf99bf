// The fixed-point numeric core of the spectrum: an in-place radix-2 complex FFT in both
// directions, a complex array multiply and an array halving, all on Q15 values (v stands for
// v / 32768) with block floating point. Each array keeps one shared exponent; every operation
// that had to halve an array to avoid an overflow returns how many times it did, and the caller
// adds that count to the array's exponent (true value = stored value x 2^exponent).
//
// Arithmetic, shared by all operations:
//  - a product of two Q15 words is formed exactly, doubled to Q31 and rounded to its upper 16
//    bits, half a unit rounded to an even upper word; sums of two products are formed before
//    that rounding;
//  - halving a word is an arithmetic shift right by one, a dropped 1 bit rounding an odd result
//    up to even (half to even);
//  - when a result would leave the signed 16-bit range, the whole array being rescaled is halved,
//    the count grows by one and the value is computed again from the halved operands (within one
//    unit of halving the finished value); the array is halved only when a result would really
//    overflow.
#pragma once

#include <cstdint>

namespace kx::pb {

// One complex value: real part, then imaginary part, Q15.
struct Complex16 {
  std::int16_t re = 0;
  std::int16_t im = 0;
  friend bool operator==(const Complex16&, const Complex16&) = default;
};
static_assert(sizeof(Complex16) == 4);

// Q15 product rounding: the Q31 value v (exact, any 64-bit value) rounded to its upper 16 bits,
// ties to even. The result may lie outside the 16-bit range; the caller checks.
std::int64_t RoundQ31ToQ15(std::int64_t v);
// Halving a word, ties to even.
inline std::int16_t HalveWord(std::int32_t v) {
  const std::int32_t r = v >> 1;
  return static_cast<std::int16_t>(r + (v & r & 1));  // a dropped 1 rounds an odd result up
}

// In-place FFT of |n| complex values in natural order: n > 0 forward (e^-j2pi km/|n|), n < 0
// inverse (e^+j2pi km/|n|), no 1/|n| factor. `table` is the twiddle octant: M/8 + 1 pairs
// (-cos, -sin) of 2 pi k / M, k = 0 .. M/8, and M a power of two with 8 <= M <= 65536.
// |n| is taken in 32 bits (n = -32768 is the inverse transform of 32768 values). A length that
// is not a power of two from 2 to M (odd, even but not a power of two, zero, larger than M), or
// an M that is not a power of two of at least 8, returns 0 and leaves the data unchanged.
// Result: the number of halvings.
int FixedPointFft(int n, Complex16* data, const Complex16* table, int M);

// b[i] = a[i'] x b[i] for i = 0 .. |n| - 1, i' = i for n > 0, i' = -i for n < 0 (a walked
// backwards from the element it points to). Only b is rescaled. Result: halvings of b.
int MultiplyComplexArrays(int n, const Complex16* a, Complex16* b);

// The transform's stages and the halving take a vector road where the processor has AVX2; this
// turns that road off (or on again) for the whole process, as on a processor without it. The
// results are the same either way.
void SetFftVectorRoad(bool allowed);

// Halves the first n complex values of data (both parts, ties to even). n <= 0 does nothing.
void HalveArray(int n, Complex16* data);

}  // namespace kx::pb
