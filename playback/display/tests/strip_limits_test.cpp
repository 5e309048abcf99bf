// Display limits and units per division of a channel's strip: the scale and offset worked out by
// hand for typed entries, each refusal with its message and named limit, and the limits shown
// back after the change.
#include <gtest/gtest.h>

#include "playback/display/strip_limits.h"

namespace kx::pb {
namespace {

// 10 units per 8192 counts, intercept 0: a strip of scale 1 and offset 0 shows -10 .. 10.
ChannelRecord Channel(double slope = 10.0 / 8192, double intercept = 0, float scale = 1, float offset = 0) {
  ChannelRecord r{};
  r.calSlope = slope;
  r.calIntercept = intercept;
  r.displayScale = scale;
  r.displayOffset = offset;
  return r;
}

struct LimitsCase {
  const char* name;
  double slope, intercept, top, bottom;
  int message;
  double scale, offset;
};

TEST(StripLimits, LimitsGiveScaleAndOffsetOrTheRefusal) {
  const LimitsCase cases[] = {
      {"upper half", 10.0 / 8192, 0, 10, 0, 0, 2, -0.25},
      {"reversed limits invert", 10.0 / 8192, 0, -10, 10, 0, -1, 0},
      {"intercept moves the offset", 10.0 / 8192, 5, 15, -5, 0, 1, 0},
      {"equal limits", 10.0 / 8192, 0, 3, 3, kMsgLimitTooClose, 0, 0},
      {"scale beyond the strip's largest", 10.0 / 8192, 0, 0.001, 0, kMsgLimitTooClose, 0, 0},
      // Offset ((0 - 30) + (0 - 50)) / 40 = -2: both limits above what the counts reach.
      {"limits too high", 10.0 / 8192, 0, 50, 30, kMsgLimitTooHigh, 0, 0},
      {"limits too low", 10.0 / 8192, 0, -30, -50, kMsgLimitTooLow, 0, 0},
      // A negative slope turns the offset's sign, not what the message says.
      {"too high on a negative slope", -10.0 / 8192, 0, 50, 30, kMsgLimitTooHigh, 0, 0},
      {"too low on a negative slope", -10.0 / 8192, 0, -30, -50, kMsgLimitTooLow, 0, 0},
      {"no slope", 0, 0, 10, 0, kMsgLimitTooClose, 0, 0},
  };
  for (const LimitsCase& c : cases) {
    const ScaleEntry e = LimitsToScale(Channel(c.slope, c.intercept), c.top, c.bottom, 100);
    EXPECT_EQ(e.message, c.message) << c.name;
    if (c.message != 0) continue;
    EXPECT_DOUBLE_EQ(e.scale, c.scale) << c.name;
    EXPECT_DOUBLE_EQ(e.offset, c.offset) << c.name;
    // The strip then shows exactly the limits typed.
    const ChannelRecord after = Channel(c.slope, c.intercept, static_cast<float>(e.scale), static_cast<float>(e.offset));
    EXPECT_NEAR(StripTopValue(after), c.top, 1e-9) << c.name;
    EXPECT_NEAR(StripBottomValue(after), c.bottom, 1e-9) << c.name;
  }
}

struct DivisionCase {
  const char* name;
  double slope, units, baseline;
  int message;
  double limit, scale, offset;
};

TEST(StripLimits, UnitsPerDivisionGiveScaleAndOffsetOrTheRefusal) {
  // A strip of 100 rows: 5 divisions of 20 pixels.
  const DivisionCase cases[] = {
      // 20 x (10/8192) x 16384 / (100 x 2) = 2; offset (0 - 5) / 20 = -0.25.
      {"two units per division about 5", 10.0 / 8192, 2, 5, 0, 0, 2, -0.25},
      {"negative units invert", 10.0 / 8192, -4, 0, 0, 0, -1, 0},
      {"no units", 10.0 / 8192, 0, 0, kMsgMagnitudeTooSmall, 0, 0, 0},
      {"scale beyond the strip's largest", 10.0 / 8192, 0.0001, 0, kMsgMagnitudeTooSmall, 0, 0, 0},
      {"baseline below the counts", 10.0 / 8192, 4, -11, kMsgValueTooLow, -10, 0, 0},
      {"baseline above the counts", 10.0 / 8192, 4, 11, kMsgValueTooHigh, 10, 0, 0},
      {"above on a negative slope", -10.0 / 8192, 4, 11, kMsgValueTooHigh, 10, 0, 0},
      {"below on a negative slope", -10.0 / 8192, 4, -11, kMsgValueTooLow, -10, 0, 0},
  };
  for (const DivisionCase& c : cases) {
    const ScaleEntry e = DivisionToScale(Channel(c.slope), c.units, c.baseline, 100, 100);
    EXPECT_EQ(e.message, c.message) << c.name;
    if (c.message != 0) {
      EXPECT_DOUBLE_EQ(e.limit, c.limit) << c.name;
      continue;
    }
    EXPECT_DOUBLE_EQ(e.scale, c.scale) << c.name;
    EXPECT_DOUBLE_EQ(e.offset, c.offset) << c.name;
    const ChannelRecord after = Channel(c.slope, 0, static_cast<float>(e.scale), static_cast<float>(e.offset));
    EXPECT_NEAR(UnitsPerDivisionShown(after, 100), c.units, 1e-9) << c.name;
    EXPECT_NEAR(StripBaselineValue(after), c.baseline, 1e-9) << c.name;
  }
}

}  // namespace
}  // namespace kx::pb
