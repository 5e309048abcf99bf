// Channel checks, deltas, the Slopes range and the slopes against values worked by hand.
#include "playback/xy/xy_measure.h"

#include <gtest/gtest.h>

#include <vector>

namespace kx::pb {
namespace {

TEST(XyMeasure, ChannelMessages) {
  EXPECT_EQ(XyChannelMessage(0, 1, 2), 0);
  EXPECT_EQ(XyChannelMessage(2, 1, 2), 142);
  EXPECT_EQ(XyChannelMessage(-1, 5, 2), 142);
  EXPECT_EQ(XyChannelMessage(1, 2, 2), 143);
}

TEST(XyMeasure, DeltasOverTheColumns) {
  // X values 10 .. -30: |(-30) - 40| ... max 40, min -30 -> 70 x 0.1 x 0.5 = 3.5;
  // Y values 4 .. 100: 96 x 2 x 0.5 = 96.
  const std::vector<XyValues> columns{{10, 4}, {40, 100}, {-30, 50}, {0, 20}};
  const XyDeltas d = ComputeXyDeltas(columns, 0.1, 2.0);
  EXPECT_DOUBLE_EQ(d.x, 3.5);
  EXPECT_DOUBLE_EQ(d.y, 96.0);
}

TEST(XyMeasure, SlopeRangeTable) {
  struct Case {
    long cursor;
    std::optional<long> marker;
    long left, right;
    int step;
    XySlopeRange expected;
  } cases[] = {
      {0, std::nullopt, -10, 10, 1, {-1, 1, 1, false}},  // tangent, both sides
      {0, std::nullopt, 0, 10, 4, {0, 4, 4, false}},     // left limit on the cursor
      {5, 5, -10, 10, 1, {4, 6, 1, false}},              // marker on the cursor's column
      {5, 20, -10, 10, 1, {4, 6, 1, false}},             // marker off the limits
      {5, -3, -10, 10, 2, {-3, 5, 2, true}},             // regression, marker first
  };
  for (const Case& c : cases) {
    const XySlopeRange r = ChooseXySlopeRange(c.cursor, c.marker, c.left, c.right, c.step);
    EXPECT_EQ(r.first, c.expected.first) << c.cursor;
    EXPECT_EQ(r.last, c.expected.last) << c.cursor;
    EXPECT_EQ(r.step, c.expected.step) << c.cursor;
    EXPECT_EQ(r.regression, c.expected.regression) << c.cursor;
  }
}

TEST(XyMeasure, TwoPointAndLeastSquaresSlopes) {
  // Points (0,1) (2,2) (4,6) (6,7): n = 4, SX = 12, SY = 16, SXX = 56, SXY = 70.
  // Least squares (4 x 70 - 12 x 16) / (4 x 56 - 144) = 88 / 80 = 1.1, times 3 / 0.5.
  // Two-point (1 - 7) x 3 x 0.5 / ((0 - 6) x 0.5 x 0.5) = -9 / -1.5 = 6.
  const std::vector<XyValues> columns{{0, 1}, {2, 2}, {4, 6}, {6, 7}};
  const XySlopes s = ComputeXySlopes(columns, 0.5, 3.0, true);
  ASSERT_TRUE(s.regression && s.twoPoint);
  EXPECT_DOUBLE_EQ(*s.regression, 1.1 * 6.0);
  EXPECT_DOUBLE_EQ(*s.twoPoint, 6.0);
  EXPECT_FALSE(ComputeXySlopes(columns, 0.5, 3.0, false).regression);
}

TEST(XyMeasure, EqualXLeavesSlopesUnset) {
  const std::vector<XyValues> vertical{{3, 1}, {3, 5}, {3, 9}};
  const XySlopes s = ComputeXySlopes(vertical, 1.0, 1.0, true);
  EXPECT_FALSE(s.twoPoint);
  EXPECT_FALSE(s.regression);  // n SXX - SX^2 = 0: no division by zero
}

}  // namespace
}  // namespace kx::pb
