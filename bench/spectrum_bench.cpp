// The playback spectrum's cost: the fixed-point FFT core at 16384 points beside a plain
// double-precision radix-2 FFT of the same size (counter `ratio` = fixed / double time; the
// fixed-point core should not be slower), the chirp road at 6667 points, and a refresh of the
// spectrum pane at the largest span (16384 points: smoothing at the widest width, layout and
// drawing of a 1600 x 400 pane).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "playback/spectrum/fixed_point_fft.h"
#include "playback/spectrum/spectrum_painter.h"
#include "playback/spectrum/spectrum_power.h"
#include "playback/spectrum/spectrum_tables.h"
#include "playback/spectrum/spectrum_transform.h"
#include "ui/draw/surface.h"

namespace {

using namespace kx::pb;
using Clock = std::chrono::steady_clock;

constexpr int kPoints = 16384;

std::vector<Complex16> Input(int n) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> d(-20000, 20000);
  std::vector<Complex16> v(n);
  for (auto& c : v) c = {std::int16_t(d(rng)), 0};
  return v;
}

// A plain C iterative radix-2 FFT in double precision: interleaved real and imaginary parts,
// precomputed cosine and sine tables, the complex product written out (std::complex's multiply
// checks for infinities and NaN on every product, which a plain FFT does not do).
struct DoubleFft {
  explicit DoubleFft(int n) : n(n), cosines(n / 2), sines(n / 2) {
    for (int k = 0; k < n / 2; ++k) {
      cosines[k] = std::cos(2 * std::numbers::pi * k / n);
      sines[k] = -std::sin(2 * std::numbers::pi * k / n);
    }
  }
  // x: n pairs (real, imaginary).
  void Run(double* x) const {
    for (int i = 0, j = 0; i < n; ++i) {
      if (i < j) {
        std::swap(x[2 * i], x[2 * j]);
        std::swap(x[2 * i + 1], x[2 * j + 1]);
      }
      int bit = n >> 1;
      while (j & bit) {
        j ^= bit;
        bit >>= 1;
      }
      j |= bit;
    }
    const double* c = cosines.data();
    const double* s = sines.data();
    for (int m = 1; m < n; m <<= 1) {
      const int step = n / (2 * m);
      for (int start = 0; start < n; start += 2 * m) {
        double* a = x + 2 * start;
        double* b = a + 2 * m;
        for (int q = 0; q < m; ++q) {
          const double wr = c[q * step], wi = s[q * step];
          const double tr = b[2 * q] * wr - b[2 * q + 1] * wi;
          const double ti = b[2 * q] * wi + b[2 * q + 1] * wr;
          b[2 * q] = a[2 * q] - tr;
          b[2 * q + 1] = a[2 * q + 1] - ti;
          a[2 * q] += tr;
          a[2 * q + 1] += ti;
        }
      }
    }
  }
  int n;
  std::vector<double> cosines, sines;
};

void BM_FixedFftBesideDoubleFft(benchmark::State& state) {
  const auto table = BuildTwiddleTable(BuildQuarterWaveTable(kPoints));
  const auto input = Input(kPoints);
  std::vector<double> doubleInput;
  for (const auto& c : input) doubleInput.insert(doubleInput.end(), {double(c.re), double(c.im)});
  const DoubleFft reference(kPoints);
  std::vector<Complex16> data = input;
  std::vector<double> x = doubleInput;
  // Both compute the same transform: the fixed-point result, scaled by its halvings, lies
  // within a small fraction of the largest bin of the double result.
  const int halvings = FixedPointFft(kPoints, data.data(), table.data(), kPoints);
  reference.Run(x.data());
  double largest = 0, worst = 0;
  for (int k = 0; k < 2 * kPoints; ++k) {
    const double fixed = std::ldexp((k & 1) ? data[k / 2].im : data[k / 2].re, halvings);
    largest = std::max(largest, std::abs(x[k]));
    worst = std::max(worst, std::abs(fixed - x[k]));
  }
  if (worst > 0.01 * largest) state.SkipWithError("the two transforms disagree");
  Clock::duration fixedTime{}, doubleTime{};
  for (auto _ : state) {
    data = input;
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(FixedPointFft(kPoints, data.data(), table.data(), kPoints));
    const auto t1 = Clock::now();
    x = doubleInput;
    const auto t2 = Clock::now();
    reference.Run(x.data());
    benchmark::DoNotOptimize(x.data());
    const auto t3 = Clock::now();
    fixedTime += t1 - t0;
    doubleTime += t3 - t2;
  }
  const double iterations = double(state.iterations());
  state.counters["fixed_us"] =
      std::chrono::duration<double, std::micro>(fixedTime).count() / iterations;
  state.counters["double_us"] =
      std::chrono::duration<double, std::micro>(doubleTime).count() / iterations;
  state.counters["ratio"] = std::chrono::duration<double>(fixedTime).count() /
                            std::chrono::duration<double>(doubleTime).count();
}
BENCHMARK(BM_FixedFftBesideDoubleFft)->Unit(benchmark::kMicrosecond);

void BM_ChirpRoad6667(benchmark::State& state) {
  const int N = 6667;
  SpectrumWork storage;
  std::vector<std::int32_t> points(N);
  for (int i = 0; i < N; ++i)
    points[i] = std::int32_t(8000 * std::sin(2 * std::numbers::pi * 37.5 * i / N));
  TransformPoints(storage, points, false, kHanning);  // tables built once
  for (auto _ : state) benchmark::DoNotOptimize(TransformPoints(storage, points, false, kHanning));
}
BENCHMARK(BM_ChirpRoad6667)->Unit(benchmark::kMicrosecond);

void BM_SpectrumPaneRefreshLargestSpan(benchmark::State& state) {
  SpectrumWork storage;
  std::vector<std::int32_t> points(kPoints);
  std::mt19937 rng(3);
  std::normal_distribution<double> noise(0, 300);
  for (int i = 0; i < kPoints; ++i)
    points[i] =
        std::int32_t(6000 * std::sin(2 * std::numbers::pi * 1234 * i / kPoints) + noise(rng));
  const SpectrumResult r = TransformPoints(storage, points, true, kHanning);
  const int width = 1600, rows = 400;
  ui::Surface surface = ui::Surface::colour(width + 60, rows);
  ui::DC dc(surface);
  SpectrumView view;
  const auto levels = BuildLevelTable(rows, kDefaultTopLevel);
  std::vector<std::int16_t> columnRows;
  for (auto _ : state) {
    const auto power = SmoothSpectrum(r.halfSpectrum, kPoints, 15, false);
    LayoutGroups(view, kPoints, width, MaxFrequencyCompression(kPoints, width), 0);
    DrawSpectrumPane(dc, {60, 0, 60 + width, rows}, view, power, levels, {}, columnRows, true);
    benchmark::DoNotOptimize(columnRows.data());
  }
}
BENCHMARK(BM_SpectrumPaneRefreshLargestSpan)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
