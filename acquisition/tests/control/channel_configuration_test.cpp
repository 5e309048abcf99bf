// The channel table's configuration from a header image: records the device cannot scan are
// dropped, a header without channels enables channel 1, the record count follows the highest
// channel, gains and ranges come from their tables, and the server's own channels replace a
// selection.
#include "acquisition/control/channel_configuration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "acquisition/control/channel_naming.h"
#include "acquisition/control/rate_setup.h"
#include "acquisition/commands/display_mode_commands.h"
#include "acquisition/display/display_modes.h"
#include "acquisition/program/state_queries.h"
#include "acquisition/recording/recording_session.h"
#include "common/input_units.h"
#include "acquisition/tests/support/program_rig.h"

namespace kx::acq {
namespace {

ChannelRecord Record(unsigned number, std::uint8_t gainRange = 0x10) {
  ChannelRecord r{};
  r.physicalChannel = static_cast<std::uint8_t>(number);
  r.gainRange = gainRange;
  return r;
}

void StateFor(ProgramState& s, std::uint8_t letter, std::vector<ChannelRecord> records, unsigned recordRoom = 16) {
  s.configuredLetter = letter;
  s.device.letters = ClassifyDeviceLetter(letter);
  s.header.headerSize = static_cast<std::uint16_t>(112 + 36 * recordRoom);
  s.header.channelCount = static_cast<std::uint16_t>(records.size());
  s.headerRecords = std::move(records);
}

class ChannelConfiguration : public ::testing::Test {
 protected:
  test::MessageRig messages;
};

TEST_F(ChannelConfiguration, UnsupportedRecordsAreDroppedAndTheRestScanInChannelOrder) {
  ProgramState s;
  StateFor(s, '-', {Record(3), Record(0), Record(1), Record(40)});
  // Waveforms 0 to 3 show the records of inputs 1, 3, 40 and the unused one; waveform 4 none.
  const std::uint8_t shown[] = {2, 0, 3, 1, 0xFF};
  std::copy(std::begin(shown), std::end(shown), s.header.waveformChannels);
  ASSERT_EQ(ApplyConfiguration(s, 0), 0);
  EXPECT_EQ(s.scanOrder, (std::vector<unsigned>{0, 2})) << "channel 0 and 40 are gone";
  EXPECT_EQ(s.header.channelCount, 2);
  // Each waveform keeps its channel (now named by scan position); the dropped ones show none.
  const std::vector<std::uint8_t> kept(s.header.waveformChannels, s.header.waveformChannels + 5);
  EXPECT_EQ(kept, (std::vector<std::uint8_t>{0, 1, 0xFF, 0xFF, 0xFF}));
  ASSERT_EQ(messages.texts().size(), 1u) << "the channel the instrument does not have is named";
  EXPECT_NE(messages.texts()[0].find(": 2 of the channels asked for are recorded."), std::string::npos)
      << messages.texts()[0];
}

TEST_F(ChannelConfiguration, AnUnusedRecordIsDroppedWithoutAWord) {
  ProgramState s;
  StateFor(s, '-', {Record(3), Record(0), Record(1)});
  ASSERT_EQ(ApplyConfiguration(s, 0), 0);
  EXPECT_EQ(s.scanOrder, (std::vector<unsigned>{0, 2}));
  EXPECT_TRUE(messages.texts().empty());
}

TEST_F(ChannelConfiguration, TheServersChannelsReplaceTheSelection) {
  ProgramState s;
  s.enabled[40] = true;
  s.scanOrder = {40};
  s.channels[1].calSlope = 5;
  s.channels[1].calIntercept = 2;
  AdoptServerChannels(s, 3);
  EXPECT_EQ(s.scanOrder, (std::vector<unsigned>{0, 1, 2}));
  EXPECT_TRUE(s.enabled[0] && s.enabled[1] && s.enabled[2]);
  EXPECT_FALSE(s.enabled[3] || s.enabled[40]);
  ASSERT_EQ(s.headerRecords.size(), 3u);
  EXPECT_EQ(s.headerRecords[2].physicalChannel, 3);
  EXPECT_EQ(s.channels[1].calSlope, kAdoptedSlope);
  EXPECT_EQ(s.channels[1].calIntercept, 0);
  EXPECT_EQ(s.header.channelCount, 3);
  EXPECT_EQ(s.header.waveformChannels[2], 2);
  EXPECT_EQ(s.header.waveformChannels[3], 0xFF) << "the waveforms beyond the server's channels show nothing";
  EXPECT_EQ(ServerChannelCount(s), 0u) << "no control block, no channels";
}

TEST_F(ChannelConfiguration, NoUsableChannelEnablesTheFirst) {
  ProgramState s;
  StateFor(s, '-', {Record(0), Record(30)});
  ASSERT_EQ(ApplyConfiguration(s, 0), 0);
  EXPECT_EQ(s.scanOrder, std::vector<unsigned>{0});
  EXPECT_EQ(messages.texts(),
            std::vector<std::string>{"First channel was enabled since all channels are on missing multiplexers."});
}

// A header taken as the set-up (a reference file, a file appended to) brings its display mode:
// the display runs in the mode the header tells, whatever mode was chosen before, so that the
// mode shown and the one the recorded file's header tells agree.
TEST_F(ChannelConfiguration, TheDisplayRunsInTheModeOfTheHeaderTaken) {
  const DisplayMode modes[] = {DisplayMode::scroll, DisplayMode::oscilloscope, DisplayMode::triggeredStorage};
  const auto name = [](DisplayMode m) {
    std::string text(DisplayModeName(m));
    return text.substr(0, text.find_last_not_of(' ') + 1);
  };
  for (DisplayMode running : modes) {
    for (DisplayMode inHeader : modes) {
      SCOPED_TRACE(name(running) + " running, " + name(inHeader) + " in the header");
      ProgramState s;
      StateFor(s, '-', {Record(1), Record(2)});
      SetDisplayMode(s, inHeader);  // the header as the other file holds it
      const DataFileHeader taken = s.header;
      SetDisplayMode(s, running);  // the mode the user chose before
      s.header = taken;
      ASSERT_EQ(ApplyConfiguration(s, 0), 0);
      EXPECT_EQ(CurrentDisplayMode(s), inHeader);
      EXPECT_EQ(DisplayModeOfHeader(BuildFileHeader(s).header), CurrentDisplayMode(s)) << "the recorded header's";
    }
  }
}

TEST_F(ChannelConfiguration, RecordCountFollowsTheHighestChannel) {
  struct Case {
    std::vector<unsigned> enabled;  // 0-based channels
    unsigned records;
    std::uint8_t mask;
  };
  const Case cases[] = {{{15}, 29, 0x1F}, {{16}, 144, 0xFF}, {{0, 1, 2}, 29, 0x1F}};
  for (const Case& c : cases) {
    ProgramState s;
    for (unsigned ch : c.enabled) {
      s.enabled[ch] = true;
      s.scanOrder.push_back(ch);
    }
    SetHeaderRecordCount(s);
    EXPECT_EQ(s.headerRecordCount, c.records) << c.enabled.back();
    EXPECT_EQ(s.channelCountMask, c.mask);
  }
  ProgramState many;
  for (unsigned ch = 0; ch < 200; ++ch) {
    many.enabled[ch] = true;
    many.scanOrder.push_back(ch);
  }
  SetHeaderRecordCount(many);
  EXPECT_EQ(many.headerRecordCount, 201u) << "enabled + 1 when larger than 144";
}

TEST_F(ChannelConfiguration, GainAndRangeCodesAndTheDefaultCalibration) {
  ChannelRecord r{};
  SetChannelGainCode(r, 23);
  EXPECT_EQ(ChannelGainCode(r), 23u);
  EXPECT_EQ(ChannelGain(r), 10000);
  SetChannelRangeCode(r, 11);
  EXPECT_EQ(ChannelRangeCode(r), 11u);
  EXPECT_EQ(kRangeMillivolts[ChannelRangeCode(r)], 50000);

  ChannelRecord bipolar{};
  SetChannelGainCode(bipolar, 3);  // gain 10
  SetDefaultCalibration(bipolar, 10.0);
  EXPECT_DOUBLE_EQ(bipolar.calSlope, 10.0 / (10 * 8192));
  EXPECT_DOUBLE_EQ(bipolar.calIntercept, 0);
  ChannelRecord unipolar{};
  unipolar.gainRange = kUnipolarBit;
  SetDefaultCalibration(unipolar, 10.0);
  EXPECT_DOUBLE_EQ(unipolar.calSlope, 10.0 / 16384);
  EXPECT_DOUBLE_EQ(unipolar.calIntercept, 5.0);
  EXPECT_STREQ(unipolar.unitTag, "Volt");
}

TEST_F(ChannelConfiguration, StandardStreamDevicesForceTheTenVoltRangeAndNoGain) {
  ProgramState s;
  StateFor(s, '^', {Record(1, 0x23)});  // range 2, gain 3
  ASSERT_EQ(ApplyConfiguration(s, 0), 0);
  const ChannelRecord& r = s.channels[0];
  EXPECT_EQ(ChannelRangeCode(r), 1u);
  EXPECT_EQ(ChannelGainCode(r), 0u);
  EXPECT_DOUBLE_EQ(r.calSlope, 10.0 / 8192) << "default calibration of the forced range";
}

// A header that counts its channels from 0 (file flag bit 9) keeps that only on the devices
// whose inputs may be numbered so: letter 'F' and the plain letter 'Z'; on every other device
// the channels are named from 1 again. The 16-bit data flag (bit 1) is cleared on all of them.
TEST_F(ChannelConfiguration, OnlyLettersFAndPlainZKeepTheChannelNumberingFromZero) {
  struct Case {
    std::uint8_t letter;
    bool fromZero;
  };
  const Case cases[] = {{'F', true},  {'Z', true},  {'-', false}, {'2', false}, {'3', false},
                        {'_', false}, {'G', false}, {'1', false}, {'P', false}, {'d', false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c.letter)));
    ProgramState s;
    s.device.analogInputs = 16;
    StateFor(s, c.letter, {Record(1)});
    s.header.fileFlags = kFileChannelsFromZero | kFile16BitData | kFileFreeRun;
    ASSERT_EQ(ApplyConfiguration(s, 0), 0);
    EXPECT_EQ(s.header.fileFlags & kFile16BitData, 0);
    EXPECT_EQ(s.header.fileFlags & kFileFreeRun, kFileFreeRun) << "the other flags stay";
    EXPECT_EQ((s.header.fileFlags & kFileChannelsFromZero) != 0, c.fromZero);
    EXPECT_EQ(ChannelName(s, 0), c.fromZero ? "0" : "1");
  }
}

// The switch-set device shows at most two strip cells (waveforms per strip x strips); the slot
// multiplier and the grid bits of byte 25 are left as they are, and a format within the limit
// keeps its strips.
TEST_F(ChannelConfiguration, SwitchSetDeviceKeepsAtMostTwoStripCells) {
  struct Case {
    const char* name;
    std::uint8_t perStrip, slotsAndGrid, strips;
    std::uint8_t stripsAfter;
  };
  const Case cases[] = {
      {"four strips become two", 1, 0x01, 4, 2},
      {"overlapped pairs in two strips become one strip", 2, 0x01, 2, 1},
      {"one overlapped strip stays", 2, 0x01, 1, 1},
      {"two strips stay", 1, 0x01, 2, 2},
      {"grid bits are kept", 1, 0x29, 8, 2},
      // Three waveforms by the slot multiplier, but one strip cell: taking the waveform count
      // here would set two strips and show six.
      {"the slot multiplier does not add strips", 1, 0x03, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramState s;
    StateFor(s, 0x14, {Record(1), Record(2)});
    s.header.screenFormat = c.perStrip;
    s.header.slotsAndGrid = c.slotsAndGrid;
    s.header.stripCount = c.strips;
    ASSERT_EQ(ApplyConfiguration(s, 0), 0);
    EXPECT_EQ(s.header.stripCount, c.stripsAfter);
    EXPECT_EQ(s.header.screenFormat, c.perStrip);
    EXPECT_EQ(s.header.slotsAndGrid, c.slotsAndGrid);
  }
}

// A configuration taken from a header starts every channel's calibrator memory afresh (points
// taken on the lines and gains before it no longer hold), and a frequency channel calibrated
// under a tag of its own keeps that calibration through later rate changes: its line follows
// the rate at the scale the header's line has against the Hz line.
TEST_F(ChannelConfiguration, ATakenHeaderForgetsStoredPointsAndKeepsFrequencyCalibrations) {
  ProgramState s;
  s.device.analogInputs = 16;
  ChannelRecord rpm = Record(1);
  rpm.channelMode = 0x0400;  // the Frequency method
  std::memcpy(rpm.unitTag, "RPM\0\0", 6);
  ChannelRecord hz = Record(2);
  hz.channelMode = 0x0400;
  StateFor(s, 'Z', {rpm, hz, Record(3)});
  s.header.sampleInterval = 3 / 60.0;  // 60 samples a second in all
  const double hzBefore = 60.0 / (4 * 3);
  SetFrequencyUnits(s.headerRecords[0], 2.5, -1, UnitContext{false, 60, 3});
  SetFrequencyUnits(s.headerRecords[1], 0, 0, UnitContext{false, 60, 3});
  ASSERT_DOUBLE_EQ(s.headerRecords[0].calIntercept, 2.5 * hzBefore);
  for (unsigned c : {0u, 2u}) {
    s.calibration.points[c].highCount = 4096;
    s.calibration.points[c].highValue = 5;
    s.calibration.points[c].previousSlope = 0.25;
  }

  ASSERT_EQ(ApplyConfiguration(s, 0), 0);
  for (unsigned c : {0u, 2u}) {
    SCOPED_TRACE(c);
    EXPECT_FALSE(s.calibration.points[c].highSet()) << "a Low Calibration now is a one-point offset";
    EXPECT_EQ(s.calibration.points[c].previousSlope, 0);
  }

  ApplyNewSampleRate(s, 0, 120);
  const double hzAfter = UnitContextOf(s).aggregateRate / (4 * 3);
  ASSERT_NE(hzAfter, hzBefore) << "the rate changed";
  EXPECT_EQ(std::memcmp(s.channels[0].unitTag, "RPM\0\0", 6), 0) << "the user's tag stays";
  EXPECT_DOUBLE_EQ(s.channels[0].calIntercept, 2.5 * hzAfter);
  EXPECT_DOUBLE_EQ(s.channels[0].calSlope, 2.5 * hzAfter / 8192);
  EXPECT_EQ(std::memcmp(s.channels[1].unitTag, "Hz  \0\0", 6), 0);
  EXPECT_DOUBLE_EQ(s.channels[1].calIntercept, hzAfter);
}

}  // namespace
}  // namespace kx::acq
