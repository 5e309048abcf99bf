// Number formats of the display and its status lines, label texts and the frame-rate readout.
#include "acquisition/display/number_formats.h"

#include <gtest/gtest.h>

namespace kx::acq {
namespace {

// Pins the exact text, padding included, that the display's formatters produce for values, rates,
// time per division, labels and the frame rate. Most expectations are whole fixed-width strings,
// so a changed space fails a test just as a changed digit does. The tests share no state and call
// the formatters directly with plain values.
TEST(DisplayNumberFormats, DecimalPlaces) {
  // The count reaches the first significant digit: 20 / 32768 is about 0.0006, so 4 places. The
  // sign is ignored, and zero needs none.
  EXPECT_EQ(DecimalPlacesFor(20.0 / 32768), 4);
  EXPECT_EQ(DecimalPlacesFor(0.5), 1);
  EXPECT_EQ(DecimalPlacesFor(1.0), 0);
  EXPECT_EQ(DecimalPlacesFor(250.0), 0);
  EXPECT_EQ(DecimalPlacesFor(-0.003), 3);
  EXPECT_EQ(DecimalPlacesFor(0.0), 0);
}

TEST(DisplayNumberFormats, FixedFieldsPutThePointInPlace) {
  struct Case {
    int decimals;
    double value;
    const char* text;
  } cases[] = {
      {2, 0.25, "       .25 "},
      {2, 0.05, "       .05 "},
      {0, 5, "        5. "},
      {2, -1.5, "     -1.50 "},
      {2, -0.001, "       .00 "},      // rounds to zero: no sign
      {3, 12.3456, "    12.346 "},
      {1, -0.26, "       -.3 "},
      {0, 123456789, "123456789. "},
      {4, 0.0006, "     .0006 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string s = FormatFixed(c.decimals, c.value);
    // Ten places for the number, right-aligned, then a space; the point stays even with 0
    // decimals, and a zero before it is dropped.
    EXPECT_EQ(s.size(), 11u);
    EXPECT_EQ(s, std::string(c.text).substr(0, 11));
  }
}

TEST(DisplayNumberFormats, ValuesThatDoNotFitUseExponentForm) {
  EXPECT_EQ(FormatFixed(0, 12345678901.0), " 1.235E+10 ");  // 11 digits before the point
  EXPECT_EQ(FormatFixed(10, 0.5), " 5.000E-01 ");            // decimals not fewer than the width
  // With two decimals this would need 13 characters, more than the ten available.
  EXPECT_EQ(FormatFixed(2, -123456789.0), "-1.235E+08 ");
  EXPECT_EQ(FormatExponent(1e-120), " 0.000E+00 ");
  // A three-digit exponent uses up the trailing space, keeping the length at 11.
  EXPECT_EQ(FormatExponent(1e120), " 1.000E+120");
  EXPECT_EQ(FormatExponent(-2.5), "-2.500E+00 ");
}

TEST(DisplayNumberFormats, RateValues) {
  struct Case {
    double value;
    bool burst;
    const char* text;
  } cases[] = {
      {0.005, false, ".005"}, {0.05, false, ".05"},   {0.5, false, ".5"},
      {600, false, "600"},    {12.5, false, "12.5"}, {1234.5678, false, "1234.57"},
      {1234.5678, true, "1234.568"}, {0.0123, false, ".0123"}, {0, false, "0"},
  };
  // Burst rates keep seven significant digits and others six: 1234.568 against 1234.57.
  for (const Case& c : cases) EXPECT_EQ(FormatRateValue(c.value, c.burst), c.text) << c.value;
  EXPECT_EQ(RateField(0.005, false), ".005   ");
  // The burst field is one character wider, 8 instead of 7.
  EXPECT_EQ(RateField(0.005, true), ".005    ");
}

TEST(DisplayNumberFormats, TimePerDivision) {
  // 1 sample per column, 100 samples/s over 1 channel: 0.2 s per division of 20 columns.
  EXPECT_EQ(TimePerDivisionText(1, 100, 1, 1), "sec/DIV: 0.2       ");
  EXPECT_EQ(TimePerDivisionText(1, 10000, 1, 1), "ms /DIV: 2         ");
  EXPECT_EQ(TimePerDivisionText(100, 1, 1, 1), "min/DIV: 33.3      ");
  // 20 columns x 1000 samples x 10 channels at 1 sample/s are 200000 s, or 55.6 hours.
  EXPECT_EQ(TimePerDivisionText(1000, 1, 10, 1), "hr /DIV: 55.6      ");
  EXPECT_EQ(TimePerDivisionText(1, 1e7, 1, 1), "us /DIV: 2         ");
  // No channels gives an empty text.
  EXPECT_EQ(TimePerDivisionText(1, 100, 0, 1), "");
}

TEST(DisplayNumberFormats, LabelTexts) {
  EXPECT_EQ(WaveformNumberText(0), "1=");
  EXPECT_EQ(WaveformNumberText(8), "9=");
  EXPECT_EQ(WaveformNumberText(9), "A=");
  EXPECT_EQ(WaveformNumberText(31), "W=");
  struct Case {
    int channel, base, perBoard;
    const char* text;
  } cases[] = {{-1, 1, 16, "0  "}, {-1, 0, 16, "   "}, {0, 1, 16, "1  "}, {9, 1, 16, "10 "},
               {15, 0, 16, "15 "}, {40, 1, 32, "A9 "}, {16, 1, 16, "A1 "}, {31, 1, 16, "A16"},
               {17 * 16, 0, 16, "S0 "}};
  // Beyond the first board a letter precedes the number within the board: channel 40 at 32 per
  // board is 8 on board 1, so A9 with base 1. Board 17 shows S, two letters further than a
  // straight count from A. Channel -1 reads 0 with base 1 but blank with base 0, where 0 is a real
  // channel.
  for (const Case& c : cases) EXPECT_EQ(ChannelLabelText(c.channel, c.base, c.perBoard), c.text) << c.channel;
  EXPECT_EQ(UnitTagField("Volt"), " Volt ");
  EXPECT_EQ(UnitTagField("mVolt"), " mVolt");
  EXPECT_EQ(UnitTagField("Newton"), "Newton");
  // The raw count is shown in hexadecimal times four: 0x1234 x 4 = 0x48D0.
  EXPECT_EQ(ValueText(0, 0, 0x1234, true), "       48D0");
  EXPECT_EQ(ValueText(1.5, 1, 0, false), "       1.5 ");
}

TEST(DisplayNumberFormats, FrameRateShowsTicksPerSecondWithTwoDecimals) {
  EXPECT_EQ(FrameRateText(1000), " 20.00    ");  // 20 ticks in one second
  // 20 ticks x 1000 / 4320 ms = 4.63.
  EXPECT_EQ(FrameRateText(4320), "  4.63    ");
  EXPECT_EQ(FrameRateText(40000), "   .50    ");
  // Fast ticks (20 in less than 54 ms) are shown, bounded, never divided by zero.
  EXPECT_EQ(FrameRateText(20), "999.99    ");
  EXPECT_EQ(FrameRateText(53), "377.36    ");
  // No elapsed time gives an empty text instead of the 999.99 bound.
  EXPECT_EQ(FrameRateText(0), "");
}

}  // namespace
}  // namespace kx::acq
