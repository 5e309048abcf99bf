// The spectrum transform: the chirp road against a double-precision DFT, the window tables
// against their formulas, scaling and folding of the input, and the span rules.
#include "playback/spectrum/spectrum_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "playback/spectrum/tests/support/reference_dft.h"
#include "playback/spectrum/transform_span.h"

namespace kx::pb {
namespace {

using test::Cd;

std::vector<std::int32_t> NoisySine(int N, double cycles, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0, 400);
  std::vector<std::int32_t> v(N);
  for (int i = 0; i < N; ++i)
    v[i] = std::int32_t(
        std::lround(3000 + 9000 * std::sin(2 * std::numbers::pi * cycles * i / N) + noise(rng)));
  return v;
}

TEST(ChirpTransform, MatchesDoubleDftOfTheScaledInput) {
  for (int N : {3, 5, 6, 1000, 1500, 6667}) {
    SpectrumWork storage;
    storage.Ensure(TransformWorkSize(N));
    const auto points = NoisySine(N, 17.3, unsigned(N));
    const ScaledInput scaled = ScaleInput(points, storage.work.data());
    std::vector<Cd> input;
    for (int i = 0; i < N; ++i) input.emplace_back(storage.work[i].re, storage.work[i].im);
    const auto expected = test::ReferenceDft(input);
    const int increment = TransformWorkArray(storage, N, false);
    double worst = 0, largest = 0;
    for (int k = 0; k < N; ++k) {
      const Cd got(std::ldexp(storage.work[k].re, increment),
                   std::ldexp(storage.work[k].im, increment));
      worst = std::max(worst, std::abs(got - expected[k]));
      largest = std::max(largest, std::abs(expected[k]));
    }
    // About one unit of the final scale per stage of the size-M transforms.
    const double tolerance = (std::log2(TransformWorkSize(N)) + 1) * std::ldexp(1.0, increment);
    EXPECT_LE(worst, tolerance) << "N " << N << " largest bin " << largest;
    EXPECT_LE(scaled.exponent, 0) << N;
  }
}

TEST(ChirpTransform, InverseDirectionGivesNTimesTheInputBack) {
  for (int N : {6, 1500}) {
    SpectrumWork storage;
    storage.Ensure(TransformWorkSize(N));
    const auto points = NoisySine(N, 4, 3);
    const ScaledInput scaled = ScaleInput(points, storage.work.data());
    const int forward = TransformWorkArray(storage, N, false);
    const int inverse = TransformWorkArray(storage, N, true);
    EXPECT_TRUE(storage.chirp.inverse);
    const int e = scaled.exponent + forward + inverse;
    double worst = 0;
    for (int i = 0; i < N; ++i)
      worst = std::max(
          worst, std::abs(std::ldexp(storage.work[i].re, e) / N - double(points[i] - scaled.mean)));
    // Within a few counts (a count is 4 units of the 16-bit points) of a signal that swings
    // about 2250 counts: the three size-M transforms of each road round at 16 bits.
    EXPECT_LE(worst / 4, 8.0) << N;
  }
}

TEST(ChirpTransform, ChirpValuesAreTheUnitRotations) {
  std::vector<std::uint32_t> quarter = BuildQuarterWaveTable(4096);
  for (int N : {3, 1000, 1500, 6667}) {
    for (int n = 0; n < N; n += std::max(1, N / 97)) {
      const Complex16 w = ComputeChirpValue(n, N, quarter);
      const double angle = std::numbers::pi * std::fmod(double(n) * n, 2.0 * N) / N;
      EXPECT_NEAR(w.re, std::min(32767.0, 32768 * std::cos(angle)), 1.0) << N << " " << n;
      EXPECT_NEAR(w.im, std::max(-32767.0, -32768 * std::sin(angle)), 1.0) << N << " " << n;
    }
  }
}

TEST(SpectrumTables, QuarterWaveAndTwiddlesMatchTheSine) {
  const int T = 2048;
  const auto q = BuildQuarterWaveTable(T);
  ASSERT_EQ(q.size(), std::size_t(T / 4 + 1));
  double worst = 0;
  for (int k = 0; k <= T / 4; ++k)
    worst = std::max(
        worst, std::abs(double(q[k]) - std::sin(2 * std::numbers::pi * k / T) * 2147483648.0));
  EXPECT_LE(worst, 64.0);  // a small fraction of one 16-bit unit
  const auto t = BuildTwiddleTable(q);
  ASSERT_EQ(t.size(), std::size_t(T / 8 + 1));
  EXPECT_EQ(t[0], (Complex16{-32768, 0}));
  for (int k = 0; k <= T / 8; ++k) {
    EXPECT_NEAR(t[k].re, -32768 * std::cos(2 * std::numbers::pi * k / T), 0.51) << k;
    EXPECT_NEAR(t[k].im, -32768 * std::sin(2 * std::numbers::pi * k / T), 0.51) << k;
  }
}

TEST(SpectrumTables, WindowsFollowTheirFormulasWithinOneUnit) {
  for (int N : {2, 8, 256, 16384}) {
    WindowTables w;
    w.Build(N);
    for (int j = 0; j < N / 2; ++j) {
      const double c1 = std::cos((2.0 * j + 1) * std::numbers::pi / N);
      const double c2 = std::cos((2.0 * j + 1) * 2 * std::numbers::pi / N);
      const double expected[4] = {double(N - 2 * j - 1) / N, 0.5 + 0.5 * c1, 0.54 + 0.46 * c1,
                                  0.42 + 0.5 * c1 + 0.08 * c2};
      for (int type = 1; type <= 4; ++type)
        EXPECT_NEAR(w.Weight(type, j), std::min(32767.0, expected[type - 1] * 32768), 1.0)
            << "N " << N << " j " << j << " type " << type;
    }
  }
  // Weights that round to 1.0 next to the middle are held as the largest fraction, not as -1.
  WindowTables big;
  big.Build(16384);
  EXPECT_EQ(big.Weight(kHanning, 0), 32767);
  EXPECT_EQ(big.Weight(kHamming, 0), 32767);
  EXPECT_EQ(big.Weight(kBlackman, 0), 32767);
}

TEST(SpectrumInput, ScalingCentresAndNormalises) {
  struct Case {
    std::vector<std::int32_t> points;
    int mean, exponent;
    std::vector<std::int16_t> scaled;
  };
  const Case cases[] = {
      {{100, 100, 100}, 100, 0, {0, 0, 0}},                        // constant: nothing to shift
      {{10, 12, 14}, 12, -12, {-8192, 0, 8192}},                   // tiny: up until 16384 is near
      {{-32768, 32767, 32767}, 10922, 1, {-21845, 10922, 10922}},  // wider than 16 bits: halved
      {{-3, -4}, -4, -13, {8192, 0}},                              // mean rounded half away
  };
  for (const auto& c : cases) {
    std::vector<Complex16> work(c.points.size());
    const ScaledInput s = ScaleInput(c.points, work.data());
    EXPECT_EQ(s.mean, c.mean);
    EXPECT_EQ(s.exponent, c.exponent);
    for (std::size_t i = 0; i < work.size(); ++i) {
      EXPECT_EQ(work[i].re, c.scaled[i]) << i;
      EXPECT_EQ(work[i].im, 0);
    }
  }
}

TEST(SpectrumInput, PointsFromSamplesAndRings) {
  // Flag bits cleared, means rounded half away from zero, a short tail left out.
  const std::vector<std::int16_t> samples{7, 9, -7, -9, 4, 5, 1};
  EXPECT_EQ(PointsFromSamples(samples, 2, 10), (std::vector<std::int32_t>{6, -10, 4}));
  EXPECT_EQ(PointsFromSamples(samples, 1, 2), (std::vector<std::int32_t>{4, 8}));
  const std::vector<std::int16_t> mx{400, -100}, mn{-400, -200};
  EXPECT_EQ(PointsFromRings(mx, mn), (std::vector<std::int32_t>{0, -150}));
  EXPECT_TRUE(ReadsFromDisplayRings(1, 1, false));
  EXPECT_TRUE(ReadsFromDisplayRings(2, 2, false));
  EXPECT_FALSE(ReadsFromDisplayRings(2, 1, false));
  EXPECT_FALSE(ReadsFromDisplayRings(1, 1, true));
}

TEST(SpectrumInput, FoldingAveragesTheMirrorBins) {
  std::vector<Complex16> w{{5, 0}, {10, 4}, {3, 3}, {20, -6}, {1, 1}, {12, -32768}, {0, 0}};
  // N = 6: bins 1 and 2 fold with 5 and 4; bin 3 (N/2) and bin 0 stay.
  w.resize(6);
  w[5] = {-32768, -32768};
  w[1] = {32767, 32767};
  FoldHalfSpectrum(w.data(), 6);
  EXPECT_EQ(w[0], (Complex16{5, 0}));
  EXPECT_EQ(w[1], (Complex16{0, 32767}));  // (32767 + 32768) / 2 limited to 32767
  EXPECT_EQ(w[2], (Complex16{2, 1}));      // (3 + 1) / 2, (3 - 1) / 2
  EXPECT_EQ(w[3], (Complex16{20, -6}));
}

TEST(SpectrumTransform, SineAtAnExactBinLandsInThatBin) {
  const int N = 1024;
  std::vector<std::int32_t> points(N);
  for (int i = 0; i < N; ++i)
    points[i] = std::int32_t(std::lround(4000 * std::cos(2 * std::numbers::pi * 37 * i / N)));
  SpectrumWork storage;
  const SpectrumResult r = TransformPoints(storage, points, false, kHanning);
  ASSERT_EQ(r.halfSpectrum.size(), std::size_t(N / 2 + 1));
  // X(37) = A N / 2 for a cosine of amplitude A.
  EXPECT_NEAR(std::ldexp(r.halfSpectrum[37].re, r.exponent), 4000.0 * N / 2, 4000.0 * N / 2 * 1e-3);
  EXPECT_NEAR(std::ldexp(r.halfSpectrum[36].re, r.exponent), 0, 4000.0 * N / 2 * 1e-3);
  // A hanning window spreads it over the neighbours: half as high, a quarter on each side.
  const SpectrumResult h = TransformPoints(storage, points, true, kHanning);
  EXPECT_NEAR(std::abs(std::ldexp(h.halfSpectrum[37].re, h.exponent)), 4000.0 * N / 4,
              4000.0 * N * 2e-3);
  EXPECT_NEAR(std::abs(std::ldexp(h.halfSpectrum[38].re, h.exponent)), 4000.0 * N / 8,
              4000.0 * N * 2e-3);
}

TEST(SpectrumTransform, TellsThePhasesItRunsAndSkipsTablesItKeeps) {
  // One storage through the sequence: tables are built once per size and then kept.
  struct Case {
    int N;
    bool windowed;
    const char* letters;
  };
  const Case cases[] = {
      {1024, true, "SWMFA"},   // first use: quarter-wave and window tables
      {1024, true, "MFA"},     // both kept
      {1024, false, "FA"},     // a DFT multiplies by no window
      {1000, false, "CFA"},    // the chirp road builds its tables through the kept storage
      {1000, false, "FA"},
      {16384, false, "SFA"},   // a larger table
      {2, true, "WMFA"},
  };
  SpectrumWork storage;
  for (const Case& c : cases) {
    std::vector<std::int32_t> points(std::size_t(c.N));
    for (int i = 0; i < c.N; ++i) points[std::size_t(i)] = (i * 37) % 2000 - 1000;
    std::string told;
    TransformPoints(storage, points, c.windowed, kHanning, [&](char letter) { told += letter; });
    EXPECT_EQ(told, c.letters) << c.N << (c.windowed ? " windowed" : "");
  }
}

TEST(TransformSpan, SpanRules) {
  // 1500 columns between the limit lines at compression 1: the chirp road with M = 4096.
  TransformSpanInput dft{false, 2000, 1, 1, 100000, 0, -750, 749, false, 0};
  TransformSpan s = ComputeTransformSpan(dft);
  EXPECT_EQ(s.points, 1500);
  EXPECT_EQ(s.workSize, 4096);
  EXPECT_EQ(s.startPosition, 100000 - 750);
  EXPECT_EQ(s.endPosition, 100000 + 750);
  EXPECT_EQ(s.averaging, 1);

  // A time marker 20000 columns before the cursor: 20001 columns, l = 3, N = 6667.
  TransformSpanInput marker{false, 2000, 2, 4, 1000000, 0, -10, 10, true, 1000000 - 20000 * 8};
  s = ComputeTransformSpan(marker);
  EXPECT_EQ(s.points, 6667);
  EXPECT_EQ(s.averaging, 12);
  EXPECT_EQ(s.endPosition, 1000000 + 8);
  EXPECT_EQ(s.startPosition, s.endPosition - 8 * 3 * 6667);
  EXPECT_TRUE(s.fromMarker);

  // The marker after the cursor by exactly 16384 x 2 columns minus one: N is a multiple of
  // 16384, so l = 2 and N = 16384.
  marker.markerPosition = marker.cursorPosition + (2 * 16384 - 1) * 8;
  s = ComputeTransformSpan(marker);
  EXPECT_EQ(s.points, 16384);
  EXPECT_EQ(s.averaging, 8);
  EXPECT_EQ(s.workSize, 16384);

  // Windowed FFT at compression 4 on 1000 columns: 512 screen points, 4 points per column
  // would need 2048 <= 16384 and divide 4: p = 4, averaging 1, N = 2048.
  TransformSpanInput windowed{true, 1000, 1, 4, 50000, 10, 0, 0, false, 0};
  s = ComputeTransformSpan(windowed);
  EXPECT_EQ(s.pointsPerColumn, 4);
  EXPECT_EQ(s.points, 2048);
  EXPECT_EQ(s.averaging, 1);
  EXPECT_EQ(s.startPosition, 50000 - (10 + 256) * 4);
  EXPECT_EQ(s.endPosition, 50000 + (256 - 10) * 4);
  EXPECT_TRUE(IsPowerOfTwoCount(s.points));

  EXPECT_EQ(ScreenPoints(1), 1);
  EXPECT_EQ(ScreenPoints(1000), 512);
  EXPECT_EQ(ScreenPoints(1024), 1024);
}

// Between the cursor and the time marker the transform takes whole display columns, from the
// cursor's column to the column holding the marker's scan, both included, on either side of the
// cursor. The marker may lie anywhere inside its column (it was set at another compression).
TEST(TransformSpan, TheMarkerSpanCoversTheCursorsAndTheMarkersColumns) {
  for (const int channels : {1, 3}) {
    for (const int K : {1, 2, 3, 4, 5, 7}) {
      for (const std::int64_t origin : {0, 2}) {  // the first scan of a display column
        for (const int apart : {0, 1, 7}) {        // columns between the marker's and the cursor's
          for (const bool before : {true, false}) {
            if (before && apart == 0) continue;  // a marker in the cursor's column is not before it
            for (int inside = 0; inside < K; ++inside) {
              const std::int64_t cursorColumn = origin + 8 * K;  // scans
              const std::int64_t markerColumn = cursorColumn + (before ? -apart : apart) * K;
              const std::int64_t markerScan = markerColumn + inside;
              TransformSpanInput in;
              in.waveformColumns = 500;
              in.channels = channels;
              in.compression = K;
              in.cursorPosition = cursorColumn * channels;
              in.markerOn = true;
              in.markerPosition = markerScan * channels;
              const TransformSpan s = ComputeTransformSpan(in);
              SCOPED_TRACE(testing::Message() << channels << " channels, K " << K << ", origin "
                                              << origin << ", marker " << (before ? "-" : "+")
                                              << apart << " columns, scan " << inside << " inside");
              const std::int64_t first = std::min(cursorColumn, markerColumn);
              const std::int64_t end = std::max(cursorColumn, markerColumn) + K;
              EXPECT_EQ(s.startPosition, first * channels);
              EXPECT_EQ(s.endPosition, end * channels);
              EXPECT_LE(s.startPosition, in.markerPosition);
              // Every scan of the span is one point's share, no more and no less.
              EXPECT_EQ(std::int64_t(s.points) * s.averaging, end - first);
              EXPECT_EQ(s.averaging, K);
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kx::pb
