// Input ranges by model, two-point calibration and the Channel Settings fields.
#include "devicemanager/logger/channel_settings.h"

#include <gtest/gtest.h>

namespace kx::dm {
namespace {

// Ranges are compared in order because a channel stores its range as an index into this list. The
// set number matters for a KX-919, where index 1 is 2.5 V in set 1 but 1 V in set 0; a KX-918
// gives its single 5 V range for both sets.
TEST(InputRanges, TextsAndFullScalesByModel) {
  struct Case { int model, set; std::vector<std::string> texts; std::vector<double> fullScale; };
  const Case cases[] = {
      {kModel918, 0, {"5V"}, {5}},
      {kModel918, 1, {"5V"}, {5}},
      {kModel919, 1, {"5V", "2.5V", "1.25V", "0.625V"}, {5, 2.5, 1.25, 0.625}},
      {kModel919, 0, {"5V", "2.5V", "1.25V", "0.625V"}, {5, 1, 0.1, 0.01}},
      {kModel913, 1, {"10V", "5.0V", "2.5V", "1.25V"}, {10, 5, 2.5, 1.25}},
      {kModel915, 0, {"10V", "1V", "100mV", "10mV"}, {10, 1, 0.1, 0.01}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.model << "/" << c.set);
    std::vector<std::string> texts;
    std::vector<double> fs;
    for (const InputRange& r : InputRanges(c.model, c.set)) {
      texts.push_back(r.text);
      fs.push_back(r.fullScale);
    }
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(fs, c.fullScale);
  }
  EXPECT_EQ(FullScale(kModel918, 0, 3), 5);  // a KX-918 has one range whatever the index
}

TEST(Calibration, TwoPointsGiveSlopeAndOffsetThatShowThemAgain) {
  // The slope is in units per count, with 8192 counts at full scale: 100 / 8192 = 0.01220703125.
  // On the 10 V range, 10 V is 8192 counts, which gives 100 again.
  const Calibration cal = TwoPointCalibration(0, 10, 0, 100, 10);
  EXPECT_DOUBLE_EQ(cal.offset, 0);
  EXPECT_DOUBLE_EQ(cal.slope, 0.01220703125);
  EXPECT_DOUBLE_EQ(CalibratedValue(0, 10, cal.slope, cal.offset), 0);
  EXPECT_DOUBLE_EQ(CalibratedValue(10, 10, cal.slope, cal.offset), 100);

  // Each model's ranges save and show a calibration alike (also a KX-919's first range set).
  for (int model : {kModel913, kModel918, kModel919}) {
    // Saving turns the two points into slope and offset, and loading turns those back into values
    // at the calibrator volts, so both must use the same full scale for the model. Here 200 degC
    // over 4 V is 50 per volt, a line that passes -45 at 0 V.
    KX_913 config;
    config.gainRangeSet = 0;
    ChannelFields f;
    f.loVolts = 0.5;
    f.hiVolts = 4.5;
    f.loValue = -20;
    f.hiValue = 180;
    f.units = "degC";
    // The field functions count channels from 0 and config.channel() counts from 1, so index 4 is
    // channel 5.
    SaveChannelFields(config, 4, f, model, 300);
    const ChannelFields shown = LoadChannelFields(config, 4, model);
    EXPECT_NEAR(shown.loValue, -20, 1e-9) << model;
    EXPECT_NEAR(shown.hiValue, 180, 1e-9) << model;
    EXPECT_EQ(shown.units, "degC");
  }

  EXPECT_EQ(ValidateCalibration(1, 1, 0, 5), kEqualCalibratorVolts);
  EXPECT_EQ(ValidateCalibration(1, 2, 5, 5), kEqualCalibratedValues);
  EXPECT_EQ(ValidateCalibration(1, 2, 0, 5), "");
}

TEST(ChannelFields, SavingADifferentialChannelRecountsAndRescales) {
  KX_913 config;  // 16 enabled
  // 14400 / (15 + 1) is the 900 used in the divider sum below.
  config.burstCounter = 15;
  // Channel 11 is 3 + 8, the - input of the pair being saved, so the save has to clear its own
  // differential mark.
  config.channel(11).differential = true;  // left over on a - input
  ChannelFields f = LoadChannelFields(config, 2, kModel913);
  f.differential = true;
  f.rangeIndex = 2;
  SaveChannelFields(config, 2, f, kModel913, 300);
  EXPECT_TRUE(config.channel(3).differential);
  EXPECT_FALSE(config.channel(11).differential);
  EXPECT_EQ(config.channel(3).gainIndex, 2);
  EXPECT_EQ(config.channelCount, 15);  // channel 11 is now the pair's - input
  EXPECT_EQ(config.srDivider, 30);     // 900 x 15 / 300 - 15
  EXPECT_DOUBLE_EQ(config.sampleRate, 300);

  ChannelFields kx918 = LoadChannelFields(config, 0, kModel918);
  EXPECT_FALSE(kx918.differential);
  // Index 3 has no range of its own on a KX-918, so the save must store 0 instead.
  kx918.rangeIndex = 3;
  SaveChannelFields(config, 0, kx918, kModel918, 300);
  EXPECT_EQ(config.channel(1).gainIndex, 0);
  EXPECT_FALSE(DifferentialAllowed(kModel919));
  EXPECT_TRUE(DifferentialAllowed(kModel915));
}

TEST(ChannelFields, NextAndPreviousWrapAroundTheModelsChannels) {
  struct Case { int index, step, model, next; };
  for (const Case& c : {Case{15, 1, kModel913, 0}, {0, -1, kModel913, 15}, {7, 1, kModel918, 0},
                        {0, -1, kModel918, 7}, {4, 1, kModel919, 5}})
    EXPECT_EQ(StepChannelIndex(c.index, c.step, c.model), c.next) << c.index << " " << c.step;
}

}  // namespace
}  // namespace kx::dm
