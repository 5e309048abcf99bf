// Engineering-unit settings: the rows the dialog starts from, and applying them worked out by
// hand: a two-point calibration with the strip rescaled to the typed values, an offset alone that
// keeps the strip's limits, and the entries that change nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "playback/calibration/eu_settings.h"
#include "playback/display/strip_limits.h"

namespace kx::pb {
namespace {

// Input 1, gain 1, range 0: +-5 V; calibrated 0.5 units per count with intercept 3.
ChannelRecord VoltRecord(bool unipolar = false) {
  ChannelRecord r{};
  // At scale 1 the strip spans the full 16384 counts; a scale of 2 halves that to 8192.
  r.displayScale = 1;
  r.calSlope = 0.5;
  r.calIntercept = 3;
  r.physicalChannel = 1;
  r.gainRange = unipolar ? 0x80 : 0;
  std::memcpy(r.unitTag, "Volt", 4);
  return r;
}
// On this record the line is 5 / 8192 V per count, or 5 / 16384 with an offset of 2.5 V when
// unipolar.
ChannelUnits UnitsOf(const ChannelRecord& r) { return ComputeChannelUnits(r, UnitFileFields{0, 8, 1, 0.001}); }

TEST(EuSettings, StartRowsFromTheConverterOrTheCalibrators) {
  const ChannelRecord r = VoltRecord();
  // With no remembered points the rows come from the record's own line: the top of the range at
  // count 8192 reads 0.5 x 8192 + 3 = 4099, and the lower row sits at count 0, the middle of a
  // bipolar range.
  const EuRows fresh = EuStartRows(r, CalibrationPoints{}, UnitsOf(r), 0);
  EXPECT_DOUBLE_EQ(fresh.upperLevel, 8192);
  EXPECT_EQ(fresh.upperInput, "5.0000");
  EXPECT_DOUBLE_EQ(fresh.upperValue, 0.5 * 8192 + 3);
  EXPECT_DOUBLE_EQ(fresh.lowerLevel, 0);
  EXPECT_EQ(fresh.lowerInput, "0.0000");
  EXPECT_DOUBLE_EQ(fresh.lowerValue, 3);

  const ChannelRecord u = VoltRecord(true);
  const EuRows unipolar = EuStartRows(u, CalibrationPoints{}, UnitsOf(u), 10);
  // A unipolar channel has its zero input at the bottom of the range, so the lower row starts at
  // -8192 instead of 0.
  EXPECT_DOUBLE_EQ(unipolar.lowerLevel, -8192);
  EXPECT_EQ(unipolar.lowerInput, "0.0000");
  EXPECT_DOUBLE_EQ(unipolar.lowerValue, 0.5 * -8192 + 3 + 10) << "shifted by the pending offset";

  CalibrationPoints m;
  // Remembered points replace the record's line. Their counts give the input texts, 4096 x 5 /
  // 8192 = 2.5 V, and the shift of 1 is added to the values in the rows while the memory itself
  // stays as it was.
  m.highCount = 4096;  // 2.5 V
  m.highValue = 100;
  m.lowCount = -4096;
  m.lowValue = -20;
  const EuRows remembered = EuStartRows(r, m, UnitsOf(r), 1);
  EXPECT_EQ(remembered.upperInput, "2.5000");
  EXPECT_DOUBLE_EQ(remembered.upperValue, 101);
  EXPECT_EQ(remembered.lowerInput, "-2.5000");
  EXPECT_DOUBLE_EQ(remembered.lowerValue, -19);
}

TEST(EuSettings, TwoTypedValuesCalibrateAndShowExactlyTheirRange) {
  ChannelRecord r = VoltRecord();
  CalibrationPoints m;
  EuEntry e;
  // The order is upper level, upper value, lower level, lower value. The two input texts stay
  // empty because ApplyEuEntry works from the counts alone.
  e.rows = {4096, 100, -4096, -20, "", ""};
  e.levelEdited = e.upperValueEdited = e.lowerValueEdited = true;
  const EuOutcome out = ApplyEuEntry(r, m, e, 100);
  ASSERT_EQ(out.message, 0);
  const double slope = 120.0 / 8192;
  EXPECT_DOUBLE_EQ(r.calSlope, slope);
  // Slope x 4096 is 60, so the intercept is -20 + 60 = 40.
  EXPECT_DOUBLE_EQ(r.calIntercept, -20 + slope * 4096);  // the lower value is the smaller
  EXPECT_DOUBLE_EQ(m.highCount, 4096);
  EXPECT_DOUBLE_EQ(m.lowValue, -20);
  // Scale 120/8192 x 16384 / 120 = 2, offset ((40 + 20) + (40 - 100)) / (slope x 32768) = 0.
  ASSERT_TRUE(out.scale && out.offset);
  EXPECT_DOUBLE_EQ(*out.scale, 2);
  EXPECT_DOUBLE_EQ(*out.offset, 0);
  // ApplyEuEntry sets slope and intercept in the record but only returns the strip's scale and
  // offset, so they have to be stored by hand before the strip limits can be compared.
  ChannelRecord shown = r;
  shown.displayScale = static_cast<float>(*out.scale);
  shown.displayOffset = static_cast<float>(*out.offset);
  EXPECT_NEAR(StripTopValue(shown), 100, 1e-9);
  EXPECT_NEAR(StripBottomValue(shown), -20, 1e-9);
}

TEST(EuSettings, AnOffsetAloneMovesTheInterceptAndKeepsTheStripLimits) {
  ChannelRecord r = VoltRecord();
  r.displayOffset = 0.1f;
  CalibrationPoints m;
  // 819.2 counts are 0.05 of 16384, which makes the shift 409.6 units.
  const double shift = 0.5 * 819.2;  // desired - current: 0.05 of the strip at this slope
  EuEntry e;
  // Both rows carry the same shift, so it cancels in the slope: (4508.6 - 412.6) / 8192 is still
  // 0.5, and only the intercept moves.
  e.rows = EuStartRows(r, m, UnitsOf(r), shift);
  e.offsetPending = true;
  e.shift = shift;
  // Has to be read before the rows are applied, since the new intercept changes the strip limits.
  const double topBefore = StripTopValue(r);
  const EuOutcome out = ApplyEuEntry(r, m, e, 100);
  EXPECT_TRUE(out.updated && out.offsetApplied);
  EXPECT_DOUBLE_EQ(r.calSlope, 0.5);
  EXPECT_DOUBLE_EQ(r.calIntercept, 3 + shift);
  EXPECT_FALSE(m.lowSet() || m.highSet()) << "an offset is no calibration point";
  ASSERT_TRUE(out.offset);
  // 409.6 / (0.5 x 16384) = 0.05 is added to the old offset of 0.1. The tolerance covers 0.1 being
  // held as a float.
  EXPECT_NEAR(*out.offset, 0.15, 1e-7);
  EXPECT_FALSE(out.scale);
  r.displayOffset = static_cast<float>(*out.offset);
  EXPECT_NEAR(StripTopValue(r), topBefore, 1e-3);
}

// The cases leave at three different points: the level check refuses 0.2 counts apart, equal
// values give a zero slope that is not stored, and the last returns before the slope is computed
// although its values would give one.
TEST(EuSettings, EntriesThatChangeNothing) {
  const struct {
    const char* name;
    EuRows rows;
    bool levelEdited, valueEdited;
    int message;
  } cases[] = {
      {"levels less than half a count apart", {100.2, 5, 100, 1, "", ""}, true, true, kMsgSameLevels},
      {"same values: zero slope", {8192, 7, 0, 7, "", ""}, false, true, 0},
      {"nothing edited, no offset", {8192, 50, 0, 1, "", ""}, false, false, 0},
  };
  for (const auto& c : cases) {
    ChannelRecord r = VoltRecord();
    CalibrationPoints m;
    EuEntry e;
    e.rows = c.rows;
    e.levelEdited = c.levelEdited;
    // One edited value is enough to store the rows, but the strip is rescaled only when both are
    // edited.
    e.lowerValueEdited = c.valueEdited;
    const EuOutcome out = ApplyEuEntry(r, m, e, 100);
    EXPECT_EQ(out.message, c.message) << c.name;
    EXPECT_FALSE(out.updated || out.scale || out.offset) << c.name;
    EXPECT_DOUBLE_EQ(r.calSlope, 0.5) << c.name;
    EXPECT_DOUBLE_EQ(r.calIntercept, 3) << c.name;
    EXPECT_FALSE(m.lowSet() || m.highSet()) << c.name;
  }
}

TEST(EuSettings, SaturatedCounts) {
  // The limits themselves are not saturated, and they are not symmetric: 8175 and -8191 are the
  // last good counts, 8176 and -8192 the first saturated ones.
  for (double c : {-8192.0, 8176.0, 8191.0}) EXPECT_TRUE(IsSaturatedCount(c)) << c;
  for (double c : {-8191.0, 0.0, 8175.0}) EXPECT_FALSE(IsSaturatedCount(c)) << c;
}

}  // namespace
}  // namespace kx::pb
