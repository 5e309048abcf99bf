// The input-unit rule table: one hand-computed line per rule, the decimals, and the counts of
// the input top and bottom of every line.
#include "playback/calibration/channel_units.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/data_file_header.h"
#include "playback/file/open_file_state.h"

namespace kx::pb {
namespace {

// Builds zeroed channel records with just the fields the rules read, passes them with hand-filled
// header fields to ComputeChannelUnits, and compares the resulting line with a literal one. The
// table test also sends the top, bottom and offset back through InputToCounts, so a line whose
// slope and limits disagree fails even when its numbers look right. A second test formats counts
// with the computed decimals. The last one goes through OpenFileState instead, where the same
// inputs have to be read out of the file image.
ChannelRecord Record(std::uint8_t physical, std::uint8_t gainRange, std::uint16_t mode, const char* tag = "Volt") {
  ChannelRecord r{};
  r.calSlope = 1;
  r.physicalChannel = physical;
  r.gainRange = gainRange;
  r.channelMode = mode;
  std::memcpy(r.unitTag, tag, 4);
  return r;
}

// The expected line of one case. perCount is compared with the slope and offset with the intercept
// of the computed units, so offset is the input level at count 0: 8192 for the counter, whose 0 to
// 16384 is centred there.
struct Row {
  const char* name;
  ChannelRecord record;
  UnitFileFields file;
  const char* unit;
  double top, bottom, perCount, offset;
  bool unipolar;
  int decimals;
};

// The values are flags, record count, rate divisor and seconds per scan; fullScaleFactor keeps its
// default of 1. The divisor and interval matter to the frequency rule: 4 x 0.5 / 0.001 = 2000 Hz,
// or 120000 CPM.
const UnitFileFields kPlain{0, 8, 4, 0.001};
// Flag value 0x8 puts 2 into bits 2-3, which selects thermocouple table 2.
const UnitFileFields kTable2{0x8, 8, 4, 0.001};
// With 30 records input 20 keeps its own number and reaches the high-input line, while input 40
// with the 8 records of kPlain comes out on the same line as input 3.
const UnitFileFields kWide{0, 30, 4, 0.001};
const UnitFileFields kFahrenheit{0x4, 8, 4, 0.001};

// The decimals follow from units per count: 5 / 8192 = 0.00061 has a log10 of about -3.2, its
// floor is -4, so the readout has 4 decimals. A slope of 1 or more gives 0 decimals.
TEST(ChannelUnits, EveryRuleOfTheTable) {
  // The degree sign is a literal of its own because a hex escape takes in the hex digits that
  // follow it, and both C and F are hex digits.
  const Row rows[] = {
      {"counter", Record(1, 0, 0x2600), kPlain, "Cnts", 16384, 0, 1, 8192, true, 0},
      {"rate Hz, gain 2", Record(1, 0x01, 0x2500), kPlain, "Hz  ", 10000, 0, 10000.0 / 16384, 5000, true, 1},
      {"rate CPM", Record(1, 0x10, 0x2500), kPlain, "CPM ", 1200000, 0, 1200000.0 / 16384, 600000, true, 0},
      {"digital", Record(1, 0, 0x2000), kPlain, "LSB ", 128, -128, 1.0 / 64, 0, false, 2},
      {"digital 0x6000", Record(1, 0, 0x6000), kPlain, "LSB ", 128, -128, 1.0 / 64, 0, false, 2},
      {"thermocouple low input", Record(3, 0, 0x8000), kPlain, "\xB0" "C  ", 121.9772, -121.9772, 121.9772 / 8192, 0, false, 2},
      {"thermocouple table 2", Record(3, 0, 0x8000), kTable2, "\xB0" "C  ", 115.2563, -115.2563, 115.2563 / 8192, 0, false, 2},
      {"thermocouple high input", Record(20, 0, 0x8000), kWide, "\xB0" "C  ", 246.2786, -246.2786, 246.2786 / 8192, 0, false, 2},
      {"thermocouple input masked low", Record(40, 0, 0x8000), kPlain, "\xB0" "C  ", 121.9772, -121.9772, 121.9772 / 8192, 0, false, 2},
      {"thermocouple nibble 1", Record(3, 0x01, 0x8000), kTable2, "\xB0" "C  ", 400, -400, 400.0 / 8192, 0, false, 2},
      {"thermocouple nibble 5", Record(3, 0x05, 0x8000), kPlain, "\xB0" "C  ", 1232.333, -1232.333, 1232.333 / 8192, 0, false, 1},
      {"type K table", Record(3, 0, 0x9060), kPlain, "\xB0" "C  ", 1232.0653312, -1232.0653312, 1232.0653312 / 8192, 0, false, 1},
      {"linearised J", Record(3, 0, 0x9048), kPlain, "\xB0" "C  ", 1200, -210, 1410.0 / 16384, 495, false, 2},
      {"linearised B", Record(3, 0, 0x9008), kPlain, "\xB0" "C  ", 1820, 250, 1570.0 / 16384, 1035, false, 2},
      {"linearised J in F", Record(3, 0, 0x9048), kFahrenheit, "\xB0" "F  ", 2192, -346, 1.8 * 1410 / 16384, 923, false, 1},
      {"frequency Hz", Record(1, 0, 0x0400, "Hz  "), kPlain, "Hz  ", 2000, 0, 2000.0 / 16384, 1000, true, 1},
      {"frequency CPM", Record(1, 0, 0x0400, "rpm "), kPlain, "CPM ", 120000, 0, 120000.0 / 16384, 60000, true, 0},
      {"volts range 0", Record(1, 0, 0), kPlain, "Volt", 5, -5, 5.0 / 8192, 0, false, 4},
      {"volts range 1", Record(1, 0x10, 0), kPlain, "Volt", 10, -10, 10.0 / 8192, 0, false, 3},
      {"volts gain 10", Record(1, 0x03, 0), kPlain, "Volt", 0.5, -0.5, 0.5 / 8192, 0, false, 5},
      {"volts unipolar", Record(1, 0x80, 0), kPlain, "Volt", 5, 0, 5.0 / 16384, 2.5, true, 4},
      {"volts second row", Record(1, 0x20, 0x0002), kPlain, "Volt", 256, -256, 256.0 / 8192, 0, false, 2},
      {"range code 7", Record(1, 0x70, 0), kPlain, "%FS ", 100, -100, 100.0 / 8192, 0, false, 2},
      {"unused input", Record(0, 0, 0), kPlain, "%FS ", 100, -100, 100.0 / 8192, 0, false, 2},
      {"unused unipolar", Record(0, 0x80, 0), kPlain, "%FS ", 100, 0, 100.0 / 16384, 50, true, 3},
      {"nonlinear never unipolar", Record(1, 0x80, 0x1000), kPlain, "%FS ", 100, -100, 100.0 / 8192, 0, false, 2},
  };
  for (const Row& row : rows) {
    const ChannelUnits c = ComputeChannelUnits(row.record, row.file);
    EXPECT_EQ(c.units.unitText, row.unit) << row.name;
    EXPECT_NEAR(c.units.top, row.top, 1e-9) << row.name;
    EXPECT_NEAR(c.units.bottom, row.bottom, 1e-9) << row.name;
    EXPECT_NEAR(c.units.slope, row.perCount, 1e-12) << row.name;
    EXPECT_NEAR(c.units.intercept, row.offset, 1e-9) << row.name;
    EXPECT_EQ(c.units.unipolar, row.unipolar) << row.name;
    EXPECT_EQ(c.decimals, row.decimals) << row.name;
    // The ends must land on 8192 and -8192 for unipolar lines too: 0 to 5 V has offset 2.5, so 0 V
    // is -2.5 / (5 / 16384) = -8192.
    EXPECT_NEAR(InputToCounts(c.units.top, c.units), 8192, 1e-6) << row.name;
    EXPECT_NEAR(InputToCounts(c.units.bottom, c.units), -8192, 1e-6) << row.name;
    EXPECT_NEAR(InputToCounts(c.units.intercept, c.units), 0, 1e-6) << row.name;
  }
}

// A count is turned into a level by slope and offset before it is rounded: 4096 x 5 / 8192 = 2.5,
// shown with the 4 decimals of the 5 V line as 2.5000.
TEST(ChannelUnits, InputLevelTexts) {
  const struct {
    ChannelRecord record;
    UnitFileFields file;
    double count;
    const char* text;
  } cases[] = {
      {Record(1, 0, 0), kPlain, 4096, "2.5000"},
      {Record(1, 0, 0), kPlain, -8192, "-5.0000"},
      {Record(1, 0, 0x2600), kPlain, 0, "8192"},
      {Record(3, 0, 0x9048), kFahrenheit, -8192, "-346.0"},
      {Record(0, 0x80, 0), kPlain, -8192, "0.000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InputLevelText(c.count, ComputeChannelUnits(c.record, c.file)), c.text) << c.count;
  }
}

TEST(ChannelUnits, TakesTheOpenFilesHeaderAndRecord) {
  OpenFileState file;
  file.R = 2;
  file.setField<std::uint16_t>(2, 8);
  file.setField<double>(28, 0.002);
  const ChannelRecord r = Record(1, 0, 0x0400, "Hz  ");
  // Channel positions count from 0, so the record of channel 1 starts one record length after the
  // header.
  std::memcpy(file.image.data() + DATA_FILE_HEADER_BYTES + CHANNEL_RECORD_BYTES, &r, sizeof r);
  const ChannelUnits c = ComputeChannelUnits(file, 1);
  EXPECT_EQ(c.units.unitText, "Hz  ");
  EXPECT_DOUBLE_EQ(c.units.top, 2000);  // 8 x 0.5 / 0.002
}

}  // namespace
}  // namespace kx::pb
