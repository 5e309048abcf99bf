// Filters and the inverse transform: the inverse gives the input back, a high-pass equals the
// double-precision inverse of the spectrum without its lower bins and mean, the edge groups,
// repeated inverses, the fit into 16 bits and the "no data" columns outside the span.
#include "playback/spectrum/spectrum_filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "playback/spectrum/spectrum_power.h"
#include "playback/spectrum/tests/support/reference_dft.h"

namespace kx::pb {
namespace {

using test::Cd;

struct FilterFixture {
  int N;
  std::vector<std::int32_t> points;
  SpectrumState state;
  SpectrumWork storage;

  // A signal of several tones and noise, transformed; the pane shows every bin at one pixel.
  explicit FilterFixture(int N, double level = 3000) : N(N) {
    std::mt19937 rng{unsigned(N)};
    std::normal_distribution<double> noise(0, 40);
    for (int n = 0; n < N; ++n) {
      const double t = double(n) / N;
      points.push_back(4 * std::int32_t(std::lround(
                               level + 1500 * std::sin(2 * std::numbers::pi * 3 * t) +
                               700 * std::cos(2 * std::numbers::pi * 40 * t) +
                               300 * std::sin(2 * std::numbers::pi * 200 * t) + noise(rng))));
    }
    const SpectrumResult r = TransformPoints(storage, points, false, kHanning);
    state.points = N;
    state.averaging = 1;
    state.endPosition = N;
    state.exponent = r.exponent;
    state.mean = r.mean;
    state.halfSpectrum = r.halfSpectrum;
    state.power = SmoothSpectrum(r.halfSpectrum, N, 1, false);
    LayoutGroups(state.view, N, N / 2 + 1, 1, 0);
  }

  // Double-precision inverse of the input's spectrum with bins below `cut` (and their mirrors)
  // and the mean removed.
  std::vector<double> ReferenceHighPass(int cut) const {
    std::vector<Cd> x;
    for (auto p : points) x.emplace_back(p, 0);
    auto X = test::ReferenceDft(x);
    for (int k = 0; k < cut; ++k) {
      X[k] = 0;
      if (k > 0) X[N - k] = 0;
    }
    X[0] = 0;
    const auto back = test::ReferenceDft(X, +1);
    std::vector<double> out;
    for (const auto& v : back) out.push_back(v.real() / N);
    return out;
  }
};

// The inverse rounds at 16 bits through every stage of two transforms: a signal that swings
// about 5000 counts comes back within a few counts.
constexpr double kFewCounts = 8.0;

double WorstCounts(const InverseSignal& inv, const std::vector<double>& expected) {
  double worst = 0;
  for (int i = 0; i < inv.points; ++i)
    worst = std::max(
        worst, std::abs(inv.Converted(i) * std::ldexp(1.0, inv.slopeDoublings) - expected[i]) / 4);
  return worst;
}

TEST(SpectrumInverse, TransformThenInverseGivesTheInputBack) {
  for (int N : {1024, 1500}) {
    FilterFixture f(N);
    const InverseSignal inv = UpdateTransformDisplay(f.state, f.storage, 1);
    std::vector<double> expected(f.points.begin(), f.points.end());
    EXPECT_EQ(inv.slopeDoublings, 0);
    EXPECT_LE(WorstCounts(inv, expected), kFewCounts) << N;
  }
}

TEST(SpectrumInverse, HighPassEqualsTheInverseWithoutTheLowerBinsAndTheMean) {
  for (int N : {1024, 1500}) {
    FilterFixture f(N);
    f.state.view.cursorX = ColumnOfBin(f.state.view, 20);
    FilterSpectrum(f.state, kHighPass);
    EXPECT_EQ(f.state.mean, 0);
    for (int k = 0; k < 20; ++k) EXPECT_EQ(f.state.power[k], 0u) << k;
    EXPECT_NE(f.state.power[40], 0u);
    const InverseSignal inv = UpdateTransformDisplay(f.state, f.storage, 1);
    EXPECT_LE(WorstCounts(inv, f.ReferenceHighPass(20)), kFewCounts) << N;
  }
}

TEST(SpectrumInverse, EdgeGroupsOfTheFilters) {
  FilterFixture f(256);
  const auto before = f.state.halfSpectrum;
  // High-pass at the first group zeroes no bin but removes the mean.
  f.state.view.cursorX = ColumnOfBin(f.state.view, 0);
  FilterSpectrum(f.state, kHighPass);
  EXPECT_EQ(f.state.halfSpectrum, before);
  EXPECT_EQ(f.state.mean, 0);
  // Low-pass at the last group zeroes nothing.
  f.state.mean = 123;
  f.state.view.cursorX = ColumnOfBin(f.state.view, 128);
  FilterSpectrum(f.state, kLowPass);
  EXPECT_EQ(f.state.halfSpectrum, before);
  EXPECT_EQ(f.state.mean, 123);
  // Erasing bin 0 removes the mean from the inverse signal; erasing bin 40 removes that tone.
  f.state.view.cursorX = ColumnOfBin(f.state.view, 0);
  FilterSpectrum(f.state, kEraseFrequency);
  EXPECT_EQ(f.state.mean, 0);
  f.state.view.cursorX = ColumnOfBin(f.state.view, 40);
  FilterSpectrum(f.state, kEraseFrequency);
  EXPECT_EQ(f.state.halfSpectrum[40], (Complex16{}));
  EXPECT_EQ(f.state.power[40], 0u);
}

TEST(SpectrumInverse, RepeatedInversesWorkOnTheSavedFilteredSpectrum) {
  FilterFixture f(1500);
  const InverseSignal first = UpdateTransformDisplay(f.state, f.storage, 1);
  EXPECT_TRUE(f.state.inverseShown);
  const InverseSignal second = UpdateTransformDisplay(f.state, f.storage, 1);
  EXPECT_EQ(first.values, second.values);
  // A filter while the inverse is shown works on the saved copy; the next inverse shows it.
  f.state.view.cursorX = ColumnOfBin(f.state.view, 20);
  FilterSpectrum(f.state, kHighPass);
  EXPECT_EQ(f.state.savedHalfSpectrum[3], (Complex16{}));
  const InverseSignal third = UpdateTransformDisplay(f.state, f.storage, 1);
  EXPECT_LE(WorstCounts(third, f.ReferenceHighPass(20)), kFewCounts);
}

TEST(SpectrumInverse, FitHalvesTheSignalIntoSixteenBitsAndDoublesTheSlope) {
  // A mean near full scale: the inverse of the tones plus the mean overflows 16 bits.
  FilterFixture f(1024, 7600);
  const InverseSignal inv = UpdateTransformDisplay(f.state, f.storage, 1);
  EXPECT_GE(inv.slopeDoublings, 1);
  for (int i = 0; i < inv.points; ++i) {
    EXPECT_GE(inv.Converted(i), -32768);
    EXPECT_LT(inv.Converted(i), 32766);
  }
  std::vector<double> expected(f.points.begin(), f.points.end());
  EXPECT_LE(WorstCounts(inv, expected), 2 * kFewCounts);  // after one halving
  float scale = 1.0f, offset = 0.2f;
  FitDisplayScale(2, 3.0, scale, offset);  // the second doubling would exceed 3.0
  EXPECT_EQ(scale, 2.0f);
  EXPECT_EQ(offset, 0.1f);
}

TEST(SpectrumInverse, ColumnsOutsideTheSpanHaveNoData) {
  InverseSignal inv;
  inv.points = 4;
  inv.channels = 2;
  inv.averaging = 2;
  inv.startPosition = 20;  // scans 10 .. 17, two scans per point
  inv.endPosition = 36;
  inv.values = {100, -200, 300, 401};
  inv.shift = 0;
  std::int16_t mx, mn;
  inv.Column(10, 4, mx, mn);  // points 0 and 1
  EXPECT_EQ(mx, 100);
  EXPECT_EQ(mn, -200);
  inv.Column(16, 4, mx, mn);  // scans 16, 17 inside, 18, 19 outside
  EXPECT_EQ(mx, 400);         // 401 rounded to a multiple of 4
  EXPECT_EQ(mn, kNoData);
  inv.Column(18, 4, mx, mn);
  EXPECT_EQ(mx, kNoData);
  EXPECT_EQ(mn, kNoData);
  EXPECT_EQ(inv.ValueAtPosition(24), -200);  // (24 - 20) / (2 x 2): point 1
  EXPECT_EQ(inv.ValueAtPosition(36), kNoData);
  EXPECT_EQ(inv.ValueAtPosition(19), kNoData);
}

}  // namespace
}  // namespace kx::pb
