// Fixed-point FFT, complex multiply and halving with block floating point (see the header).
#include "playback/spectrum/fixed_point_fft.h"

#include <algorithm>
#include <cstdlib>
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

void HalveArray(int n, Complex16* data) {
  for (int i = 0; i < n; ++i) {
    data[i].re = HalveWord(data[i].re);
    data[i].im = HalveWord(data[i].im);
  }
}

namespace {

// Q31 to Q15, ties to even, without branches: adding 0x7FFF plus the lowest bit of the upper
// word carries exactly when the lower word is above one half, or one half with an odd upper word.
inline std::int64_t RoundFast(std::int64_t v) { return (v + 0x7FFF + ((v >> 16) & 1)) >> 16; }

// True when v lies outside the signed 16-bit range.
inline bool Outside16(std::int64_t v) { return std::uint64_t(v + 32768) > 65535u; }

// One butterfly with the doubled twiddle (c, s): t = y x (c + j s) / 2^16 rounded,
// x' = x + t, y' = x - t. The array is halved (and the count raised) until the results fit;
// when a + t and a - t fit, t fits too (it is their half difference).
[[gnu::always_inline]] inline void Butterfly(Complex16* x, Complex16* y, std::int64_t c,
                                             std::int64_t s, int size, Complex16* data,
                                             int& halvings) {
  for (;;) {
    const std::int64_t yr = y->re, yi = y->im, xr = x->re, xi = x->im;
    const std::int64_t tr = RoundFast(yr * c - yi * s);
    const std::int64_t ti = RoundFast(yi * c + yr * s);
    const std::int64_t ar = xr + tr, ai = xi + ti, br = xr - tr, bi = xi - ti;
    if (!(Outside16(ar) | Outside16(ai) | Outside16(br) | Outside16(bi))) [[likely]] {
      x->re = std::int16_t(ar);
      x->im = std::int16_t(ai);
      y->re = std::int16_t(br);
      y->im = std::int16_t(bi);
      return;
    }
    HalveArray(size, data);
    ++halvings;
  }
}

// The butterflies q = q0 .. q0 + count - 1 of one group, their twiddles taken from the octant
// table by one of the four runs: run 0 [0, pi/4) table entries upwards, run 1 [pi/4, pi/2)
// entries downwards with cosine and sine exchanged, runs 2 and 3 the same in the second
// quadrant with the signs it needs.
template <int Run>
void ButterflyRun(Complex16* group, int m, int q0, int count, int step, int quarterM,
                  const Complex16* table, bool inverse, int size, Complex16* data, int& halvings) {
  const std::int64_t sinSign = inverse ? 2 : -2;  // t = y x (cos + j s), s = -+sin
  for (int q = q0; q < q0 + count; ++q) {
    const int K = q * step;
    std::int32_t cos, sin;
    if constexpr (Run == 0) {
      cos = -table[K].re, sin = -table[K].im;
    } else if constexpr (Run == 1) {
      const int k = quarterM - K;
      cos = -table[k].im, sin = -table[k].re;
    } else if constexpr (Run == 2) {
      const int k = K - quarterM;
      cos = table[k].im, sin = -table[k].re;
    } else {
      const int k = 2 * quarterM - K;
      cos = table[k].re, sin = -table[k].im;
    }
    Butterfly(group + q, group + q + m, 2 * std::int64_t(cos), sinSign * sin, size, data, halvings);
  }
}

// One stage of butterflies of span m.
void Stage(Complex16* data, int size, int m, const Complex16* table, int M, bool inverse,
           int& halvings) {
  const int step = M / (2 * m);
  if (m < 4) {
    // m = 1: only angle 0; m = 2: angles 0 and pi/2 (entry 0 with the parts exchanged).
    for (int q = 0; q < m; ++q) {
      const Twiddle w = TwiddleAt(table, q * step, M);
      const std::int64_t c = 2 * std::int64_t(w.cos);
      const std::int64_t s = 2 * std::int64_t(inverse ? w.sin : -w.sin);
      for (int a = q; a < size; a += 2 * m)
        Butterfly(data + a, data + a + m, c, s, size, data, halvings);
    }
    return;
  }
  const int run = m / 4, quarterM = M / 4;
  for (int start = 0; start < size; start += 2 * m) {
    Complex16* g = data + start;
    ButterflyRun<0>(g, m, 0, run, step, quarterM, table, inverse, size, data, halvings);
    ButterflyRun<1>(g, m, run, run, step, quarterM, table, inverse, size, data, halvings);
    ButterflyRun<2>(g, m, 2 * run, run, step, quarterM, table, inverse, size, data, halvings);
    ButterflyRun<3>(g, m, 3 * run, run, step, quarterM, table, inverse, size, data, halvings);
  }
}

}  // namespace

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
    Stage(data, size, m, table, M, inverse, halvings);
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
      const std::int64_t re =
          RoundQ31ToQ15(2 * (std::int64_t(f.re) * b[i].re - std::int64_t(f.im) * b[i].im));
      const std::int64_t im =
          RoundQ31ToQ15(2 * (std::int64_t(f.re) * b[i].im + std::int64_t(f.im) * b[i].re));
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
