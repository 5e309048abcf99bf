// The channel settings listing, its clipboard text and the Next/Previous buttons, against texts
// and states written out by hand.
#include "playback/marks/settings_listing.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kx::pb {
namespace {

// Values are shortened to at most seven digits, without trailing zeros or a zero before the point.
// Small values keep seven decimals, so 1/30000 shows just three of its digits, and 1e9 goes over
// to an exponent.
TEST(SettingsListing, SignificantRates) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1 / 0.004, "250"}, {1 / 3.0, ".3333333"}, {1 / 30000.0, ".0000333"}, {0.5, ".5"},
      {123.0, "123"},     {1000.5, "1000.5"},    {0.00123, ".00123"},       {1e9, "1.e+09"},
      {0.0, "0"},         {-2.0, "-2"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSignificant(c.value), c.text) << c.value;
}

// A complete input whose rows are known by hand. Tests that need another case copy it and change
// single fields.
ChannelSettingsInput Input() {
  ChannelSettingsInput in;
  in.channel = 2;
  in.record.physicalChannel = 3;
  in.record.calSlope = 0.001;
  in.record.calIntercept = 1.0;
  std::memcpy(in.record.unitTag, "mV  ", 4);
  in.record.channelMode = 0x9000 | (3 << 5) | 0x0300;  // K thermocouple, RMS
  in.record.packedDivisor = 4;
  in.sampleInterval = 0.004;
  // The divisor in the record counts when this is set. The later test clears it and expects a
  // divisor of 1, although the record still holds 4.
  in.packed = true;
  in.gain = 10;
  in.levels = {"Volt", 0.5, -0.5, 4};
  in.readoutDecimals = 3;
  in.annotation = "pump";
  in.filePath = "/data/RUN.KVR";
  return in;
}

TEST(SettingsListing, TwentyRowsAndSixteenClipboardLines) {
  const std::vector<std::string> rows = ChannelSettingsRows(Input());
  // The derived rows are 1 / 0.004 = 250 Hz, 250 / 4 = 62.5 Hz, and the range 0.001 x 8192 + 1 =
  // 9.192 down to 0.001 x -8192 + 1 = -7.192.
  const std::vector<std::string> expected = {
      "Playback channel\t3", "Acquisition channel\t3", "", "Sample rate (Hz)\t250",
      "Sample rate divisor\t4", "Effective sample rate (Hz)\t62.5", "",
      "Acquisition method\tRMS", "Input type\tK Thermocouple", "Gain\t10",
      "Input level top\t0.5000", "Input units\tVolt", "Input level bottom\t-0.5000", "",
      "Dynamic range top\t9.192", "Engineering units\tmV", "Dynamic range bottom\t-7.192", "",
      "User annotation\tpump", "File\t/data/RUN.KVR"};
  EXPECT_EQ(rows, expected);
  std::string clip;
  for (const auto& r : expected) {
    // The four empty rows space the listing on screen and are left out of the clipboard text, so
    // 20 rows become 16 lines.
    if (!r.empty()) clip += r + "\r\n";
  }
  EXPECT_EQ(SettingsClipboardText(rows), clip);
  int lines = 0;
  for (std::size_t at = 0; (at = clip.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  EXPECT_EQ(lines, 16);
}

TEST(SettingsListing, InputTypesMethodsAndAMissingInput) {
  const struct {
    std::uint16_t mode;
    const char* type;
    const char* method;
  } cases[] = {
      {0x8000, "Thermocouple", "Average"}, {0x2500, "Rate", "Last Point"},
      {0x2600, "Count", "Last Point"},    {0x1000, "Nonlinear", "Average"},
      {0x2800, "Digital", "Last Point"}, {0x0400, "Linear", "Frequency"},
      {0x0800, "Linear", "Last Point"},   {0x0700, "Linear", "Average"},
  };
  for (const auto& c : cases) {
    ChannelSettingsInput in = Input();
    in.record.channelMode = c.mode;
    // Physical channel 0 stands for no input and is listed as None, while the other rows are still
    // filled.
    in.record.physicalChannel = 0;
    in.packed = false;
    const auto rows = ChannelSettingsRows(in);
    // Rows are picked by position, so a row inserted above them shifts these checks.
    EXPECT_EQ(rows[8], std::string("Input type\t") + c.type) << c.mode;
    EXPECT_EQ(rows[7], std::string("Acquisition method\t") + c.method) << c.mode;
    EXPECT_EQ(rows[1], "Acquisition channel\tNone");
    EXPECT_EQ(rows[4], "Sample rate divisor\t1");
  }
}

// The button state carries over from call to call, so the order of the steps matters. Channel 1 of
// three, reached by going forward, keeps Next as the default button; reached by going back, it
// keeps Previous.
TEST(SettingsListing, NextAndPreviousButtons) {
  NavButtons one;
  UpdateNextPrevButtons(one, 0, 0, true, 1);
  EXPECT_FALSE(one.nextEnabled);
  EXPECT_FALSE(one.previousEnabled);

  NavButtons b;  // three channels, started on the first
  UpdateNextPrevButtons(b, 0, 0, true, 3);
  EXPECT_TRUE(b.nextEnabled);
  EXPECT_FALSE(b.previousEnabled);
  UpdateNextPrevButtons(b, 1, +1, true, 3);
  EXPECT_TRUE(b.previousEnabled);
  EXPECT_EQ(b.defaultId, kNextButtonId);
  UpdateNextPrevButtons(b, 2, +1, true, 3);
  EXPECT_FALSE(b.nextEnabled);
  // Next has just been disabled here, so the default and the focus have to move to the button that
  // still works.
  EXPECT_EQ(b.defaultId, kPreviousButtonId);
  EXPECT_EQ(b.focusId, kPreviousButtonId);
  UpdateNextPrevButtons(b, 1, -1, true, 3);
  EXPECT_TRUE(b.nextEnabled);
  EXPECT_EQ(b.defaultId, kPreviousButtonId);
  UpdateNextPrevButtons(b, 0, -1, true, 3);
  EXPECT_FALSE(b.previousEnabled);
  EXPECT_EQ(b.defaultId, kNextButtonId);
  EXPECT_EQ(b.focusId, kNextButtonId);

  NavButtons t;  // the transform entry (index 3) comes before channel 0
  // Index 3 equals the channel count and would look like a place past the last channel, yet it is
  // the first entry here, so there is nothing before it.
  UpdateNextPrevButtons(t, 3, 0, false, 3);
  EXPECT_FALSE(t.previousEnabled);
  UpdateNextPrevButtons(t, 0, +1, false, 3);
  EXPECT_TRUE(t.previousEnabled);
  UpdateNextPrevButtons(t, 3, -1, false, 3);
  EXPECT_FALSE(t.previousEnabled);
}

}  // namespace
}  // namespace kx::pb
