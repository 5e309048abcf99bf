// Chirp tables and the chirp (Bluestein) transform for sizes that are not powers of two.
#include "playback/spectrum/chirp_transform.h"

#include <algorithm>
#include <bit>

#include "playback/spectrum/spectrum_tables.h"

namespace kx::pb {

namespace {

using i128 = __int128;
constexpr std::int64_t kOne31 = std::int64_t(1) << 31;
constexpr std::int64_t kTwoPiQ28 = 1686629713;  // 2 pi x 2^28

std::int16_t ToQ15Clamped(std::int64_t q31) {
  std::int64_t v = (q31 + 0x8000) >> 16;
  return std::int16_t(std::clamp<std::int64_t>(v, -32767, 32767));
}

int Log2(int v) { return std::countr_zero(unsigned(v)); }

}  // namespace

Complex16 ComputeChirpValue(int n, int N, const std::vector<std::uint32_t>& quarterWave) {
  if (n == 0) return {32767, 0};
  const std::int64_t T = 4 * (std::int64_t(quarterWave.size()) - 1);
  const std::int64_t h = T / 2;
  // Angle pi n^2 / N = (a / N) table steps of 2 pi / T, a = h (n^2 mod 2N).
  const std::int64_t a = h * ((std::int64_t(n) * n) % (2 * std::int64_t(N)));
  const std::int64_t Q = (N / 2 + a) / N;
  const std::int64_t R = a - std::int64_t(N) * Q;
  const std::int64_t c0 = TableCos(quarterWave, Q), s0 = TableSin(quarterWave, Q);
  // Remainder angle 2 pi R / (N T) in Q31, then sin and cos by their Taylor series.
  const i128 num = i128(R) * kTwoPiQ28 * 8;
  const i128 den = i128(N) * T;
  const std::int64_t d = std::int64_t((num + (num >= 0 ? den / 2 : -den / 2)) / den);
  const i128 d2 = (i128(d) * d) >> 31;
  const i128 d3 = (d2 * d) >> 31;
  const i128 d4 = (d3 * d) >> 31;
  const std::int64_t sinD = std::int64_t(d - d3 / 6);
  const std::int64_t cosD = std::int64_t(kOne31 - d2 / 2 + d4 / 24);
  const std::int64_t c = std::int64_t((i128(c0) * cosD - i128(s0) * sinD) >> 31);
  const std::int64_t s = std::int64_t((i128(s0) * cosD + i128(c0) * sinD) >> 31);
  return {ToQ15Clamped(c), ToQ15Clamped(-s)};
}

int NormaliseByDoubling(Complex16* values, int count) {
  int lo = 0, hi = 0;
  for (int i = 0; i < count; ++i) {
    lo = std::min({lo, int(values[i].re), int(values[i].im)});
    hi = std::max({hi, int(values[i].re), int(values[i].im)});
  }
  if (lo == 0 && hi == 0) return 0;
  int s = 0;
  while (s < 15 && (hi << (s + 1)) < 16384 && (lo << (s + 1)) >= -16384) ++s;
  for (int i = 0; i < count && s > 0; ++i) {
    values[i].re = std::int16_t(values[i].re * (1 << s));
    values[i].im = std::int16_t(values[i].im * (1 << s));
  }
  return s;
}

void PrepareChirpTransform(ChirpTables& tables, int N, int M,
                           const std::vector<std::uint32_t>& quarterWave,
                           const std::vector<Complex16>& twiddles, int T,
                           std::vector<Complex16>& work) {
  tables.size = N;
  tables.workSize = M;
  tables.inverse = false;
  tables.chirp.assign(N, Complex16{});
  tables.chirp[0] = ComputeChirpValue(0, N, quarterWave);
  for (int n = 1; n <= N / 2; ++n) {
    const Complex16 w = ComputeChirpValue(n, N, quarterWave);
    tables.chirp[n] = w;
    tables.chirp[N - n] = (N % 2 == 0) ? w : Complex16{std::int16_t(-w.re), std::int16_t(-w.im)};
  }
  // The conjugate chirp at n and M - n, zeros between; its transform is symmetric.
  std::fill(work.begin(), work.begin() + M, Complex16{});
  for (int n = 0; n < N; ++n) {
    const Complex16 conj{tables.chirp[n].re, std::int16_t(-tables.chirp[n].im)};
    work[n] = conj;
    if (n > 0) work[M - n] = conj;
  }
  tables.prepareHalvings = FixedPointFft(M, work.data(), twiddles.data(), T);
  for (int k = 1; k < M / 2; ++k) {
    const Complex16 mean{HalveWord(work[k].re + work[M - k].re),
                         HalveWord(work[k].im + work[M - k].im)};
    work[k] = work[M - k] = mean;
  }
  tables.chirpTransform.assign(work.begin(), work.begin() + M / 2 + 1);
}

void ConjugateChirpTables(ChirpTables& tables) {
  // Chirp values are kept within +-32767, so negation stays in range; the transform's
  // imaginary parts can be -32768 and are limited the same way.
  for (auto& c : tables.chirp) c.im = std::int16_t(-c.im);
  for (auto& c : tables.chirpTransform) c.im = std::int16_t(c.im == -32768 ? 32767 : -c.im);
  tables.inverse = !tables.inverse;
}

int ChirpTransform(const ChirpTables& tables, const std::vector<Complex16>& twiddles, int T,
                   std::vector<Complex16>& work) {
  const int N = tables.size;
  const int M = tables.workSize;
  const int half = M / 2;
  int halvings = tables.prepareHalvings;
  // a: x(n) w(n), zeros after N.
  halvings += MultiplyComplexArrays(N, tables.chirp.data(), work.data());
  std::fill(work.begin() + N, work.begin() + M, Complex16{});
  // b: forward transform of size M.
  halvings += FixedPointFft(M, work.data(), twiddles.data(), T);
  // c: bin by bin with the chirp transform, the second half reading the table backwards. Each
  // call rescales only its half, so the other half is halved as often to keep one exponent.
  const int first = MultiplyComplexArrays(half, tables.chirpTransform.data(), work.data());
  for (int i = 0; i < first; ++i) HalveArray(half, work.data() + half);
  const int second =
      MultiplyComplexArrays(-half, tables.chirpTransform.data() + half, work.data() + half);
  for (int i = 0; i < second; ++i) HalveArray(half, work.data());
  halvings += first + second;
  // d: inverse transform of size M (no 1/M factor).
  halvings += FixedPointFft(-M, work.data(), twiddles.data(), T);
  // e: normalise the N results.
  const int doublings = NormaliseByDoubling(work.data(), N);
  // f: multiply by w(k) again.
  halvings += MultiplyComplexArrays(N, tables.chirp.data(), work.data());
  return halvings - Log2(M) - doublings;
}

}  // namespace kx::pb
