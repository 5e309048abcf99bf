// The spectrum pane's computations: smoothing, level table, groups and scrolling, readouts,
// Scale DB, dB labels and the Average Power figures.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "playback/spectrum/spectrum_power.h"
#include "playback/spectrum/spectrum_readouts.h"
#include "playback/spectrum/spectrum_view.h"

namespace kx::pb {
namespace {

std::vector<Complex16> HalfSpectrumWithPowers(const std::vector<int>& amplitudes) {
  std::vector<Complex16> h;
  for (int a : amplitudes) h.push_back({std::int16_t(a), 0});
  return h;
}

TEST(SpectrumSmoothing, EveryWidthIsTheEdgeRenormalisedTrapezoid) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> d(-30000, 30000);
  const int N = 200;
  std::vector<Complex16> half(N / 2 + 1);
  for (auto& c : half) c = {std::int16_t(d(rng)), std::int16_t(d(rng))};
  const std::vector<std::uint32_t> raw = BinPowers(half, N, true);
  for (int index = 1; index <= 15; ++index) {
    const int w = kSmoothingWidths[index];
    const auto smoothed = SmoothSpectrum(half, N, index, true);
    ASSERT_EQ(smoothed.size(), raw.size());
    for (int k = 0; k < int(raw.size()); ++k) {
      double sum = 0, weights = 0;
      const double lo = (w % 2) ? -(w - 1) / 2.0 : -w / 2.0;
      for (int dk = int(lo); dk <= -int(lo); ++dk) {
        const int bin = k + dk;
        if (bin < 0 || bin >= int(raw.size())) continue;
        const double weight = (w % 2 == 0 && std::abs(dk) < w / 2) ? 2 : 1;
        sum += weight * raw[bin];
        weights += weight;
      }
      EXPECT_NEAR(double(smoothed[k]), sum / weights, 0.5) << "width " << w << " bin " << k;
    }
  }
}

TEST(SpectrumSmoothing, HandCasesAndQuarteredEndBins) {
  // Powers P = 400, 100, 900, 1600, 2500, 3600 (amplitudes 20 ... 60; P(0) is quartered).
  const auto half = HalfSpectrumWithPowers({40, 10, 30, 40, 50, 60});
  const auto raw = BinPowers(half, 10, false);
  EXPECT_EQ(raw, (std::vector<std::uint32_t>{400, 100, 900, 1600, 2500, 3600}));
  const auto two = SmoothSpectrum(half, 10, 2, false);
  EXPECT_EQ(two[4], (1600 + 2 * 2500 + 3600 + 2) / 4);
  EXPECT_EQ(two[0], (2 * 400 + 100 + 1) / 3);
  EXPECT_EQ(SmoothSpectrum(half, 10, 1, false), raw);
  // The option that counts the last bin once quarters P(N/2) for an even N only.
  EXPECT_EQ(BinPowers(half, 10, true)[5], 900u);
  EXPECT_EQ(BinPowers(half, 11, true)[5], 3600u);
}

TEST(SpectrumLevels, LevelTableAndRows) {
  const auto levels = BuildLevelTable(100, kDefaultTopLevel);
  ASSERT_EQ(levels.size(), 100u);
  EXPECT_EQ(levels[0], 0u);
  EXPECT_EQ(levels[99], 2147483647u);
  for (int i = 1; i < 99; ++i) EXPECT_LE(levels[i - 1], levels[i]);
  EXPECT_NEAR(double(levels[50]), 0.25 * std::pow(2147483647.0 / 0.25, 50.0 / 99), 1.0);
  EXPECT_EQ(TraceRow(0, levels, kDefaultTopLevel), 99);             // bottom row
  EXPECT_EQ(TraceRow(-1, levels, kDefaultTopLevel), kGapRow);       // no bin
  EXPECT_EQ(TraceRow(3000000000LL, levels, kDefaultTopLevel), -1);  // above the pane
  EXPECT_EQ(TraceRow(2147483647LL, levels, kDefaultTopLevel), 0);   // top row
  EXPECT_EQ(TraceRow(std::int64_t(levels[50]) + 1, levels, kDefaultTopLevel), 99 - 51);
  EXPECT_EQ(GroupPower(std::vector<std::uint32_t>{1, 2, 4}, 1, 2), 3);   // 6 / 2
  EXPECT_EQ(GroupPower(std::vector<std::uint32_t>{1, 2, 4}, -2, 3), 1);  // only bin 0
  EXPECT_EQ(GroupPower(std::vector<std::uint32_t>{1, 2, 4}, 3, 2), -1);
}

TEST(SpectrumView, GroupLayouts) {
  struct Case {
    int N, width, zoom, compression;
    int pixelsPerGroup, groupCount, firstPixel, scrollMax;
  };
  const Case cases[] = {
      {64, 256, 4, 1, 32, 8, 0, 25},  // zoom 4 at compression 1: 32 / bin of 8 groups wide
      {64, 128, 4, 1, 16, 8, 0, 25},
      {1024, 256, 1, 1, 1, 256, 0, 257},  // more bins than pixels: one pixel per group
      {1024, 256, 1, 3, 1, 171, 0, 2},    // compression 3: 512 / 3 + 1 = 171 groups
      {16, 100, 1, 1, 12, 9, -4, 0},      // 9 groups of 12 pixels overflow by 8
  };
  for (const Case& c : cases) {
    SpectrumView v;
    v.zoomFactor = c.zoom;
    LayoutGroups(v, c.N, c.width, c.compression, 0);
    EXPECT_EQ(v.pixelsPerGroup, c.pixelsPerGroup) << c.N << " " << c.width;
    EXPECT_EQ(v.groupCount, c.groupCount) << c.N << " " << c.width;
    EXPECT_EQ(v.firstPixel, c.firstPixel) << c.N << " " << c.width;
    EXPECT_EQ(v.scrollMax, c.scrollMax) << c.N << " " << c.width;
  }
}

TEST(SpectrumView, ZoomFourGivesEachBinFourPixels) {
  SpectrumView v;
  v.zoomFactor = 4;
  LayoutGroups(v, 512, 300, 1, 0);  // 256 bins, 300 pixels: (300 / 256) x 4 = 4 pixels per bin
  EXPECT_EQ(v.pixelsPerGroup, 4);
  for (int bin = 0; bin < 10; ++bin) {
    for (int px = 0; px < 4; ++px)
      EXPECT_EQ(BinAtColumn(v, v.firstPixel + (bin - v.scrollBin) * 4 + px), bin);
  }
}

TEST(SpectrumView, CentresTheCursorBinAndScrollsWithinBounds) {
  SpectrumView v;
  LayoutGroups(v, 4096, 200, 4, 1000);  // 2048 bins, compression 4, 200 groups
  EXPECT_EQ(v.groupCount, 200);
  // Bin 1000 lies in the middle group.
  EXPECT_EQ(GroupAtColumn(v, ColumnOfBin(v, 1000)), 100);
  EXPECT_EQ(BinAtColumn(v, ColumnOfBin(v, 1000)) / 4, 1000 / 4);
  // Scrolling stops at the ends: 1 - compression .. B - compression x (groups - 1).
  v.cursorX = 50;
  EXPECT_TRUE(MoveFrequencyCursor(v, 4096, 200, -100000, false));
  EXPECT_EQ(v.scrollBin, -3);
  EXPECT_EQ(v.cursorX, 50);  // without Scroll Lock the cursor keeps its pixel
  EXPECT_FALSE(MoveFrequencyCursor(v, 4096, 200, -1, false));
  EXPECT_TRUE(MoveFrequencyCursor(v, 4096, 200, 100000, false));
  EXPECT_EQ(v.scrollBin, 2048 - 4 * 199);
  // With Scroll Lock the cursor keeps its bin.
  const int bin = BinAtColumn(v, v.cursorX);
  const SpectrumScale scale{4096, 1, 0.001};
  OnSpectrumScroll(v, scale, 200, kLineLeft, 0, true);
  EXPECT_EQ(BinAtColumn(v, v.cursorX), bin);
  // Thumb tracking only reports the frequency at the thumb.
  const int before = v.scrollBin;
  EXPECT_NEAR(OnSpectrumScroll(v, scale, 200, kThumbTrack, 409, false), 409 / 4.096, 1e-9);
  EXPECT_EQ(v.scrollBin, before);
  OnSpectrumScroll(v, scale, 200, kThumbPosition, 10, false);
  EXPECT_EQ(v.scrollBin, 10);
}

TEST(SpectrumView, LineScrollMovesPixelsAndStopsAtTheEnds) {
  // 64 bins at zoom 4 on 100 pixels: groups of 4 pixels, 25 groups.
  SpectrumView v;
  v.zoomFactor = 4;
  LayoutGroups(v, 128, 100, 1, 0);
  ASSERT_EQ(v.pixelsPerGroup, 4);
  const SpectrumScale scale{128, 1, 0.01};
  v.cursorX = 10;
  const int bin = BinAtColumn(v, v.cursorX);
  OnSpectrumScroll(v, scale, 100, kLineRight, 0, true);  // one group of 4 pixels
  EXPECT_EQ(v.scrollBin, 1);
  EXPECT_EQ(v.firstPixel, 0);
  EXPECT_EQ(BinAtColumn(v, v.cursorX), bin);  // Scroll Lock: the cursor stays on its bin
  // Wide groups move by 20 pixels at most: the group boundary follows pixel by pixel.
  SpectrumView wide;
  wide.zoomFactor = 4;
  LayoutGroups(wide, 16, 256, 1, 0);  // 8 bins, (256 / 8) x 4 = 128 pixels per group
  ASSERT_EQ(wide.pixelsPerGroup, 128);
  const SpectrumScale wideScale{16, 1, 0.01};
  OnSpectrumScroll(wide, wideScale, 256, kLineRight, 0, false);
  EXPECT_EQ(wide.firstPixel, -20);
  EXPECT_EQ(wide.scrollBin, 0);
  for (int i = 0; i < 6; ++i) OnSpectrumScroll(wide, wideScale, 256, kLineRight, 0, false);
  EXPECT_EQ(wide.scrollBin, 1);
  EXPECT_EQ(wide.firstPixel, -12);  // 140 pixels: one group and 12
  // Scrolling far right stops at the end, far left at the start.
  for (int i = 0; i < 1000; ++i) OnSpectrumScroll(v, scale, 100, kLineRight, 0, false);
  EXPECT_EQ(v.scrollBin, v.scrollMax);
  EXPECT_EQ(ScrollSpectrumPixels(v, 128, 100, 5, false), 0);
  for (int i = 0; i < 1000; ++i) OnSpectrumScroll(v, scale, 100, kLineLeft, 0, false);
  EXPECT_EQ(v.scrollBin, 0);
  EXPECT_EQ(v.firstPixel, 0);
  EXPECT_EQ(ScrollSpectrumPixels(v, 128, 100, -5, false), 0);
}

TEST(SpectrumView, CompressedLineScrollNeverBringsInAnEmptyGroup) {
  // 2048 bins on 200 pixels, one pixel per group: a line step brings in a whole group. Starting
  // from bin 0 at the left, whatever the compression, the first and last groups on the pane must
  // still hold a bin at either end of the spectrum (else the trace has a gap at the pane's edge
  // and the readout there names a frequency the spectrum does not hold).
  const SpectrumScale scale{4096, 1, 0.001};
  for (int c : {2, 3, 4, 5, 7}) {
    SCOPED_TRACE(c);
    SpectrumView v;
    LayoutGroups(v, 4096, 200, c, 0);
    OnSpectrumScroll(v, scale, 200, kThumbPosition, 0, false);
    ASSERT_EQ(v.scrollBin, 0);
    for (int i = 0; i < 50; ++i) OnSpectrumScroll(v, scale, 200, kLineLeft, 0, false);
    EXPECT_GE(v.scrollBin + c - 1, 0);   // group 0 still holds bin 0
    EXPECT_GE(v.scrollBin, 1 - c);       // within the scroll range
    for (int i = 0; i < 2000; ++i) OnSpectrumScroll(v, scale, 200, kLineRight, 0, false);
    EXPECT_LE(v.scrollBin + c * (v.groupCount - 1), 2048);  // the last group still holds a bin
    EXPECT_GT(v.scrollBin + c * v.groupCount, 2048);        // and the end was reached
  }
}

TEST(SpectrumView, FrequencyAndDecimals) {
  SpectrumView v;
  LayoutGroups(v, 1000, 500, 1, 0);
  const SpectrumScale scale{1000, 2, 0.001};  // bins of 0.5 Hz
  EXPECT_DOUBLE_EQ(FrequencyAtColumn(v, scale, 0), 0.0);
  EXPECT_DOUBLE_EQ(FrequencyAtColumn(v, scale, 10), 5.0);
  ComputeReadoutDecimals(v, scale);
  EXPECT_EQ(v.frequencyDecimals, 1);  // 32 / 2 s = 16 Hz: two digits
  EXPECT_EQ(v.periodDecimals, 6);     // 2 x 2 ms / 499 bins = 8.02e-6 s
}

TEST(SpectrumReadouts, FrequencyOrPeriodAtTheCursor) {
  SpectrumView v;
  LayoutGroups(v, 1000, 500, 1, 0);
  const SpectrumScale scale{1000, 1, 0.001};  // bins of 1 Hz
  v.cursorX = ColumnOfBin(v, 4);
  EXPECT_FALSE(ShowFrequencyReadout(v, scale, false).period);
  EXPECT_DOUBLE_EQ(ShowFrequencyReadout(v, scale, false).value, 4.0);
  EXPECT_TRUE(ShowFrequencyReadout(v, scale, true).period);
  EXPECT_DOUBLE_EQ(ShowFrequencyReadout(v, scale, true).value, 0.25);
  // Bin 0 with Shift held still shows the frequency 0.
  v.cursorX = ColumnOfBin(v, 0);
  EXPECT_FALSE(ShowFrequencyReadout(v, scale, true).period);
  EXPECT_DOUBLE_EQ(ShowFrequencyReadout(v, scale, true).value, 0.0);
}

TEST(SpectrumReadouts, ValuesScaleDbAndLabels) {
  SpectrumView v;
  LayoutGroups(v, 64, 32, 1, 0);
  std::vector<std::uint32_t> power(33, 0);
  power[5] = 1u << 20;
  v.cursorX = ColumnOfBin(v, 5);
  // Magnitude: |slope| x sqrt(4^(e+1) v / N^2) x 0.25.
  const double value = SpectrumValueAtCursor(v, power, 100, 10);
  EXPECT_DOUBLE_EQ(value, double(1u << 20));
  SpectrumValueText t = ShowSpectrumValue(v, value, 3, 64, -2.0);
  EXPECT_EQ(t.kind, 4);
  EXPECT_NEAR(t.value, 2.0 * std::sqrt(std::ldexp(double(1u << 20), 8) / 4096) * 0.25, 1e-9);
  // An empty bin: 0.25 reads as magnitude 0, and b = 0 in dB reads minus infinity.
  v.cursorX = ColumnOfBin(v, 6);
  EXPECT_EQ(ShowSpectrumValue(v, SpectrumValueAtCursor(v, power, 100, 99), 3, 64, 1).value, 0);
  v.dbReadout = true;
  EXPECT_TRUE(ShowSpectrumValue(v, 0, 3, 64, 1).minusInfinity);
  t = ShowSpectrumValue(v, value, 3, 64, 1);
  EXPECT_EQ(t.kind, 5);
  EXPECT_NEAR(t.value, 10 * std::log10(std::ldexp(double(1u << 20), 8) / 4096), 1e-9);

  // A level line 10 rows above the trace reads the power 10 rows higher on the log scale.
  v.cursorX = ColumnOfBin(v, 5);
  v.levelRow = 0;
  EXPECT_NEAR(SpectrumValueAtCursor(v, power, 100, 10),
              value * std::pow(kDefaultTopLevel / 0.25, 10.0 / 99), 1e-3);

  // Scale DB makes the level line's value the top and 0 dB; on the bottom row it resets.
  ScaleDb(v, 4096.0, 3, 64, 100);
  EXPECT_DOUBLE_EQ(v.topLevel, 4096.0);
  EXPECT_DOUBLE_EQ(v.referenceLevel, SquaredAmplitude(4096.0, 3, 64));
  EXPECT_NEAR(ShowSpectrumValue(v, 4096.0, 3, 64, 1).value, 0.0, 1e-12);
  v.levelRow = 99;
  ScaleDb(v, 4096.0, 3, 64, 100);
  EXPECT_DOUBLE_EQ(v.topLevel, kDefaultTopLevel);
  EXPECT_DOUBLE_EQ(v.referenceLevel, 1.0);

  // dB labels every 20 rows from the bottom; the top row reads dBtop.
  const auto labels = DbScaleLabels(v, 41, -1, 1);
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0].row, 40);
  EXPECT_EQ(labels[0].text, " -6.02");  // 10 log10 0.25 at the bottom row
  EXPECT_EQ(labels[2].row, 0);
  EXPECT_EQ(labels[2].text, " 93.32");  // 10 log10 2147483647
}

TEST(SpectrumReadouts, MeanPowerFrequencyAndHarmonicDistortion) {
  // Power 100 at bin 2 and 25 at bin 4 (plus DC, which is left out).
  const auto half = HalfSpectrumWithPowers({99, 0, 10, 0, 5});
  const SpectrumScale scale{8, 1, 0.125};  // bins of 1 Hz
  // P(N/2) = P(4) is quartered: (2 x 100 + 4 x 6.25) / 106.25.
  EXPECT_NEAR(*MeanPowerFrequency(half, 8, scale), (200 + 25) / 106.25, 1e-12);
  SpectrumView v;
  LayoutGroups(v, 8, 4, 1, 0);
  EXPECT_NEAR(*HarmonicDistortion(half, 8, v, ColumnOfBin(v, 2), false), 6.25, 1e-12);
  EXPECT_NEAR(*HarmonicDistortion(half, 8, v, ColumnOfBin(v, 2), true), 10 * std::log10(0.0625),
              1e-12);
  EXPECT_FALSE(HarmonicDistortion(half, 8, v, ColumnOfBin(v, 1), false).has_value());
  EXPECT_FALSE(MeanPowerFrequency(HalfSpectrumWithPowers({5, 0, 0}), 4, scale).has_value());
}

}  // namespace
}  // namespace kx::pb
