// The calibration rules: one-point and two-point Low and High calibrations, Fixed calibration,
// input-level checks, unit-tag bytes, relative calibration and Reset EU.
#include "acquisition/calibration/calibration_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace kx::acq {
namespace {

// A bipolar 5 V channel with its default line.
ChannelRecord VoltChannel() {
  ChannelRecord r = makeDefaultChannelRecord(1);
  r.gainRange = 0;
  r.channelMode = 0;
  // VoltUnits is given the record, so gain range and mode are set first. The line runs from -5 V
  // at count -8192 to 5 V at count 8192: slope 10 / 16384, intercept 0.
  r.calSlope = VoltUnits(r).slope;
  r.calIntercept = 0;
  return r;
}

const CalibrationContext kCtx{UnitContext{false, 1000, 1}, false};

TEST(CalibrationRules, OnePointCalibrations) {
  {
    SCOPED_TRACE("High alone on a bipolar channel: 5 EU at +4096");
    ChannelRecord r = VoltChannel();
    CalibrationPoints p;
    // With no Low point stored, the line goes through 0 EU at count 0 and the new point, so the
    // slope is 5 / 4096. A result of 0 means accepted; a refusal returns a message number.
    EXPECT_EQ(HighCalibrate(r, p, 4096, 5, false, false, kCtx), 0u);
    EXPECT_DOUBLE_EQ(r.calSlope, 5.0 / 4096);
    EXPECT_DOUBLE_EQ(r.calIntercept, 0);
    EXPECT_EQ(p.highCount, 4096);
    EXPECT_FALSE(p.lowSet());
  }
  {
    SCOPED_TRACE("High alone on a unipolar channel passes through 0 EU at count -8192");
    ChannelRecord r = VoltChannel();
    CalibrationPoints p;
    // The unipolar zero lies 8192 counts below this point at count 0, so the slope is 10 / 8192
    // and the intercept becomes 10.
    EXPECT_EQ(HighCalibrate(r, p, 0, 10, true, false, kCtx), 0u);
    EXPECT_DOUBLE_EQ(r.calSlope, 10.0 / 8192);
    EXPECT_DOUBLE_EQ(CountToEU(-8192, r), 0);
  }
  {
    SCOPED_TRACE("Low alone moves only the intercept");
    ChannelRecord r = VoltChannel();
    const double slope = r.calSlope;
    CalibrationPoints p;
    // The line is shifted until it meets the point: the intercept becomes 1.5 + 100 * 10 / 16384,
    // about 1.561. The slope must stay bit for bit the same.
    EXPECT_EQ(LowCalibrate(r, p, -100, 1.5, kCtx), 0u);
    EXPECT_EQ(r.calSlope, slope);
    EXPECT_DOUBLE_EQ(CountToEU(-100, r), 1.5);
    EXPECT_EQ(p.lowCount, -100);
  }
  {
    SCOPED_TRACE("Use Previous Cal. keeps the old line as the previous calibration");
    ChannelRecord r = VoltChannel();
    r.calSlope = 0.002;
    r.calIntercept = 0.25;
    CalibrationPoints p;
    // The true argument asks for the previous calibration: the old slope and intercept have to be
    // saved before the new line overwrites them in the record.
    EXPECT_EQ(HighCalibrate(r, p, 4096, 5, false, true, kCtx), 0u);
    EXPECT_EQ(p.previousSlope, 0.002);
    EXPECT_EQ(p.previousIntercept, 0.25);
  }
}

struct RefusalCase {
  const char* name;
  bool low;              // Low dialog (else High)
  // The point already stored for the opposite end: the High point when the Low dialog is tested,
  // and the reverse. UNSET_POINT as the count stands for no such point.
  double storedCount, storedValue;
  double count, value;
  bool unipolar;
  unsigned message;
};

TEST(CalibrationRules, RefusalsWriteNothing) {
  // The counts 4000.4 and -4000.2 are refused against 4000 and -4000, so so small a fraction does
  // not make a second point. The last three rows have no Low point: at the zero count (-8192
  // unipolar, 0 bipolar) the line through zero would span no counts, and a zero value would give
  // slope 0.
  const RefusalCase cases[] = {
      {"low: equal EU values", true, 4000, 2, -4000, 2, false, kSameValueAsHigh},
      {"low: same count as the high point", true, 4000, 2, 4000.4, 1, false, kSameDataAsHigh},
      {"high: equal EU values", false, -4000, 2, 4000, 2, false, kSameValueAsLow},
      {"high: same count as the low point", false, -4000, 2, -4000.2, 1, false, kSameDataAsLow},
      {"high alone at the zero count", false, UNSET_POINT, 0, -8192, 1, true, kLowFirstOnZero},
      {"high alone with a zero value", false, UNSET_POINT, 0, 4096, 0, false, kLowFirstIfHighZero},
      {"high alone, bipolar count 0", false, UNSET_POINT, 0, 0, 3, false, kLowFirstOnZero},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelRecord r = VoltChannel();
    const ChannelRecord before = r;
    CalibrationPoints p;
    if (c.low) {
      p.highCount = c.storedCount;
      p.highValue = c.storedValue;
    } else {
      p.lowCount = c.storedCount;
      p.lowValue = c.storedValue;
    }
    const CalibrationPoints pointsBefore = p;
    const unsigned message = c.low ? LowCalibrate(r, p, c.count, c.value, kCtx)
                                   : HighCalibrate(r, p, c.count, c.value, c.unipolar, false, kCtx);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
    EXPECT_EQ(p.lowCount, pointsBefore.lowCount);
    EXPECT_EQ(p.highCount, pointsBefore.highCount);
  }
}

TEST(CalibrationRules, TwoPointAndFixedCalibration) {
  ChannelRecord r = VoltChannel();
  CalibrationPoints p;
  // The Low call finds no High point and only shifts the line. The High call then finds the Low
  // point and draws the line through both: 40 EU over 16000 counts, slope 0.0025, intercept 10.
  ASSERT_EQ(LowCalibrate(r, p, -8000, -10, kCtx), 0u);
  ASSERT_EQ(HighCalibrate(r, p, 8000, 30, false, false, kCtx), 0u);
  EXPECT_DOUBLE_EQ(r.calSlope, 40.0 / 16000);
  EXPECT_DOUBLE_EQ(CountToEU(-8000, r), -10);
  EXPECT_DOUBLE_EQ(CountToEU(8000, r), 30);
  EXPECT_TRUE(p.lowSet() && p.highSet());

  p.previousSlope = 1;
  EXPECT_EQ(FixedCalibrate(r, p, 8192, 7, -8192, 7, kCtx), kSameValueBoth);
  EXPECT_DOUBLE_EQ(r.calSlope, 40.0 / 16000);
  EXPECT_EQ(FixedCalibrate(r, p, 0, 0, -8192, -100, kCtx), 0u);
  EXPECT_DOUBLE_EQ(r.calSlope, 100.0 / 8192);
  EXPECT_DOUBLE_EQ(r.calIntercept, 0);
  EXPECT_FALSE(p.lowSet() || p.highSet());
  EXPECT_EQ(p.previousSlope, 0);
  // Two points at the same count define no line, since the slope would divide by zero; the result
  // is empty.
  EXPECT_FALSE(TwoPointLine(5, 1, 5, 2).has_value());
}

TEST(CalibrationRules, InputLevelsAtAndBeyondTheRange) {
  const InputUnits units = VoltUnits(VoltChannel());  // -5 .. 5 V
  struct Case {
    double level;
    double other;
    unsigned message;
    double count;
  };
  // Both range ends are accepted, but 5.0000001 is already refused. One volt is 1638.4 counts,
  // which becomes 1638 and collides with the other point; -0.0009 V is about -1.47 counts and
  // becomes -1. The count of a refused row is not compared.
  const Case cases[] = {{5.0, UNSET_POINT, 0, 8192},         {5.0000001, UNSET_POINT, kLevelOutsideRange, 0},
                        {-5.0, UNSET_POINT, 0, -8192},       {-5.0001, UNSET_POINT, kLevelOutsideRange, 0},
                        {1.0, 1638.0, kSameDataAsHigh, 0},   {-0.0009, UNSET_POINT, 0, -1}};
  for (const auto& c : cases) {
    const LevelResult got = LevelToWorkingCount(c.level, units, c.other, kSameDataAsHigh);
    EXPECT_EQ(got.message, c.message) << c.level;
    if (c.message == 0) {
      EXPECT_EQ(got.count, c.count) << c.level;
    }
  }
}

TEST(CalibrationRules, UnitTagBytesAsStoredAndShown) {
  struct Case {
    const char* typed;
    std::vector<std::uint8_t> bytes;
    const char* shown;
  };
  // Short tags are padded with blanks to four characters, then with zeros to six bytes. Six
  // characters fill the field and leave no terminating zero, so a reader must stop at the field
  // size.
  const Case cases[] = {
      {"mV", {'m', 'V', ' ', ' ', 0, 0}, "mV"},
      {"Volt", {'V', 'o', 'l', 't', 0, 0}, "Volt"},
      {"Volts", {'V', 'o', 'l', 't', 's', 0}, "Volts"},
      {"Kelvin", {'K', 'e', 'l', 'v', 'i', 'n'}, "Kelvin"},
      {"", {' ', ' ', ' ', ' ', 0, 0}, ""},
      {"\xb0" "C", {0xF8, 'C', ' ', ' ', 0, 0}, "\xb0" "C"},  // degree sign: ANSI B0, OEM F8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ChannelRecord r = VoltChannel();
    StoreUnitTag(r, c.typed);
    EXPECT_EQ(std::vector<std::uint8_t>(r.unitTag, r.unitTag + 6), c.bytes);
    EXPECT_EQ(ShownUnitTag(r), c.shown);
  }
  ChannelRecord r = VoltChannel();
  EXPECT_FALSE(StoreUnitTag(r, "Volt"));
  EXPECT_TRUE(StoreUnitTag(r, "psi"));
}

TEST(CalibrationRules, RelativeCalibrationStartsAfreshOnVoltChannels) {
  CalibrationContext relative = kCtx;
  relative.relativeAllowed = true;
  ChannelRecord r = VoltChannel();
  CalibrationPoints p;
  p.previousSlope = 0.5;
  EXPECT_TRUE(UsePreviousAtStart(r, p, relative));
  EXPECT_FALSE(UsePreviousAtStart(r, p, kCtx));
  ASSERT_EQ(LowCalibrate(r, p, -8000, -1, relative), 0u);
  ASSERT_EQ(HighCalibrate(r, p, 8000, 1, false, false, relative), 0u);
  EXPECT_FALSE(p.lowSet() || p.highSet()) << "Volt tag with relative calibration: points forgotten";
  EXPECT_EQ(p.previousSlope, 0.5);

  StoreUnitTag(r, "psi");
  ASSERT_EQ(LowCalibrate(r, p, -8000, -1, relative), 0u);
  ASSERT_EQ(HighCalibrate(r, p, 8000, 1, false, false, relative), 0u);
  EXPECT_EQ(p.previousSlope, 0) << "another tag drops the previous calibration";
  EXPECT_TRUE(p.lowSet() && p.highSet());

  ChannelRecord v = VoltChannel();
  // Doubling the slope moves the line off its Volt default, which makes the channel count as
  // calibrated. The fresh channel in the last check still has the default.
  v.calSlope *= 2;  // calibrated
  EXPECT_TRUE(UsePreviousEnabled(v, p, relative, false, false));
  EXPECT_FALSE(UsePreviousEnabled(v, p, relative, false, true)) << "the other point is stored";
  EXPECT_FALSE(UsePreviousEnabled(VoltChannel(), p, relative, false, false)) << "not calibrated";
}

TEST(CalibrationRules, ResetEngineeringUnitsGoesBackToInputUnits) {
  ChannelRecord r = VoltChannel();
  r.calSlope = 3;
  r.calIntercept = 4;
  r.displayScale = 2.5f;
  r.displayOffset = 0.25f;
  StoreUnitTag(r, "psi");
  CalibrationPoints p;
  p.lowCount = 1;
  p.previousSlope = 2;
  ResetEngineeringUnits(r, p, 0, kCtx.units);
  EXPECT_DOUBLE_EQ(r.calSlope, 10.0 / 16384);
  EXPECT_EQ(r.calIntercept, 0);
  // All six bytes are compared because a string comparison would stop at the first padding zero.
  EXPECT_EQ(std::memcmp(r.unitTag, "Volt\0\0", 6), 0);
  EXPECT_EQ(r.displayScale, 2.5f) << "the display scale is the caller's";
  EXPECT_FALSE(p.lowSet());
  EXPECT_EQ(p.previousSlope, 0);
}

}  // namespace
}  // namespace kx::acq
