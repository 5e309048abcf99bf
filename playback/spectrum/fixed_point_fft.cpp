// Fixed-point FFT, complex multiply and halving with block floating point (see the header).
#include "playback/spectrum/fixed_point_fft.h"

#include <utility>

namespace kx::pb {

namespace {

constexpr std::int64_t kMin16 = -32768;
constexpr std::int64_t kMax16 = 32767;

bool Fits16(std::int64_t v) { return v >= kMin16 && v <= kMax16; }

bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// cos and sin (Q15, as 32-bit so that 1.0 = 32768 is representable) of the angle 2 pi K / M,
// 0 <= K < M / 2, from the octant table of (-cos, -sin) pairs.
struct Twiddle {
  std::int32_t cos;
  std::int32_t sin;
};

Twiddle TwiddleAt(const Complex16* table, int K, int M) {
  const int eighth = M / 8;
  const int quarter = M / 4;
  if (K <= eighth) return {-table[K].re, -table[K].im};
  if (K <= quarter) {
    const int k = quarter - K;  // angle pi/2 - phi
    return {-table[k].im, -table[k].re};
  }
  if (K <= quarter + eighth) {
    const int k = K - quarter;  // angle pi/2 + phi
    return {table[k].im, -table[k].re};
  }
  const int k = M / 2 - K;  // angle pi - phi
  return {table[k].re, -table[k].im};
}

}  // namespace

std::int64_t RoundQ31ToQ15(std::int64_t v) {
  std::int64_t upper = v >> 16;  // floored
  const std::int64_t lower = v & 0xFFFF;
  if (lower > 0x8000 || (lower == 0x8000 && (upper & 1))) ++upper;
  return upper;
}

std::int16_t HalveWord(std::int32_t v) {
  std::int32_t r = v >> 1;
  if ((v & 1) && (r & 1)) ++r;
  return static_cast<std::int16_t>(r);
}

void HalveArray(int n, Complex16* data) {
  for (int i = 0; i < n; ++i) {
    data[i].re = HalveWord(data[i].re);
    data[i].im = HalveWord(data[i].im);
  }
}

int FixedPointFft(int n, Complex16* data, const Complex16* table, int M) {
  const bool inverse = n < 0;
  const int size = inverse ? -n : n;
  if (!IsPowerOfTwo(M) || M < 8 || !IsPowerOfTwo(size) || size < 2 || size > M) return 0;

  // Bit-reversed reordering.
  for (int i = 0, j = 0; i < size; ++i) {
    if (i < j) std::swap(data[i], data[j]);
    int bit = size >> 1;
    while (j & bit) {
      j ^= bit;
      bit >>= 1;
    }
    j |= bit;
  }

  int halvings = 0;
  for (int m = 1; m < size; m <<= 1) {
    const int step = M / (2 * m);
    for (int q = 0; q < m; ++q) {
      const Twiddle w = TwiddleAt(table, q * step, M);
      const std::int64_t s = inverse ? w.sin : -w.sin;  // t = b x (cos + j s)
      for (int a = q; a < size; a += 2 * m) {
        Complex16& x = data[a];
        Complex16& y = data[a + m];
        for (;;) {
          const std::int64_t tr = RoundQ31ToQ15(2 * (y.re * std::int64_t(w.cos) - y.im * s));
          const std::int64_t ti = RoundQ31ToQ15(2 * (y.im * std::int64_t(w.cos) + y.re * s));
          const std::int64_t ar = x.re + tr, ai = x.im + ti;
          const std::int64_t br = x.re - tr, bi = x.im - ti;
          if (Fits16(tr) && Fits16(ti) && Fits16(ar) && Fits16(ai) && Fits16(br) && Fits16(bi)) {
            x = {std::int16_t(ar), std::int16_t(ai)};
            y = {std::int16_t(br), std::int16_t(bi)};
            break;
          }
          HalveArray(size, data);
          ++halvings;
        }
      }
    }
  }
  return halvings;
}

int MultiplyComplexArrays(int n, const Complex16* a, Complex16* b) {
  const bool backwards = n < 0;
  const int size = backwards ? -n : n;
  int halvings = 0;
  for (int i = 0; i < size; ++i) {
    const Complex16& f = backwards ? a[-i] : a[i];
    for (;;) {
      const std::int64_t re = RoundQ31ToQ15(2 * (std::int64_t(f.re) * b[i].re -
                                                 std::int64_t(f.im) * b[i].im));
      const std::int64_t im = RoundQ31ToQ15(2 * (std::int64_t(f.re) * b[i].im +
                                                 std::int64_t(f.im) * b[i].re));
      if (Fits16(re) && Fits16(im)) {
        b[i] = {std::int16_t(re), std::int16_t(im)};
        break;
      }
      HalveArray(size, b);
      ++halvings;
    }
  }
  return halvings;
}

}  // namespace kx::pb
