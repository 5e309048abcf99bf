// Reading, scaling, windowing, transforming and folding the spectrum's points.
#include "playback/spectrum/spectrum_transform.h"

#include <algorithm>

#include "playback/spectrum/transform_span.h"

namespace kx::pb {

namespace {

// Integer division rounded half away from zero.
std::int64_t DivideRounded(std::int64_t sum, std::int64_t count) {
  // Integer division truncates towards zero, so a negative sum is rounded as its magnitude: 7 / 2
  // gives 4 and -7 / 2 gives -4.
  return sum >= 0 ? (sum + count / 2) / count : -((-sum + count / 2) / count);
}

// Half of a 32-bit value, ties to even.
std::int32_t HalveRounded(std::int32_t v) {
  // The shift rounds down; an odd value is a tie and goes up just when the result would be odd. So
  // 3 gives 2, 5 gives 2 and -1 gives 0.
  std::int32_t r = v >> 1;
  if ((v & 1) && (r & 1)) ++r;
  return r;
}

}  // namespace

bool SpectrumWork::Ensure(int workSize) {
  const int T = std::max(workSize, kMinTableSize);
  // The storage grows but does not shrink here; a smaller transform uses the larger tables by
  // passing T along.
  if (tableSize >= T) return false;
  // Also resets the chirp and window sizes to 0, so both are rebuilt at their next use; the chirp
  // tables were prepared with the old T and twiddles.
  Release();
  tableSize = T;
  quarterWave = BuildQuarterWaveTable(T);
  twiddles = BuildTwiddleTable(quarterWave);
  work.assign(T, Complex16{});
  return true;
}

bool ReadsFromDisplayRings(int compression, int averaging, bool fromMarker) {
  if (fromMarker) return false;
  return compression == 1 || (compression == 2 && averaging == 2);
}

// The result is about (max + min) / 2 in sample units, the two low bits of each value dropped
// first: 103 and 50 give 2 x (25 + 12) = 74.
std::vector<std::int32_t> PointsFromRings(std::span<const std::int16_t> columnMax,
                                          std::span<const std::int16_t> columnMin) {
  std::vector<std::int32_t> points(std::min(columnMax.size(), columnMin.size()));
  for (std::size_t i = 0; i < points.size(); ++i)
    points[i] = 2 * ((columnMax[i] >> 2) + (columnMin[i] >> 2));
  return points;
}

std::vector<std::int32_t> PointsFromSamples(std::span<const std::int16_t> samples, int averaging,
                                            int N, std::size_t firstInside, std::size_t endInside) {
  const std::size_t a = std::size_t(std::max(averaging, 1));
  // An incomplete last group makes no point: 10 samples at averaging 3 give 3 points.
  const std::size_t count = std::min<std::size_t>(std::size_t(std::max(N, 0)), samples.size() / a);
  std::vector<std::int32_t> points(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Cuts the point's samples to the data, so the divisor below is the number really summed and
    // not the averaging.
    const std::size_t first = std::max(i * a, firstInside), end = std::min(i * a + a, endInside);
    if (end <= first) continue;  // no sample of the data
    std::int64_t sum = 0;
    for (std::size_t j = first; j < end; ++j) sum += samples[j] & ~3;
    points[i] = std::int32_t(DivideRounded(sum, std::int64_t(end - first)));
  }
  return points;
}

void FillPointsWithoutData(std::span<std::int32_t> points, int first, int end) {
  const std::size_t from = std::size_t(std::clamp(first, 0, int(points.size())));
  const std::size_t to = std::size_t(std::clamp(end, int(from), int(points.size())));
  // With no point inside there is no mean to take (the division would be by 0), and with none
  // outside there is nothing to fill; both leave the points as they are.
  if (to == from || (from == 0 && to == points.size())) return;
  std::int64_t sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += points[i];
  const std::int32_t mean = std::int32_t(DivideRounded(sum, std::int64_t(to - from)));
  for (std::size_t i = 0; i < points.size(); ++i)
    if (i < from || i >= to) points[i] = mean;
}

// The exponent undoes the scaling: work value x 2^exponent is the point less its mean, apart from
// the bit lost when halving.
ScaledInput ScaleInput(std::span<const std::int32_t> points, Complex16* work) {
  ScaledInput out;
  const int N = int(points.size());
  if (N == 0) return out;
  std::int64_t sum = 0;
  std::int32_t lo = points[0], hi = points[0];
  for (std::int32_t p : points) {
    sum += p;
    lo = std::min(lo, p);
    hi = std::max(hi, p);
  }
  out.mean = std::int32_t(DivideRounded(sum, N));
  const std::int32_t low = lo - out.mean, high = hi - out.mean;
  // Points spread over the full 16-bit range can leave 16 bits once the mean is taken off, so they
  // are halved and the exponent becomes 1.
  if (low < -32768 || high > 32767) {
    for (int i = 0; i < N; ++i) work[i] = {std::int16_t((points[i] - out.mean) >> 1), 0};
    out.exponent = 1;
    return out;
  }
  int s = 0;
  // Shifts left while the extremes stay within -16384 .. 16383, for the most precision with one
  // bit of headroom. Extremes of -100 and 100 give s = 7 (12800; the next step would be 25600).
  // Equal points are all 0 and keep s = 0, as no shift would bring them to the limit.
  if (low != 0 || high != 0)
    while (s < 15 && (high << (s + 1)) < 16384 && (low << (s + 1)) >= -16384) ++s;
  for (int i = 0; i < N; ++i) work[i] = {std::int16_t((points[i] - out.mean) * (1 << s)), 0};
  out.exponent = -s;
  return out;
}

void FoldHalfSpectrum(Complex16* work, int N) {
  // Bins i and N - i of a real signal are conjugates, so averaging the pair evens out their
  // rounding errors. Bin 0, and bin N/2 of an even N, have no partner and stay: N = 8 and N = 7
  // both fold bins 1 to 3.
  for (int i = 1; i <= (N + 1) / 2 - 1; ++i) {
    const Complex16 a = work[i], b = work[N - i];
    work[i].re = std::int16_t(HalveRounded(a.re + b.re));
    // The difference can reach 65535, whose half rounds to 32768 and would not fit in 16 bits.
    work[i].im = std::int16_t(std::clamp(HalveRounded(a.im - b.im), -32767, 32767));
  }
}

int TransformWorkArray(SpectrumWork& storage, int N, bool inverse) {
  // A single point is its own transform, so the work array stays as it is.
  if (N < 2) return 0;
  const int T = storage.tableSize;
  if (IsPowerOfTwoCount(N))
    return FixedPointFft(inverse ? -N : N, storage.work.data(), storage.twiddles.data(), T);
  if (storage.chirp.size != N) {
    // The chirp tables are built through the work array: keep the points aside meanwhile.
    const std::vector<Complex16> points(storage.work.begin(), storage.work.begin() + N);
    PrepareChirpTransform(storage.chirp, N, TransformWorkSize(N), storage.quarterWave,
                          storage.twiddles, T, storage.work);
    std::copy(points.begin(), points.end(), storage.work.begin());
  }
  // One set of chirp tables serves both directions. Its inverse flag records the present one, and
  // the tables are conjugated when the other is asked for.
  if (storage.chirp.inverse != inverse) ConjugateChirpTables(storage.chirp);
  return ChirpTransform(storage.chirp, storage.twiddles, T, storage.work);
}

SpectrumResult TransformPoints(SpectrumWork& storage, std::span<const std::int32_t> points,
                               bool windowed, int windowType, const ProgressLetter& progress) {
  const auto tell = [&](char letter) {
    if (progress) progress(letter);
  };
  SpectrumResult r;
  const int N = int(points.size());
  r.points = N;
  const int workSize = TransformWorkSize(std::max(N, 1));
  // The same test as in Ensure, made beforehand so that the letter is told before the slow build
  // starts.
  if (storage.tableSize < std::max(workSize, kMinTableSize)) tell('S');
  storage.Ensure(workSize);
  // Taken after Ensure, which may replace the work array and would leave an earlier pointer
  // dangling.
  Complex16* work = storage.work.data();
  const ScaledInput scaled = ScaleInput(points, work);
  r.mean = scaled.mean;
  r.exponent = scaled.exponent;
  // For a count that is not a power of two the window is skipped even when asked for.
  if (windowed && IsPowerOfTwoCount(N) && N >= 2) {
    if (storage.windows.size != N) {
      tell('W');
      storage.windows.Build(N);
    }
    tell('M');
    ApplyWindow(storage.windows, windowType, N, work);
  }
  if (N >= 2 && !IsPowerOfTwoCount(N) && storage.chirp.size != N) tell('C');
  tell('F');
  // Adds the transform's own scaling to that of the input, so one exponent covers the whole half
  // spectrum.
  r.exponent += TransformWorkArray(storage, N, false);
  tell('A');
  FoldHalfSpectrum(work, N);
  // Copied out because the next transform reuses the work array; 1000 points give bins 0 to 500.
  r.halfSpectrum.assign(storage.work.begin(), storage.work.begin() + N / 2 + 1);
  return r;
}

}  // namespace kx::pb
