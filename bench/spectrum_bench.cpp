// The playback spectrum's cost: the fixed-point FFT core at 16384 and 65536 points beside an
// ordinary C double-precision radix-2 FFT of the same size (bench/plain_fft.c; counter `ratio`
// = fixed / plain time, goal at most 0.8), also with the vector road off, the chirp road at 6667 points, and a refresh of the
// spectrum pane at the largest span (16384 points: smoothing at the widest width, layout and
// drawing of a 1600 x 400 pane).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "bench/plain_fft.h"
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

// The fixed-point core (forward, its table at the transform's size, AVX2 where the processor
// has it; argument 1 = 1 turns that road off) beside the ordinary C double FFT of plain_fft.c,
// each timed around its own call in alternation. Counter `ratio` = fixed / plain time.
void BM_FixedFftBesidePlainFft(benchmark::State& state) {
  const int points = int(state.range(0));
  SetFftVectorRoad(state.range(1) == 0);
  const auto table = BuildTwiddleTable(BuildQuarterWaveTable(points));
  const auto input = Input(points);
  std::vector<double> doubleInput;
  for (const auto& c : input) doubleInput.insert(doubleInput.end(), {double(c.re), double(c.im)});
  std::vector<double> twiddles(static_cast<std::size_t>(points));
  plain_fft_twiddles(points, twiddles.data());
  std::vector<Complex16> data = input;
  std::vector<double> x = doubleInput;
  // Both compute the same transform: the fixed-point result, scaled by its halvings, lies
  // within a small fraction of the largest bin of the double result.
  const int halvings = FixedPointFft(points, data.data(), table.data(), points);
  plain_fft(points, x.data(), twiddles.data());
  double largest = 0, worst = 0;
  for (int k = 0; k < 2 * points; ++k) {
    const double fixed = std::ldexp((k & 1) ? data[k / 2].im : data[k / 2].re, halvings);
    largest = std::max(largest, std::abs(x[std::size_t(k)]));
    worst = std::max(worst, std::abs(fixed - x[std::size_t(k)]));
  }
  if (worst > 0.01 * largest) state.SkipWithError("the two transforms disagree");
  Clock::duration fixedTime{}, plainTime{};
  for (auto _ : state) {
    data = input;
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(FixedPointFft(points, data.data(), table.data(), points));
    const auto t1 = Clock::now();
    x = doubleInput;
    const auto t2 = Clock::now();
    plain_fft(points, x.data(), twiddles.data());
    benchmark::DoNotOptimize(x.data());
    const auto t3 = Clock::now();
    fixedTime += t1 - t0;
    plainTime += t3 - t2;
  }
  SetFftVectorRoad(true);
  const double iterations = double(state.iterations());
  state.counters["fixed_us"] =
      std::chrono::duration<double, std::micro>(fixedTime).count() / iterations;
  state.counters["plain_us"] =
      std::chrono::duration<double, std::micro>(plainTime).count() / iterations;
  state.counters["ratio"] = std::chrono::duration<double>(fixedTime).count() /
                            std::chrono::duration<double>(plainTime).count();
}
BENCHMARK(BM_FixedFftBesidePlainFft)
    ->ArgNames({"points", "scalar"})
    ->Args({16384, 0})
    ->Args({65536, 0})
    ->Args({65536, 1})
    ->Unit(benchmark::kMicrosecond);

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
