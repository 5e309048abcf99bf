// Input units of every rule, decimals of a slope (zero included), the calibrated test and the
// frequency line that follows the sample rate.
#include "common/input_units.h"

#include "acquisition/control/calibration_state.h"
#include "acquisition/display/number_formats.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kx::acq {
namespace {

ChannelRecord Record(std::uint8_t gainRange, std::uint16_t mode, const char* tag = "Volt") {
  ChannelRecord r = makeDefaultChannelRecord(1);
  r.gainRange = gainRange;
  r.channelMode = mode;
  // The field is cleared first so that a short tag such as rpm is followed by zeros. The copy has
  // no bound of its own: the tag must fit in the field.
  std::memset(r.unitTag, 0, sizeof r.unitTag);
  std::memcpy(r.unitTag, tag, std::strlen(tag));
  return r;
}

struct UnitsCase {
  const char* name;
  ChannelRecord record;
  unsigned channel;
  bool usbTextList;
  bool usePrevious;
  InputUnits expected;
};

TEST(InputUnits, EachRuleGivesItsLineRangeAndUnit) {
  CalibrationPoints previous;
  previous.previousSlope = 0.001;
  previous.previousIntercept = 0.5;
  const UnitContext base{false, 4000, 1};
  // Each expected row holds top, bottom, slope, intercept, unit text and the unipolar flag, where
  // top is 8192 * slope + intercept and bottom is the same at count -8192. The previous
  // calibration gives 8192 * 0.001 + 0.5 = 8.692. A 10 V unipolar input at gain 10 spans 0 to 1 V,
  // so its slope is 1 / 16384 and its intercept 0.5.
  const UnitsCase cases[] = {
      {"previous calibration", Record(0, 0), 0, false, true, {8.692, -7.692, 0.001, 0.5, "Volt", false}},
      {"counter of a USB text device", Record(0, 0x2000), 10, true, false, {16384, 0, 1.0, 8192, "Cnts", true}},
      {"rate channel in Hz, divisor 10", Record(0x03, 0x2000), 9, true, false,
       {2000, 0, 2000.0 / 16384, 1000, "Hz  ", true}},
      {"rate channel in CPM", Record(0x13, 0x2000), 9, true, false,
       {120000, 0, 120000.0 / 16384, 60000, "CPM ", true}},
      {"digital input", Record(0, 0x2000), 3, false, false, {128, -128, 0.015625, 0, "LSB ", false}},
      {"digital input shown as digital", Record(0, 0x6000), 3, true, false, {128, -128, 0.015625, 0, "LSB ", false}},
      {"frequency in Hz: F = 4000 / 4", Record(0, 0x0400, "Hz  "), 2, false, false,
       {2000, 0, 1000.0 / 8192, 1000, "Hz  ", true}},
      {"frequency in CPM", Record(0, 0x0400, "rpm"), 2, false, false,
       {120000, 0, 60000.0 / 8192, 60000, "CPM ", true}},
      {"nonlinear input", Record(0, 0x1000), 0, false, false, {100, -100, 100.0 / 8192, 0, "%FS ", false}},
      {"range code 7 bipolar", Record(0x70, 0), 0, false, false, {100, -100, 100.0 / 8192, 0, "%FS ", false}},
      {"range code 7 unipolar", Record(0xF0, 0), 0, false, false, {100, 0, 100.0 / 16384, 50, "%FS ", true}},
      {"5 V bipolar, gain 1", Record(0x00, 0), 0, false, false, {5, -5, 10.0 / 16384, 0, "Volt", false}},
      {"10 V unipolar, gain 10", Record(0x93, 0), 0, false, false, {1, 0, 1.0 / 16384, 0.5, "Volt", true}},
      {"second gain table: gain 128", Record(0x03, 0x0001), 0, false, false,
       {5.0 / 128, -5.0 / 128, 10.0 / 128 / 16384, 0, "Volt", false}},
      {"second full-scale table: 20 V", Record(0x10, 0x0002), 0, false, false,
       {20, -20, 40.0 / 16384, 0, "Volt", false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UnitContext ctx = base;
    ctx.usbTextList = c.usbTextList;
    const InputUnits u = DefaultInputUnits(c.record, c.channel, ctx, c.usePrevious ? &previous : nullptr);
    EXPECT_DOUBLE_EQ(u.top, c.expected.top);
    EXPECT_DOUBLE_EQ(u.bottom, c.expected.bottom);
    EXPECT_DOUBLE_EQ(u.slope, c.expected.slope);
    EXPECT_DOUBLE_EQ(u.intercept, c.expected.intercept);
    EXPECT_EQ(u.unitText, c.expected.unitText);
    EXPECT_EQ(u.unipolar, c.expected.unipolar);
    // The top of the range lies at count 8192 under each rule, so converting it back ties top,
    // slope and intercept together.
    EXPECT_DOUBLE_EQ(InputLevelToCount(u.top, u), 8192);
  }
}

TEST(InputUnits, DecimalPlacesGuardZeroAndExtremes) {
  struct Case {
    double slope;
    unsigned decimals;
  };
  // The result is the place of the first nonzero decimal: 20 / 32768 is about 0.0006, hence 4. The
  // sign is ignored, and slopes of 1 or more need no decimals. Zero, infinity and NaN have no such
  // place and give 0, while 1e-300 stops at 255.
  const Case cases[] = {{20.0 / 32768, 4}, {0.1, 1}, {1, 0}, {123, 0}, {-0.001, 3}, {0, 0},
                        {-0.0, 0}, {1e-300, 255}, {std::numeric_limits<double>::quiet_NaN(), 0},
                        {std::numeric_limits<double>::infinity(), 0}};
  for (const auto& c : cases) EXPECT_EQ(DecimalPlacesFor(c.slope), c.decimals) << c.slope;
}

TEST(InputUnits, CalibratedOnlyWhenALineDiffersFromItsVoltLine) {
  ChannelRecord r = Record(0x00, 0);
  r.calSlope = VoltUnits(r).slope;
  r.calIntercept = 0;
  EXPECT_FALSE(IsChannelCalibrated(r));
  // The comparison has no tolerance: an intercept off by 1e-12 already counts as a calibration.
  r.calIntercept = 1e-12;
  EXPECT_TRUE(IsChannelCalibrated(r));
  struct Case {
    const char* name;
    std::uint8_t gainRange;
    std::uint16_t mode;
  };
  // These records have no Volt line to compare with, so even a slope of 42 is not taken as a
  // calibration.
  const Case noVoltLine[] = {{"digital", 0, 0x2000}, {"digital shown", 0, 0x6000}, {"nonlinear", 0, 0x1000},
                             {"thermocouple", 0, 0x8000}, {"RMS", 0, 0x0300}, {"frequency", 0, 0x0400},
                             {"counting 5", 0, 0x0500}, {"counting 6", 0, 0x0600}, {"percent", 0x70, 0}};
  for (const auto& c : noVoltLine) {
    ChannelRecord x = Record(c.gainRange, c.mode);
    x.calSlope = 42;
    EXPECT_FALSE(IsChannelCalibrated(x)) << c.name;
  }
  ChannelRecord typed = Record(0, 0x9020);  // thermocouple with its type: has a Volt line
  typed.calSlope = 42;
  EXPECT_TRUE(IsChannelCalibrated(typed));
}

TEST(InputUnits, FrequencyLineFollowsTheRateUnderItsTag) {
  const UnitContext before{false, 4000, 1};  // F = 1000 Hz
  const UnitContext after{false, 8000, 2};   // F = 1000 Hz with two channels
  const UnitContext faster{false, 16000, 1}; // F = 4000 Hz
  struct Case {
    const char* name;
    const char* tag;
    double scale;
    double slope, intercept;
    const char* tagAfter;
  };
  // The slope is F * scale / 8192 and the intercept F * scale, which puts 0 Hz at count -8192.
  // With F = 4000, a scale of 2.5 gives 10000. At scale 0 there is nothing to keep for rpm, so it
  // falls back to CPM: 60 * 4000 = 240000.
  const Case cases[] = {
      {"Hz", "Hz  ", 1, 4000.0 / 8192, 4000, "Hz  "},
      {"CPM", "CPM ", 60, 240000.0 / 8192, 240000, "CPM "},
      {"own tag keeps its scale", "rpm", 2.5, 10000.0 / 8192, 10000, "rpm"},
      {"own tag moved off 0 Hz becomes CPM", "rpm", 0, 240000.0 / 8192, 240000, "CPM "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelRecord r = Record(0, 0x0400, c.tag);
    SetFrequencyUnits(r, c.scale, FrequencyModeOf(r), faster);
    EXPECT_DOUBLE_EQ(r.calSlope, c.slope);
    EXPECT_DOUBLE_EQ(r.calIntercept, c.intercept);
    EXPECT_EQ(std::memcmp(r.unitTag, c.tagAfter, std::strlen(c.tagAfter)), 0);
    // A four-character tag must leave the last two bytes zero; the OR is 0 only if both are.
    if (std::strlen(c.tagAfter) == 4) {
      EXPECT_EQ(r.unitTag[4] | r.unitTag[5], 0);
    }
  }
  ChannelRecord r = Record(0, 0x0400, "Hz  ");
  SetFrequencyUnits(r, 0, 0, before);
  // Slope and intercept are tripled together, so count -8192 still reads -3000 + 3000 = 0 Hz. The
  // intercept of 3000 against F = 1000 then yields scale 3. Moving the intercept alone breaks that
  // zero, and the scale becomes 0.
  r.calSlope *= 3;
  r.calIntercept *= 3;
  CalibrationPoints p;
  ResetFrequencyCalibration(r, p, after);
  EXPECT_DOUBLE_EQ(p.frequencyScale, 3);
  r.calIntercept += 1;  // 0 Hz no longer at count -8192
  ResetFrequencyCalibration(r, p, after);
  EXPECT_EQ(p.frequencyScale, 0);
  ChannelRecord untouched = Record(0, 0x0400, "Hz  ");
  untouched.calSlope = 7;
  // F is divided by the channel count, here 0, so no line can be computed and the record keeps its
  // slope.
  SetFrequencyUnits(untouched, 0, 0, UnitContext{false, 4000, 0});
  EXPECT_EQ(untouched.calSlope, 7) << "no channels in the scan: no line";
}

TEST(InputUnits, ARateChangeRescalesEveryEnabledFrequencyChannel) {
  ProgramState s;
  CalibrationState cal;
  const UnitContext oldRate{false, 4000, 1};
  const UnitContext newRate{false, 8000, 1};
  const char* tags[] = {"Hz  ", "CPM ", "rpm", "Hz  "};
  for (unsigned c = 0; c < 4; ++c) {
    s.channels[c] = Record(0, 0x0400, tags[c]);
    // Scale 0 turns the rpm tag into CPM here, which is why the tags are stored again before the
    // rescale.
    SetFrequencyUnits(s.channels[c], 0, 0, oldRate);
    s.enabled[c] = c != 3;
  }
  // The new rate gives F = 8000 / 4 = 2000. Scale 2 turns that into 4000 for this channel, while
  // the CPM channel gets 60 * 2000 = 120000.
  cal.points[2].frequencyScale = 2;
  s.channels[4] = Record(0, 0);
  s.channels[4].calSlope = 9;
  s.enabled[4] = true;
  std::memcpy(s.channels[1].unitTag, "CPM ", 4);
  std::memcpy(s.channels[2].unitTag, "rpm\0", 4);
  RescaleFrequencyChannels(s, cal, newRate);
  EXPECT_DOUBLE_EQ(s.channels[0].calIntercept, 2000);
  EXPECT_DOUBLE_EQ(s.channels[1].calIntercept, 120000);
  EXPECT_DOUBLE_EQ(s.channels[2].calIntercept, 4000) << "its calibration follows through frequencyScale";
  EXPECT_DOUBLE_EQ(s.channels[3].calIntercept, 1000) << "not enabled: left alone";
  EXPECT_EQ(s.channels[4].calSlope, 9) << "not a frequency channel";
  EXPECT_TRUE(AnyRmsOrFrequencyChannel(s));
  // Channel 4 stays enabled, so the check below also shows that an enabled Volt channel does not
  // count as RMS or frequency.
  for (unsigned c = 0; c < 4; ++c) s.enabled[c] = false;
  EXPECT_FALSE(AnyRmsOrFrequencyChannel(s));
}

TEST(InputUnits, CountToEUIsTheRecordsLine) {
  ChannelRecord r = Record(0, 0);
  r.calSlope = 0.5;
  r.calIntercept = -3;
  // At the range ends the line gives 4096 - 3 = 4093 and -4096 - 3 = -4099.
  EXPECT_DOUBLE_EQ(CountToEU(8192, r), 4093);
  EXPECT_DOUBLE_EQ(CountToEU(-8192, r), -4099);
}

}  // namespace
}  // namespace kx::acq
