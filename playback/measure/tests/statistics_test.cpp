// Statistics over fixtures: the range between cursor and marker, and every result checked
// against values worked out by hand or by a plain two-pass computation in the test.
#include "playback/measure/statistics.h"
#include "playback/measure/statistics_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "playback/file/data_file_open.h"
#include "playback/file/tests/support/fixture_writer.h"
#include "playback/file/tests/support/playback_test_env.h"

namespace kx::pb::test {
namespace {

class StatisticsTest : public PlaybackFileTest {
 protected:
  // Channel 1 holds `counts`; channel 0 holds their negatives (so a wrong channel shows).
  void Open(const std::vector<int>& counts, double interval = 0.1) {
    Fixture f;
    f.channels = 2;
    f.sampleInterval = interval;
    for (int c : counts) {
      f.samples.push_back(static_cast<std::int16_t>(-c * 4));
      f.samples.push_back(static_cast<std::int16_t>(c * 4 + 1));  // flag bits are not part of the count
    }
    WriteFixture("stats.KVR", f);
    block.invalidate();
    ASSERT_EQ(OpenFileLayer(file, "stats.KVR"), 0);
  }
  StatisticsResult Run(double a, double b) {
    const StatisticsRange all{0, file.totalScans()};
    return ComputeStatistics(AccumulateChannel(file, block, 1, all), a, b, file.sampleInterval(), 0, false);
  }
  OpenFileState file;
  SampleBlockBuffer block;
};

TEST_F(StatisticsTest, RangeCoversWholeColumnsFromCursorToMarkerClippedToTheData) {
  Open(std::vector<int>(10, 0));  // 10 scans of 2 channels
  struct Case {
    std::int64_t cursor, marker;
    std::int32_t compression;
    std::int64_t first;
    std::uint64_t points;
  } cases[] = {
      {4, 10, 1, 2, 4},    // scans 2..5
      {10, 4, 1, 2, 4},    // the cursor after the marker: the same range
      {5, 11, 1, 2, 4},    // both on channel 1
      {4, 10, 2, 2, 4},    // columns of two scans: 2-3 and 4-5
      {4, 100, 1, 2, 8},   // the marker beyond the data: up to the last scan
      {5, 100, 1, 2, 8},   // the same from channel 1's sample
      {6, 6, 1, 3, 1},     // cursor on the marker: one point
      {0, 19, 1, 0, 10},   // the whole file
      {40, 30, 1, 0, 0},   // cursor and marker beyond the data: nothing
  };
  for (const Case& c : cases) {
    const StatisticsRange r = RangeBetween(file, c.cursor, c.marker, c.compression, 1);
    EXPECT_EQ(r.points, c.points) << c.cursor << " " << c.marker;
    if (c.points) {
      EXPECT_EQ(r.firstScan, c.first) << c.cursor << " " << c.marker;
    }
  }
}

// The figures shown cover every scan from the cursor's column to the time marker's column, both
// included, whichever comes first; a marker set at a lower compression may lie inside a column.
TEST_F(StatisticsTest, TheRangeReachesTheMarkersScanOnEitherSideOfTheCursor) {
  const int scans = 40;
  std::vector<int> ramp(scans);
  for (int k = 0; k < scans; ++k) ramp[std::size_t(k)] = k;  // channel 1's count is its scan
  Open(ramp, 0.25);
  const double a = file.record(1).calSlope, b = file.record(1).calIntercept;
  for (int K : {1, 2, 4, 5}) {
    for (int cursorColumn = 0; cursorColumn * K < scans; ++cursorColumn) {
      for (int markerScan = 0; markerScan < scans; ++markerScan) {
        StatisticsView view;
        view.cursorSample = std::int64_t{cursorColumn} * K * file.N;  // the cursor sits on a column start
        view.markerSample = std::int64_t{markerScan} * file.N;
        view.compression = K;
        const int first = std::min(cursorColumn, markerScan / K) * K;
        const int last = std::min(std::max(cursorColumn, markerScan / K) * K + K - 1, scans - 1);
        const StatisticsResult r = ChannelStatistics(file, block, 1, view);
        SCOPED_TRACE(testing::Message() << "K " << K << " cursor column " << cursorColumn << " marker scan " << markerScan);
        ASSERT_EQ(r.points, std::uint64_t(last - first + 1));
        EXPECT_DOUBLE_EQ(r.minimum, a * first + b);
        EXPECT_DOUBLE_EQ(r.maximum, a * last + b);
        EXPECT_DOUBLE_EQ(r.startTime, first * 0.25);
        EXPECT_DOUBLE_EQ(r.endTime, last * 0.25);
      }
    }
  }
}

// A finished file whose data end inside its last scan: a range that runs to the end takes each
// channel's samples as far as the file holds them, so the channels the partial scan reaches count
// it and the others end with the last whole scan. Checked against a plain computation over the
// channel's samples in the file from the first scan of the range.
TEST_F(StatisticsTest, APartialLastScanCountsForTheChannelsItHolds) {
  constexpr unsigned kChannels = 3;
  constexpr std::int64_t kWholeScans = 10;
  const auto count = [](std::int64_t scan, unsigned channel) { return int(scan * 10 + channel) - 50; };
  struct Case {
    unsigned extraWords;  // the samples of the partial scan
    std::int64_t cursorScan, markerScan;
    std::int32_t compression;
  } const cases[] = {
      {1, 2, 100, 1},  // the marker beyond the data
      {2, 100, 2, 1},  // the cursor after the marker
      {2, 0, 9, 4},    // the marker's column (scans 8 to 11) runs past the end
      {1, 9, 9, 3},    // one column (scans 9 to 11)
      {2, 10, 10, 1},  // the partial scan alone
  };
  for (const Case& c : cases) {
    Fixture f;
    f.channels = kChannels;
    f.sampleInterval = 0.5;
    for (std::int64_t s = 0; s <= kWholeScans; ++s)
      for (unsigned ch = 0; ch < kChannels && (s < kWholeScans || ch < c.extraWords); ++ch)
        f.samples.push_back(static_cast<std::int16_t>(count(s, ch) * 4));
    WriteFixture("partial.KVR", f);
    file = OpenFileState{};
    block.invalidate();
    ASSERT_EQ(OpenFileLayer(file, "partial.KVR"), 0);
    ASSERT_EQ(file.totalScans(), std::uint64_t(kWholeScans));
    StatisticsView view;
    view.cursorSample = c.cursorScan * kChannels;
    view.markerSample = c.markerScan * kChannels;
    view.compression = c.compression;
    const std::int64_t first = std::min(c.cursorScan, c.markerScan) / c.compression * c.compression;
    for (unsigned ch = 0; ch < kChannels; ++ch) {
      SCOPED_TRACE(testing::Message() << c.extraWords << " words of the partial scan, cursor " << c.cursorScan
                                      << ", marker " << c.markerScan << ", compression " << c.compression
                                      << ", channel " << ch);
      const double a = file.record(ch).calSlope, b = file.record(ch).calIntercept;
      // The channel's samples the file holds from the first scan on.
      std::vector<double> values;
      for (std::int64_t s = first; s * kChannels + ch < std::int64_t(f.samples.size()); ++s)
        values.push_back(a * count(s, ch) + b);
      const StatisticsResult r = ChannelStatistics(file, block, ch, view);
      ASSERT_EQ(r.points, values.size());
      if (values.empty()) continue;  // the partial scan alone, without this channel's sample
      double sum = 0;
      for (double v : values) sum += v;
      EXPECT_NEAR(r.mean, sum / double(values.size()), 1e-9);
      EXPECT_DOUBLE_EQ(r.minimum, std::min(values.front(), values.back()));
      EXPECT_DOUBLE_EQ(r.maximum, std::max(values.front(), values.back()));
      EXPECT_DOUBLE_EQ(r.endTime, double(first + std::int64_t(values.size()) - 1) * 0.5);
    }
    CloseFileLayer(file);
  }
}

TEST_F(StatisticsTest, ResultsOfSmallRangesMatchHandComputedValues) {
  struct Case {
    std::vector<int> counts;
    double interval, a, b;
    double mean, minimum, maximum, median, sum, sumOfSquares, area;
    std::optional<double> variance, slope, skewness;
  } cases[] = {
      // Engineering values 3 5 7 9 at 0.1 s: median between two bins, 20 units per second.
      {{1, 2, 3, 4}, 0.1, 2, 1, 6, 3, 9, 6, 24, 164, 2.4, 20.0 / 3, 20, 0.0},
      // A negative slope swaps minimum and maximum; values -5 3 0 at 1 s.
      {{5, -3, 0}, 1, -1, 0, -2.0 / 3, -5, 3, 0, -2, 34, -2, 49.0 / 3, 2.5, 3 * (-2.0 / 3) / std::sqrt(49.0 / 3)},
      // Even count with both middle values in one bin.
      {{2, 2, 2, 9}, 1, 1, 0, 3.75, 2, 9, 2, 15, 93, 15, 12.25, 2.1, 3 * 1.75 / 3.5},
      // Two points in different bins: the median is their average.
      {{3, 5}, 1, 1, 0, 4, 3, 5, 4, 8, 34, 8, 2.0, 2, 0.0},
      // One point: no variance, slope or skewness.
      {{7}, 1, 1, 0, 7, 7, 7, 7, 7, 49, 7, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    file = OpenFileState{};
    Open(c.counts, c.interval);
    const StatisticsResult r = Run(c.a, c.b);
    SCOPED_TRACE(c.counts.size());
    EXPECT_EQ(r.points, c.counts.size());
    EXPECT_NEAR(r.mean, c.mean, 1e-12);
    EXPECT_DOUBLE_EQ(r.minimum, c.minimum);
    EXPECT_DOUBLE_EQ(r.maximum, c.maximum);
    ASSERT_TRUE(r.median);
    EXPECT_DOUBLE_EQ(*r.median, c.median);
    EXPECT_NEAR(r.sum, c.sum, 1e-12);
    EXPECT_NEAR(r.sumOfSquares, c.sumOfSquares, 1e-12);
    EXPECT_NEAR(r.rms, std::sqrt(c.sumOfSquares / c.counts.size()), 1e-12);
    EXPECT_NEAR(r.area, c.area, 1e-12);
    ASSERT_EQ(r.variance.has_value(), c.variance.has_value());
    if (c.variance) {
      EXPECT_NEAR(*r.variance, *c.variance, 1e-12);
      EXPECT_NEAR(*r.deviation, std::sqrt(*c.variance), 1e-12);
      EXPECT_NEAR(*r.slope, *c.slope, 1e-9);
      EXPECT_NEAR(*r.skewness, *c.skewness, 1e-12);
    } else {
      EXPECT_FALSE(r.deviation || r.slope || r.skewness);
    }
  }
}

TEST_F(StatisticsTest, LongRandomRangesAgreeWithATwoPassComputation) {
  for (int n : {1000, 70000}) {
    std::mt19937 random(static_cast<unsigned>(n));
    std::uniform_int_distribution<int> count(-8192, 8191);
    std::vector<int> counts(static_cast<std::size_t>(n));
    for (int& c : counts) c = count(random);
    file = OpenFileState{};
    Open(counts, 0.001);
    const double a = 0.25, b = -3;
    const StatisticsResult r = Run(a, b);
    double mean = 0;
    for (int c : counts) mean += a * c + b;
    mean /= n;
    double sumOfValues = 0, sumOfSquaredValues = 0, low = 1e300, high = -1e300;
    for (int c : counts) {
      const double y = a * c + b;
      sumOfValues += y;
      sumOfSquaredValues += y * y;
      low = std::min(low, y);
      high = std::max(high, y);
    }
    EXPECT_NEAR(r.sum, sumOfValues, 1e-9 * std::abs(sumOfValues) + 1e-6);
    EXPECT_NEAR(r.sumOfSquares, sumOfSquaredValues, 1e-9 * sumOfSquaredValues);
    EXPECT_NEAR(r.rms, std::sqrt(sumOfSquaredValues / n), 1e-9 * r.rms);
    EXPECT_NEAR(r.area, sumOfValues * 0.001, 1e-9 * std::abs(sumOfValues) + 1e-6);
    EXPECT_DOUBLE_EQ(r.minimum, low);
    EXPECT_DOUBLE_EQ(r.maximum, high);
    double squares = 0, tMean = (n - 1) / 2.0 * 0.001, sxy = 0, sxx = 0;
    for (int k = 0; k < n; ++k) {
      const double y = a * counts[std::size_t(k)] + b, t = k * 0.001;
      squares += (y - mean) * (y - mean);
      sxy += (t - tMean) * (y - mean);
      sxx += (t - tMean) * (t - tMean);
    }
    EXPECT_NEAR(r.mean, mean, 1e-9);
    EXPECT_NEAR(*r.variance, squares / (n - 1), 1e-6 * squares / (n - 1));
    EXPECT_NEAR(*r.slope, sxy / sxx, 1e-6 * std::abs(sxy / sxx) + 1e-9);
    std::vector<int> sorted = counts;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_DOUBLE_EQ(*r.median, a * (sorted[std::size_t(n / 2 - 1)] + sorted[std::size_t(n / 2)]) / 2.0 + b);
  }
}

TEST_F(StatisticsTest, ANearlyConstantLongRangeKeepsItsTinyVariance) {
  // 69999 counts of 8191 and one of 8190: the squared deviations sum to (n - 1) / n, so the
  // variance is 1 / n; the mean is 8191 - 1 / n.
  const int n = 70000;
  std::vector<int> counts(n, 8191);
  counts[n / 2] = 8190;
  Open(counts, 1);
  const StatisticsResult r = Run(1, 0);
  EXPECT_NEAR(*r.variance, 1.0 / n, 1e-12 / n);
  EXPECT_NEAR(r.mean, 8191 - 1.0 / n, 1e-9);
  EXPECT_DOUBLE_EQ(*r.median, 8191);
  EXPECT_DOUBLE_EQ(r.minimum, 8190);
}

}  // namespace
}  // namespace kx::pb::test
