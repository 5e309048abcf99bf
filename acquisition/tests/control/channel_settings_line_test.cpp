// The calibration line across a Channel Settings change: gain and range changes keep the
// engineering units of a count, method changes and resets give the default line, and the
// calibrator's points are forgotten either way.
#include "acquisition/control/channel_settings_line.h"

#include <gtest/gtest.h>

namespace kx::acq {
namespace {

TEST(ChannelSettingsLine, GainAndRangeChangesKeepTheUnitsOfTheInput) {
  struct Case {
    const char* name;
    GainSetting before, after;
    double slope, intercept;  // before
    double newSlope, newIntercept;
  };
  const double s = 10.0 / 16384;
  const Case cases[] = {
      {"bipolar gain 1 -> 10", {1, false}, {10, false}, s, 0.25, s / 10, 0.25},
      {"bipolar gain 10 -> 1", {10, false}, {1, false}, s, 0, s * 10, 0},
      {"to unipolar", {1, false}, {1, true}, s, 0, s / 2, 8192 * s / 2},
      {"unipolar gain 1 -> 2", {1, true}, {2, true}, s, 8192 * s, s / 2, 8192 * s / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelRecord r{};
    r.calSlope = c.slope;
    r.calIntercept = c.intercept;
    r.displayScale = 4.0f;
    CalibrationPoints p;
    p.lowCount = 100;
    p.previousSlope = 3;
    RescaleLineForGain(r, p, c.before, c.after);
    EXPECT_DOUBLE_EQ(r.calSlope, c.newSlope);
    EXPECT_DOUBLE_EQ(r.calIntercept, c.newIntercept);
    EXPECT_FALSE(p.lowSet());
    EXPECT_EQ(p.previousSlope, 0);
    EXPECT_EQ(r.displayScale, 1.0f);
  }
}

TEST(ChannelSettingsLine, ResetGivesTheDefaultLineOfTheNewSettings) {
  ChannelRecord r{};
  r.displayOffset = 2.0f;
  CalibrationPoints p;
  DefaultLineForSettings(r, p, 10, GainSetting{2, false});
  EXPECT_DOUBLE_EQ(r.calSlope, 10.0 * 2 / (16384 * 2));
  EXPECT_EQ(r.calIntercept, 0);
  EXPECT_EQ(r.displayOffset, 0.0f);
  DefaultLineForSettings(r, p, 10, GainSetting{1, true});
  EXPECT_DOUBLE_EQ(r.calSlope, 10.0 / 16384);
  EXPECT_DOUBLE_EQ(r.calIntercept, 5);
}

}  // namespace
}  // namespace kx::acq
