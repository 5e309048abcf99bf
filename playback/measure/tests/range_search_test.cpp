// The range search: limit texts, count limits worked out by hand for both slope signs with
// limits on and between readout values, and the walk over a ramp in both directions.
#include "playback/measure/range_search.h"

#include <gtest/gtest.h>

#include "playback/file/tests/support/playback_test_env.h"
#include "playback/measure/tests/support/count_ramp.h"

namespace kx::pb::test {
namespace {

TEST(RangeLimitsText, EmptyInvalidAndReversedLimitsAreRefused) {
  const struct {
    const char *lower, *upper;
    int message, field;
    std::optional<double> low, high;
  } cases[] = {
      {"", "", kRangeNoLimit, kNoField, {}, {}},
      {"abc", "", kRangeInvalidValue, kLowerField, {}, {}},
      {"1", "x", kRangeInvalidValue, kUpperField, {}, {}},
      {"-0", "", kRangeInvalidValue, kLowerField, {}, {}},
      {".", "", 0, kNoField, 0.0, {}},
      {"", "0", 0, kNoField, {}, 0.0},
      {"-1.5", "2", 0, kNoField, -1.5, 2.0},
      {"2", "1", kRangeLimitsReversed, kNoField, {}, {}},
  };
  for (const auto& c : cases) {
    const RangeLimits r = ParseRangeLimits(c.lower, c.upper);
    EXPECT_EQ(r.message, c.message) << c.lower << "|" << c.upper;
    EXPECT_EQ(r.field, c.field) << c.lower << "|" << c.upper;
    if (c.message == 0) {
      EXPECT_EQ(r.lower, c.low);
      EXPECT_EQ(r.upper, c.high);
    }
  }
}

TEST(RangeCountLimits, ReadoutValuesBoundTheCountsForBothSlopeSigns) {
  const std::optional<double> none;
  const struct {
    double a;
    std::optional<double> lower, upper;
    int message, field, low, high;
  } cases[] = {
      // 0.01 per count, two decimals: limits on readout values.
      {0.01, 0.5, 1.0, 0, kNoField, 50, 100},
      // Between readout values: the counts whose readouts lie inside.
      {0.01, 0.505, 1.005, 0, kNoField, 51, 100},
      {0.01, -0.505, -0.205, 0, kNoField, -50, -21},
      {0.01, -0.5, -0.2, 0, kNoField, -50, -20},
      // Only an upper limit: from the lowest count; only a lower one: to the highest.
      {0.01, none, 1.0, 0, kNoField, -8192, 100},
      {0.01, 0.5, none, 0, kNoField, 50, 8191},
      {0.01, none, 81.91, 0, kNoField, -8192, 8191},
      // No count between the limits.
      {0.01, 0.503, 0.507, kRangeLimitsReversed, kNoField, 51, 50},
      // Outside the counts' range.
      {0.01, 100.0, none, kRangeOutsideDynamic, kLowerField, -8192, 8191},
      {0.01, none, -82.0, kRangeOutsideDynamic, kUpperField, -8192, 8191},
      // A negative slope: the upper limit bounds the counts from below.
      {-0.01, 0.5, 1.0, 0, kNoField, -100, -50},
      {-0.01, 0.505, 1.005, 0, kNoField, -100, -51},
      {-0.01, -0.505, -0.205, 0, kNoField, 21, 50},
      {-0.01, none, 1.0, 0, kNoField, -100, 8191},
      {-0.01, 0.5, none, 0, kNoField, -8192, -50},
  };
  for (const auto& c : cases) {
    RangeLimits limits;
    limits.lower = c.lower;
    limits.upper = c.upper;
    const CountLimits r = CountLimitsFor(c.a, 0, 2, limits);
    SCOPED_TRACE(testing::Message() << c.a << " " << c.lower.value_or(-1e9) << " " << c.upper.value_or(1e9));
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.field, c.field);
    if (c.message != kRangeOutsideDynamic) {
      EXPECT_EQ(r.low, c.low);
      EXPECT_EQ(r.high, c.high);
    }
  }
}

TEST(RangeCountLimits, TheReadoutsRoundingDecidesTheBoundaryCount) {
  // 0.004 per count with one decimal: count 12 (0.048) shows 0.0, count 13 (0.052) shows 0.1.
  RangeLimits limits;
  limits.lower = 0.05;
  const CountLimits c = CountLimitsFor(0.004, 0, 1, limits);
  EXPECT_EQ(c.low, 13);
  // Count 31 (0.124) shows 0.1: an upper limit of 0.12 admits it though its exact value is above.
  limits.lower.reset();
  limits.upper = 0.12;
  EXPECT_EQ(CountLimitsFor(0.004, 0, 1, limits).high, 31);
}

class RangeWalkTest : public PlaybackFileTest {
 protected:
  void SetUp() override {
    PlaybackFileTest::SetUp();
    ASSERT_EQ(OpenCountRamp(file, "ramp.KVR", 20, 20.0 / 32768.0), 0);
  }
  OpenFileState file;
  SampleBlockBuffer block;
};

TEST_F(RangeWalkTest, TheFirstCrossingInTheWalksDirectionIsFound) {
  const struct {
    std::int64_t cursor;
    bool forward, inside;
    int low, high;
    std::optional<std::int64_t> scan;
  } cases[] = {
      {5, true, true, 10, 12, 10},   {5, true, false, 0, 8, 9},     {5, false, true, 2, 3, 3},
      {5, false, false, 3, 19, 2},   {5, false, true, 0, 0, 0},     {5, true, true, 5, 5, {}},
      {5, false, true, 10, 12, {}},  {19, true, false, 0, 0, {}},   {0, false, true, -8192, 8191, {}},
      {5, true, true, 19, 19, 19},   {5, false, true, 5, 19, {}},
  };
  for (const auto& c : cases) {
    CountLimits counts;
    counts.low = c.low;
    counts.high = c.high;
    EXPECT_EQ(FindRangeScan(file, block, 1, c.cursor, c.forward, c.inside, counts), c.scan)
        << c.cursor << " " << c.forward << c.inside << " " << c.low << ".." << c.high;
  }
}

TEST(RangeWalkMessages, EachDirectionAndChoiceHasItsMessage) {
  EXPECT_EQ(NoRangeMatchMessage(true, true), 140);
  EXPECT_EQ(NoRangeMatchMessage(true, false), 141);
  EXPECT_EQ(NoRangeMatchMessage(false, true), 138);
  EXPECT_EQ(NoRangeMatchMessage(false, false), 139);
}

}  // namespace
}  // namespace kx::pb::test
