// Readout and status-line texts against texts written out by hand.
#include "playback/marks/readout_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace kx::pb {
namespace {

// The expected dates are written in UTC. tzset makes the C library take up the changed TZ, without
// which the texts would depend on the machine's time zone.
class ReadoutText : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

// Rounding comes before the split into minutes: 119.96 becomes 120.0 and then 2:00.0, not 1:60.0.
// A value that rounds to zero loses its minus sign, as -0.04 does. The fields are 11 characters
// wide in both forms, which the status line's columns rely on.
TEST_F(ReadoutText, SecondsInMinutesAndSecondsOrAsAValue) {
  TimeTextOptions minutes;
  minutes.minutesSeconds = true;
  EXPECT_EQ(FormatSeconds(minutes, 125.5), "    2:05.5 ");
  EXPECT_EQ(FormatSeconds(minutes, -0.04), "    0:00.0 ");
  EXPECT_EQ(FormatSeconds(minutes, -61.0), "   -1:01.0 ");
  EXPECT_EQ(FormatSeconds(minutes, 119.96), "    2:00.0 ");
  TimeTextOptions plain;
  plain.timeDecimals = 3;
  EXPECT_EQ(FormatSeconds(plain, 1.5), "     1.500 ");
}

TEST_F(ReadoutText, TimePerDivisionCarriesItsBlanksBehindTheUnit) {
  TimeTextOptions o;
  o.timeDecimals = 2;
  EXPECT_EQ(FormatTimePerDiv(o, 0.01, 4, 1), "T: 0.80 SEC/DIV      ");
  o.milliseconds = true;
  o.timeDecimals = 0;
  EXPECT_EQ(FormatTimePerDiv(o, 0.01, 1, 2), "T: 100 mS /DIV       ");
}

TEST_F(ReadoutText, CursorDateAndTimeWithMicroseconds) {
  TimeTextOptions o;
  // The time is fixed point: whole seconds in the upper 32 bits and the fraction, in units of
  // 2^-32 s, in the lower 32.
  const std::uint64_t t = (std::uint64_t(1600000000) << 32) | 0x80000000u;  // half a second
  EXPECT_EQ(FormatSampleTimeText(o, t), "C: 09-13-20 12:26:40");
  o.fractionalSeconds = true;
  EXPECT_EQ(FormatSampleTimeText(o, t), "C: 09-13-20 12:26:40.500000");
  // The largest fraction rounds to 1000000 microseconds, which has to carry into the seconds: 40
  // becomes 41.000000.
  EXPECT_EQ(FormatSampleTimeText(o, (std::uint64_t(1600000000) << 32) | 0xFFFFFFFFu),
            "C: 09-13-20 12:26:41.000000");
}

// The line is built of fixed fields, so the checks cut it by position: the mode at 0, the live
// value at 5 with its unit at 16, the marker value at 24 with its unit at 35, the end-of-file
// percentage at 43 and the time field at 54.
TEST_F(ReadoutText, StatusLineFieldsStandInTheirColumns) {
  StatusLineInput in;
  in.compression = 4;
  in.method = 3;
  in.sampleInterval = 0.01;
  in.time.timeDecimals = 2;
  in.eofOn = false;
  in.timeField = 3;
  const std::string line = StatusLineText(in);
  //                 0    5          16      24         35      43    49   54
  EXPECT_EQ(line, std::string("MxMn        off SEC(TBF)       off SEC(TM)   off %EOF ")
                      .append("T: 0.80 SEC/DIV      ")
                      .append(19, ' '));
  in.dataCursorOn = false;
  EXPECT_EQ(StatusLineText(in).substr(0, 5), "BASE ");
  in.dataCursorOn = true;
  // At compression 1 the mode field reads DATA instead of the MxMn seen at compression 4 with the
  // same method.
  in.compression = 1;
  in.timeField = 1;
  in.startTime = 1600000000;
  in.eofOn = true;
  in.time.milliseconds = true;
  const std::string started = StatusLineText(in);
  EXPECT_EQ(started.substr(0, 5), "DATA ");
  EXPECT_EQ(started.substr(16, 8), "MS(TBF) ");
  EXPECT_EQ(started.substr(35, 8), "MS(TM)  ");
  // With the percentage switched on but no value yet, blanks take the place of "off" and the width
  // stays 11.
  EXPECT_EQ(started.substr(43, 11), "      %EOF ");
  EXPECT_EQ(started.substr(54), "S: 09-13-20 12:26:40 T: 200.00 mS /DIV    ");
  in.timeField = 0;
  in.time.fractionalSeconds = true;
  // With no cursor time to show, its place is left blank. With microseconds that text takes 27
  // characters and a blank, so the time per division starts 28 columns on.
  EXPECT_EQ(StatusLineText(in).substr(54, 29), std::string(28, ' ').append("T"));
}

TEST_F(ReadoutText, LiveAndMarkerValues) {
  TimeTextOptions o;
  o.timeDecimals = 1;
  ReadoutPoint p;
  p.channels = 2;
  p.sampleInterval = 0.5;
  p.sample = 40;        // scan 20: 10 s
  p.markerSample = 40;  // at the marker itself
  p.displayedCount = 1000;
  // A sample word carries its count above two flag bits, so this is count 500 with flags 01. The
  // flags must not enter the value.
  p.markerWord = 500 * 4 + 1;
  p.slope = 0.01;
  p.intercept = 0;
  p.channelDecimals = 2;
  EXPECT_EQ(LiveValueText(0, o, p), "      10.0 ");
  // The difference from the marker is (1000 - 500) x 0.01 = 5.00, and the percent change is 100 x
  // 5 / 5 = 100.00.
  EXPECT_EQ(LiveValueText(1, o, p), "      5.00 ");
  EXPECT_EQ(LiveValueText(2, o, p), "    100.00 ");
  // A slope needs a time difference. At the marker itself that is zero, so the field shows its
  // fixed text instead of a division by zero.
  EXPECT_EQ(LiveValueText(3, o, p), kFieldOn);
  EXPECT_EQ(MarkerValueText(0, o, p), "       0.0 ");
  EXPECT_EQ(MarkerValueText(2, o, p), kFieldOn);
  EXPECT_EQ(MarkerValueText(3, o, p), kFieldOn);
  // Sample 48 is scan 24, so the cursor stands 4 scans or 2 s before the marker. The time and the
  // scan count are negative, while the rate (1 / 2 s = 0.5) and the rate per minute (60 / 2 = 30)
  // are given without a sign. The live slope is 5 / -2 = -2.5.
  p.markerSample = 48;  // four scans later: 2 s before it
  EXPECT_EQ(MarkerValueText(0, o, p), "      -2.0 ");
  EXPECT_EQ(MarkerValueText(1, o, p), "        -4 ");
  EXPECT_EQ(MarkerValueText(2, o, p), " 5.000E-01 ");
  EXPECT_EQ(MarkerValueText(3, o, p), " 3.000E+01 ");
  EXPECT_EQ(LiveValueText(3, o, p), "-2.500E+00 ");
  // Count 0 with flags 01 and an intercept of 0 gives a base of exactly zero.
  p.markerWord = 1;  // the base of the percent change is 0
  EXPECT_EQ(LiveValueText(2, o, p), kFieldOverflowed);
  // Samples are two bytes wide: 50 x 2 of 400 bytes is 25 percent.
  EXPECT_EQ(EofValueText(50, 400), " 25.0 ");
}

// Under every display time setting, each time on the status line, read in the unit its label
// states, is the time worked out from the scans: cursor at scan 251 and marker at scan 20 of a file
// at 0.5 s per scan.
TEST_F(ReadoutText, EveryTimeOnTheStatusLineIsInTheUnitItsLabelStates) {
  // Turns a field back into seconds. The sign is looked for in the text, because the minutes of a
  // time such as -0:30 parse as a zero whose sign would not reach the seconds.
  const auto seconds = [](std::string field, const std::string& label) {
    const auto colon = field.find(':');
    double value = colon == std::string::npos
                       ? std::strtod(field.c_str(), nullptr)
                       : std::strtod(field.c_str(), nullptr) * 60 +
                             (field.find('-') != std::string::npos ? -1 : 1) * std::strtod(field.c_str() + colon + 1, nullptr);
    if (label.rfind("MS(", 0) == 0) value /= 1000;
    else EXPECT_EQ(label.rfind("SEC(", 0), 0u) << label;
    return value;
  };
  for (const bool ms : {false, true}) {
    for (const bool minutes : {false, true}) {
      StatusLineInput in;
      in.sampleInterval = 0.5;
      in.time.timeDecimals = 1;
      in.time.milliseconds = ms;
      in.time.minutesSeconds = minutes;
      in.timeField = 3;
      in.markerOn = true;
      ReadoutPoint p;
      p.channels = 2;
      p.sampleInterval = 0.5;
      p.sample = 2 * 251;
      p.markerSample = 2 * 20;
      const std::string line = StatusLineWithReadouts(in, p, CursorReadouts{});
      const std::string what = std::string(ms ? "ms" : "s") + (minutes ? " with minutes: " : ": ") + line;
      // Scan 251 x 0.5 s is 125.5 s, and the marker at scan 20 is 10 s, which leaves 115.5 s. The
      // tolerance is half of the last decimal shown in seconds.
      EXPECT_NEAR(seconds(line.substr(5, 11), line.substr(16, 8)), 125.5, 0.05) << what;
      EXPECT_NEAR(seconds(line.substr(24, 11), line.substr(35, 8)), 115.5, 0.05) << what;
      // The labels must not change when values are filled in, or a value would briefly stand
      // beside the wrong unit.
      in.markerOn = false;  // the labels drawn before any value
      const std::string labels = StatusLineText(in);
      EXPECT_EQ(labels.substr(16, 8), line.substr(16, 8)) << what;
      EXPECT_EQ(labels.substr(35, 8), line.substr(35, 8)) << what;
    }
  }
}

// Sample 40 of two channels is scan 20, or 10.0 s. The marker is at scan 10, so the distance is 10
// samples, and 40 x 2 of 400 bytes is 20.0 percent.
TEST_F(ReadoutText, TheStatusLineWithTheValuesAtTheCursor) {
  StatusLineInput in;
  in.sampleInterval = 0.5;
  in.time.timeDecimals = 1;
  in.timeField = 0;
  in.markerOn = true;
  in.markerKind = 1;
  in.liveKind = 1;  // difference from the marker: needs a real channel
  ReadoutPoint p;
  p.channels = 2;
  p.sampleInterval = 0.5;
  p.sample = 40;
  p.markerSample = 20;
  p.displayedCount = 600;
  p.markerWord = 500 * 4;
  p.slope = 0.5;
  p.channelDecimals = 1;
  CursorReadouts r;
  r.dataBytes = 400;
  r.cursorTime = std::uint64_t(1600000010) << 32;
  const std::string line = StatusLineWithReadouts(in, p, r);
  EXPECT_EQ(line.substr(0, 54), std::string("DATA       10.0 SEC(TBF)        10 SMP(TM)  20.0 %EOF "));
  EXPECT_EQ(line.substr(54, 21), "C: 09-13-20 12:26:50 ");
  // Until a real channel is selected the live field falls back to the time. Now it shows the
  // difference (600 - 500) x 0.5 = 50.0.
  r.realChannelSelected = true;
  EXPECT_EQ(StatusLineWithReadouts(in, p, r).substr(5, 19), "      50.0 DATA-TM ");
}

TEST_F(ReadoutText, StripLabelsUnitsAndAcquisitionInputs) {
  // Strips and channels are shown counting from one. The tenth strip is written A to stay one
  // character wide, and a strip without a channel (-1) shows 0.
  EXPECT_EQ(StripLabelText(0, 2, 8), "1=3 ");
  EXPECT_EQ(StripLabelText(9, -1, 8), "A=0 ");
  EXPECT_EQ(StripLabelText(1, 99, 120), "2=100");
  ChannelRecord r{};
  // Copies two bytes without a terminator into a zeroed record, so the rest of the tag is zero and
  // must come out as blanks.
  std::memcpy(r.unitTag, "mV", 2);
  EXPECT_EQ(FormatUnitsTag(r), "  mV  ");
  AcquisitionNaming naming;
  naming.records = 36;
  const struct {
    std::uint8_t physical;
    std::uint16_t mode;
    const char* name;
  } cases[] = {
      {3, 0, "3"}, {33, 0, "A1"}, {72, 0, "B8"}, {5, 0x2500, "5R"}, {5, 0x2600, "5C"},
      {5, 0x2000, "5I"}, {5, 0x4000, "5D"}, {7 * 32 + 1, 0, "G1"},
  };
  // Physical numbers above 32 get a letter for their group of 32: 72 is 2 x 32 + 8, so B8. The
  // mode can add a letter behind the number.
  for (const auto& c : cases) {
    r.physicalChannel = c.physical;
    r.channelMode = c.mode;
    // The cast makes a failure print the number, since a uint8_t would be streamed as a character.
    EXPECT_EQ(FormatAcquisitionChannel(r, naming), c.name) << int(c.physical);
  }
  // Zero-based numbering in groups of 16: the ninth letter after A is J (I is left out).
  naming.zeroBased = true;
  r.channelMode = 0;
  r.physicalChannel = 3;
  EXPECT_EQ(FormatAcquisitionChannel(r, naming), "2");
  // 145 is 9 x 16 + 1: the ninth group, and its first input, which counts as 0.
  r.physicalChannel = 16 * 9 + 1;
  EXPECT_EQ(FormatAcquisitionChannel(r, naming), "J0");
}

}  // namespace
}  // namespace kx::pb
