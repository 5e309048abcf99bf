// Quarter-wave, twiddle and window tables of the spectrum transform.
#include "playback/spectrum/spectrum_tables.h"

#include <cmath>
#include <numbers>

namespace kx::pb {

namespace {

// Builds the sine, twiddle and window tables and applies the windows. The quarter-wave table comes
// first: the twiddles are rounded from it, and TableSin and TableCos extend it by symmetry to any
// angle. The window tables are independent of it; WindowTables::Build computes them from std::cos,
// and ApplyWindow needs them built for the same N as its points.
constexpr std::int64_t kOne31 = std::int64_t(1) << 31;

// Q31 to Q15 rounded by bit 15, as a 32-bit value (1.0 gives 32768).
std::int32_t Q31ToQ15(std::int64_t v) { return std::int32_t((v + 0x8000) >> 16); }

// A weight of 1.0 arrives as 32768, one more than 16 bits can hold, and becomes 32767.
std::int16_t ClampQ15(std::int64_t v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return std::int16_t(v);
}

}  // namespace

// Rounds to nearest: 6 gives 2 (root 2.45) and 7 gives 3 (root 2.65).
std::uint64_t RoundedSqrt(std::uint64_t v) {
  if (v == 0) return 0;
  // The floating-point root is just a first guess; the two integer loops correct it to the exact
  // floor, so the result doesn't depend on the precision of long double.
  std::uint64_t r = static_cast<std::uint64_t>(std::sqrt(static_cast<long double>(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  // Round: (r + 0.5)^2 = r^2 + r + 0.25 <= v  <=>  v - r^2 > r.
  if (v - r * r > r) ++r;
  return r;
}

std::vector<std::uint32_t> BuildQuarterWaveTable(int T) {
  const int quarter = T / 4;
  std::vector<std::uint32_t> q(quarter + 1, 0);
  q[quarter] = std::uint32_t(kOne31);
  // Each pass fills the midpoints between entries already known, so P must run downwards. For T =
  // 16 the first pass fills k = 2 from q[0], the second k = 1 and 3 from q[2].
  for (int P = quarter; P >= 2; P /= 2) {
    for (int k = P / 2; k < quarter; k += P) {
      // sin(a/2) = sqrt((1 - cos a) / 2), a = 2 pi (2k) / T.
      const int twice = 2 * k;
      // cos a is the sine of the complement; past a quarter turn it is negative and read from the
      // mirrored entry.
      const std::int64_t cosA =
          twice <= quarter ? std::int64_t(q[quarter - twice]) : -std::int64_t(q[twice - quarter]);
      // At most 2^31, so the shift by 31 below stays within 64 bits and gives a Q62 value whose
      // root is Q31.
      const std::uint64_t halfOneMinusCos = std::uint64_t(kOne31 - cosA) / 2;  // Q31
      q[k] = std::uint32_t(RoundedSqrt(halfOneMinusCos << 31));
    }
  }
  return q;
}

std::vector<Complex16> BuildTwiddleTable(const std::vector<std::uint32_t>& quarterWave) {
  const int quarter = int(quarterWave.size()) - 1;
  const int eighth = quarter / 2;
  std::vector<Complex16> t(eighth + 1);
  for (int k = 0; k <= eighth; ++k) {
    // The negated form lets 1.0 fit: at k = 0 this is -32768, whereas +32768 would overflow 16
    // bits.
    t[k].re = std::int16_t(-Q31ToQ15(quarterWave[quarter - k]));
    t[k].im = std::int16_t(-Q31ToQ15(quarterWave[k]));
  }
  return t;
}

std::int64_t TableSin(const std::vector<std::uint32_t>& quarterWave, std::int64_t k) {
  const std::int64_t quarter = std::int64_t(quarterWave.size()) - 1;
  const std::int64_t T = 4 * quarter;
  // Brings k into one turn, negative k included, before the quadrants are told apart. For T = 16,
  // k = -3 becomes 13 and returns -q[3].
  k %= T;
  if (k < 0) k += T;
  if (k <= quarter) return quarterWave[k];
  if (k <= 2 * quarter) return quarterWave[2 * quarter - k];
  if (k <= 3 * quarter) return -std::int64_t(quarterWave[k - 2 * quarter]);
  return -std::int64_t(quarterWave[T - k]);
}

std::int64_t TableCos(const std::vector<std::uint32_t>& quarterWave, std::int64_t k) {
  const std::int64_t quarter = std::int64_t(quarterWave.size()) - 1;
  return TableSin(quarterWave, k + quarter);
}

void WindowTables::Build(int N) {
  const int half = N / 2;
  for (auto& t : table) t.assign(half, 0);
  for (int j = 0; j < half; ++j) {
    // The middle of the span lies between two samples, so entry j is j + 1/2 samples away from it
    // and one weight serves both sides.
    const double angle = (2.0 * j + 1.0) * std::numbers::pi / N;
    const std::int64_t c1 = std::llround(std::cos(angle) * double(kOne31));  // Q31
    const std::int64_t c2 = std::llround(std::cos(2.0 * angle) * double(kOne31));
    // Bartlett: (N - 2j - 1) / N exactly, as Q15 rounded.
    const std::int64_t bartlett = ((std::int64_t(N - 2 * j - 1) << 16) / N + 1) >> 1;
    // The others in Q31 with the coefficients as fixed point, then rounded to Q15.
    const std::int64_t hanning = (kOne31 / 2) + c1 / 2;
    // 0.54 + 0.46 cos: the last term adds the part of 0.46 that the 17-bit coefficient loses. The
    // next line does the same for the 0.08 of 0.42 + 0.5 cos + 0.08 cos 2x.
    const std::int64_t hamming = 1159641170 + ((c1 * 60293) >> 17) + ((c1 * 7864) >> 33);
    const std::int64_t blackman = 901943132 + c1 / 2 + ((c2 * 41943) >> 19) + ((c2 * 2621) >> 35);
    table[0][j] = ClampQ15(bartlett);
    table[1][j] = ClampQ15(Q31ToQ15(hanning));
    table[2][j] = ClampQ15(Q31ToQ15(hamming));
    table[3][j] = ClampQ15(Q31ToQ15(blackman));
  }
  // TransformPoints compares this with its N to decide whether to rebuild.
  size = N;
}

void ApplyWindow(const WindowTables& windows, int type, int N, Complex16* points) {
  const int half = N / 2;
  for (int j = 0; j < half; ++j) {
    const std::int32_t w = windows.Weight(type, j);
    Complex16& up = points[half + j];
    Complex16& down = points[half - 1 - j];
    // The product of two 16-bit values fits in 32 bits. The shift rounds down, so even the largest
    // weight, 32767, turns 100 into 99.
    up.re = std::int16_t((up.re * w) >> 15);
    up.im = std::int16_t((up.im * w) >> 15);
    down.re = std::int16_t((down.re * w) >> 15);
    down.im = std::int16_t((down.im * w) >> 15);
  }
}

}  // namespace kx::pb
