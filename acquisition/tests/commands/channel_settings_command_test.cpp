// Channel Settings around GAINBOX: a gain change rescales the line and the record carries the
// new gain code into the next recording's channel records (read back with the independent
// reader); unchanged settings change nothing and move on to the channel named next; a reset of a
// rate channel gives the default line of its unit and a new divisor scales its whole line; a new
// method gives the default Volt line.
#include "acquisition/commands/channel_settings_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "acquisition/commands/command_dispatch.h"
#include "acquisition/control/acquisition_control.h"
#include "acquisition/control/channel_configuration.h"
#include "acquisition/dialogs/channel_settings_dialog.h"
#include "acquisition/dialogs/template_style.h"
#include "acquisition/menu/menu_state.h"
#include "acquisition/menu/program_menu.h"
#include "acquisition/recording/recording_session.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/program_rig.h"
#include "acquisition/view/program_scaling.h"
#include "platform/tests/support/child_process.h"
#include "ui/tests/support/dialog_script.h"

namespace kx::acq {
namespace {

using ui::test::Click;
using ui::test::Pick;
using ui::test::Script;

constexpr double kTenVoltSlope = 10.0 / 8192;

class ChannelSettingsCommand : public ::testing::Test {
 protected:
  // Four enabled 10 V bipolar channels at gain 1 on a device of `letter`; channel 0 current.
  void Device(std::uint8_t letter) {
    s().device.letters = ClassifyDeviceLetter(letter);
    s().configuredLetter = s().device.letters.configuredLetter;
    s().device.featureFlagA = s().device.letters.featureFlagA;
    s().device.analogInputs = 16;
    for (unsigned c = 0; c < 4; ++c) {
      ChannelRecord& r = s().channels[c];
      r = makeDefaultChannelRecord(static_cast<std::uint8_t>(c + 1));
      r.gainRange = 0x10;
      r.channelMode = 0;
      r.calSlope = kTenVoltSlope;
      r.calIntercept = 0.25;
      std::memcpy(r.unitTag, "Volt", 5);
      s().enabled[c] = true;
      s().scanOrder.push_back(c);
    }
    s().header.channelCount = 4;
    Select(0);
  }
  // The selected waveform (the only one of the screen format) shows channel c.
  void Select(unsigned c) {
    if (std::find(s().scanOrder.begin(), s().scanOrder.end(), c) == s().scanOrder.end()) s().scanOrder.push_back(c);
    const auto at = std::find(s().scanOrder.begin(), s().scanOrder.end(), c);
    s().header.waveformChannels[0] = static_cast<std::uint8_t>(at - s().scanOrder.begin());
    FocusWaveform(s(), 0);
  }
  std::vector<std::string> dialogNames() const {
    std::vector<std::string> names;
    for (const auto& d : messages.host.dialogs()) names.push_back(d.name);
    return names;
  }

  test::MessageRig messages;
  std::unique_ptr<ProgramState> state_ = std::make_unique<ProgramState>();
  ProgramState& s() const { return *state_; }
};

TEST_F(ChannelSettingsCommand, AGainChangeRescalesTheLineAndReachesTheNextRecording) {
  Device('2');
  s().calibration.points[0].lowCount = 100;
  s().calibration.points[0].previousSlope = 3;
  messages.host.scriptDialog(Script("GAINBOX", {Pick(kGainList, 1), "OK"}));  // gain 10 (the list's second row)
  ASSERT_TRUE(DispatchCommand(s(), 0, kCmdChannelSettings));
  const ChannelRecord& r = s().channels[0];
  EXPECT_DOUBLE_EQ(r.calSlope, kTenVoltSlope / 10) << "gain 1 -> 10 divides the slope by 10";
  EXPECT_DOUBLE_EQ(r.calIntercept, 0.25) << "a bipolar line keeps its intercept";
  EXPECT_EQ(ChannelGain(r), 10);
  EXPECT_FALSE(s().calibration.points[0].lowSet()) << "the calibration points are forgotten";
  EXPECT_EQ(s().calibration.points[0].previousSlope, 0);
  EXPECT_EQ(s().channels[1].calSlope, kTenVoltSlope) << "only the current channel changed";

  // The header the next recording writes, read back by the independent reader.
  kxtest::TempFolder folder;
  const std::string path = folder / "GAIN.KVR";
  const std::vector<std::uint8_t> bytes = BuildFileHeader(s()).bytes();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
  const test::ReadDataFile file = test::ReadDataFileAt(path);
  ASSERT_EQ(file.recordGains.size(), 4u);
  EXPECT_EQ(file.recordGains[0], 10);
  EXPECT_EQ(file.recordGains[1], 1);
  EXPECT_DOUBLE_EQ(file.recordSlopes[0], kTenVoltSlope / 10);
}

TEST_F(ChannelSettingsCommand, UnchangedSettingsChangeNothingAndMoveToTheNamedChannel) {
  Device('2');
  const ChannelRecord before = s().channels[0];
  messages.host.scriptDialog(Script("GAINBOX", {Click(kNextButton)}));  // Next, nothing changed
  messages.host.scriptDialog(Script("GAINBOX", {Pick(kGainList, 2), "OK"}));
  ASSERT_TRUE(DispatchCommand(s(), 0, kCmdChannelSettings));
  EXPECT_EQ(dialogNames(), (std::vector<std::string>{"GAINBOX", "GAINBOX"}));
  EXPECT_EQ(std::memcmp(&s().channels[0], &before, sizeof before), 0) << "the first channel is untouched";
  EXPECT_EQ(ChannelGain(s().channels[1]), 100) << "the channel named next took the change";
  EXPECT_DOUBLE_EQ(s().channels[1].calSlope, kTenVoltSlope / 100);
  EXPECT_EQ(s().calibration.currentChannel, 1);
}

// A unipolar channel of a device whose range is not chosen per channel: the dialog shows the range
// but OK changes nothing, so the user's calibration, unit, points and display scale all stay.
TEST_F(ChannelSettingsCommand, UnchangedSettingsKeepAUnipolarChannelsCalibration) {
  for (const std::uint8_t letter : {std::uint8_t{'-'}, std::uint8_t{'F'}, std::uint8_t{'2'}}) {
    SCOPED_TRACE(std::string(1, static_cast<char>(letter)));
    state_ = std::make_unique<ProgramState>();
    Device(letter);
    ChannelRecord& r = s().channels[0];
    r.gainRange = static_cast<std::uint8_t>(r.gainRange | kUnipolarBit);
    r.calSlope = 0.0125;  // psi the user calibrated
    r.calIntercept = -3.5;
    std::memcpy(r.unitTag, "psi \0\0", 6);
    r.displayScale = 2.0f;
    r.displayOffset = 0.125f;
    s().calibration.points[0].lowCount = -4000;
    s().calibration.points[0].lowValue = -53.5;
    const ChannelRecord before = r;
    messages.host.scriptDialog("GAINBOX: OK");
    ASSERT_TRUE(DispatchCommand(s(), 0, kCmdChannelSettings));
    EXPECT_EQ(messages.host.dialogs().back().initial.at(kUnipolarBox).check, ui::BST_CHECKED) << "the range is shown";
    EXPECT_EQ(std::string(r.unitTag, 4), "psi ");
    EXPECT_DOUBLE_EQ(r.calSlope, 0.0125);
    EXPECT_DOUBLE_EQ(r.calIntercept, -3.5);
    EXPECT_EQ(r.displayScale, 2.0f);
    EXPECT_EQ(std::memcmp(&r, &before, sizeof before), 0) << "nothing of the record changed";
    EXPECT_TRUE(s().calibration.points[0].lowSet()) << "the calibration point is kept";
  }
}

// A unipolar 10 V channel (count -8192 reads 0 V) on a device without a range choice: a new gain
// or a new method keeps the input's zero at the bottom of the range.
TEST_F(ChannelSettingsCommand, AUnipolarChannelKeepsItsZeroThroughGainAndMethodChanges) {
  constexpr int kMaximumRadio = kMethodFirst + 1;
  struct Case {
    const char* name;
    std::string script;
    double gain;
  };
  const Case cases[] = {
      {"gain 1 -> 2", Script("GAINBOX", {Pick(kGainList, 1), "OK"}), 2},
      {"average -> maximum", Script("GAINBOX", {Click(kMaximumRadio), "OK"}), 1},
      {"reset", Script("GAINBOX", {Click(kResetEuButton)}), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_ = std::make_unique<ProgramState>();
    Device('-');
    ChannelRecord& r = s().channels[0];
    r.gainRange = static_cast<std::uint8_t>(r.gainRange | kUnipolarBit);
    r.calSlope = 10.0 / 16384;
    r.calIntercept = 5;
    messages.host.scriptDialog(c.script);
    ASSERT_TRUE(DispatchCommand(s(), 0, kCmdChannelSettings));
    EXPECT_TRUE(Word32Unipolar(r)) << "the range stays";
    EXPECT_EQ(ChannelGain(r), c.gain);
    EXPECT_DOUBLE_EQ(CountToEU(-8192, r), 0) << "no input reads 0 V";
    EXPECT_DOUBLE_EQ(CountToEU(8192, r), 10 / c.gain) << "full scale reads the range over the gain";
    const InputUnits volt = VoltUnits(r);
    EXPECT_DOUBLE_EQ(r.calSlope, volt.slope) << "the channel's own Volt line";
    EXPECT_DOUBLE_EQ(r.calIntercept, volt.intercept);
  }
}

TEST_F(ChannelSettingsCommand, RateChannelsAndNewMethodsGetTheirLine) {
  struct Case {
    const char* name;
    std::uint8_t letter;
    unsigned channel;
    std::uint16_t mode;      // channelMode before
    std::uint8_t gainRange;  // before
    std::string script;
    double slope, intercept;
    const char* unit;
    unsigned method;
    float offset;  // display offset after (5 before)
  };
  const double cpm = 1200000.0 / 10;  // rate-channel divisor 10 (second gain index 3)
  const std::string resetEu = Script("GAINBOX", {Click(kResetEuButton)});
  constexpr int kMaximumRadio = kMethodFirst + 1;  // the methods' radios follow their numbers
  const Case cases[] = {
      {"rate channel reset, CPM", '1', 9, 0x6000, 0x13, resetEu, cpm / 16384, cpm / 2, "CPM ", 5, 0},
      {"rate channel reset, Hz", '1', 9, 0x6000, 0x03, resetEu, 20000.0 / 10 / 16384, 20000.0 / 10 / 2,
       "Hz  ", 5, 0},
      // Divisor 10 -> 20 (list row 3): the whole line halves, a count keeps its rate.
      {"rate channel divisor", '1', 9, 0x6000, 0x13, Script("GAINBOX", {Pick(kGainList, 3), "OK"}), 0.5, 1, "Volt", 5, 5},
      {"average to maximum", '-', 2, 0x0000, 0x10, Script("GAINBOX", {Click(kMaximumRadio), "OK"}), kTenVoltSlope, 0, "Volt", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_ = std::make_unique<ProgramState>();
    Device(c.letter);
    ChannelRecord& r = s().channels[c.channel];
    r = makeDefaultChannelRecord(static_cast<std::uint8_t>(c.channel + 1));
    r.channelMode = c.mode;
    r.gainRange = c.gainRange;
    r.calSlope = 1;
    r.calIntercept = 2;
    r.displayOffset = 5;
    s().enabled[c.channel] = true;
    Select(c.channel);
    messages.host.scriptDialog(c.script);
    ASSERT_TRUE(DispatchCommand(s(), 0, kCmdChannelSettings));
    EXPECT_DOUBLE_EQ(r.calSlope, c.slope);
    EXPECT_DOUBLE_EQ(r.calIntercept, c.intercept);
    EXPECT_EQ(std::string(r.unitTag, 4), c.unit);
    EXPECT_EQ((r.channelMode >> 8) & 0x0F, c.method);
    EXPECT_EQ(r.displayOffset, c.offset);
  }
}

// A rate channel's unit chosen alone needs no restart of the acquisition; the header the program
// publishes (which the XY viewer turns samples into values with) carries the channel's new line
// and unit all the same, not the Hz line it had.
std::vector<std::uint8_t> lastPublished;

TEST_F(ChannelSettingsCommand, ARateChannelsNewUnitReachesThePublishedHeader) {
  Device('1');
  s().driver.set_acq_header = [](const void* p, std::uint32_t n) -> std::uint32_t {
    const auto* b = static_cast<const std::uint8_t*>(p);
    lastPublished.assign(b, b + n);
    return 0;
  };
  ChannelRecord& r = s().channels[9];
  r = makeDefaultChannelRecord(10);
  r.channelMode = 0x6000;
  r.gainRange = 0x03;  // Hz, rate-channel divisor 10
  const double hz = 20000.0 / 10;
  r.calSlope = hz / 16384;
  r.calIntercept = hz / 2;
  std::memcpy(r.unitTag, "Hz  \0", 6);
  s().enabled[9] = true;
  Select(9);
  PublishFileHeader(s());
  messages.host.scriptDialog(Script("GAINBOX", {Click(kUnitBox), "OK"}));
  ASSERT_TRUE(DispatchCommand(s(), 0, kCmdChannelSettings));

  const double cpm = 1200000.0 / 10;
  const auto position = static_cast<std::size_t>(std::find(s().scanOrder.begin(), s().scanOrder.end(), 9u) -
                                                  s().scanOrder.begin());
  ChannelRecord published;
  const std::size_t at = sizeof(DataFileHeader) + position * sizeof(ChannelRecord);
  ASSERT_GE(lastPublished.size(), at + sizeof published);
  std::memcpy(&published, lastPublished.data() + at, sizeof published);
  EXPECT_DOUBLE_EQ(published.calSlope, cpm / 16384);
  EXPECT_DOUBLE_EQ(published.calIntercept, cpm / 2);
  EXPECT_EQ(std::string(published.unitTag, 4), "CPM ");
}

}  // namespace
}  // namespace kx::acq
