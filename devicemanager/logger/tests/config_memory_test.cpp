// The configuration memory that "Configure Instrument" plans: each scenario's image is compared
// with one built from the address table, and its scan-list commands with the expected texts.
#include "devicemanager/logger/config_memory.h"

#include <gtest/gtest.h>

#include "devicemanager/logger/tests/support/expected_image.h"

namespace kx::dm {
namespace {

using testing::ExpectedChannel;
using testing::ExpectedControl;
using testing::Units;

struct Scenario {
  const char* name;
  int model;
  KX_913 config;
  std::uint8_t instrumentStartStop;
  std::vector<std::string> commands;
  std::vector<ExpectedChannel> channels;
  ExpectedControl control;
};

KX_913 allOff() {
  KX_913 c;
  for (Daq_Channel& ch : c.channels) ch.enabled = false;
  c.gainFactors = {1.0, 0.5, 0.75, 1.25, 1.0, 1.0, 1.0, 1.0};
  return c;
}

void setChannel(KX_913& c, int ch, bool dif, int gain, double slope, double offset, const char* units) {
  Daq_Channel& d = c.channel(ch);
  d.enabled = true;
  d.differential = dif;
  d.gainIndex = static_cast<std::int16_t>(gain);
  d.slope = slope;
  d.offset = offset;
  d.units = units;
}

Scenario eightPairs() {
  Scenario s{"eight differential pairs", kModel913, allOff(), 0xC4, {}, {}, {}};
  KX_913& c = s.config;
  for (int ch = 1; ch <= 8; ++ch) setChannel(c, ch, true, (ch - 1) % 4, 0.001 * ch, -ch, "Volt");
  for (int ch = 9; ch <= 16; ++ch) c.channel(ch).enabled = true;  // - inputs: not configured
  c.channelCount = 8;
  c.srDivider = 32;
  c.burstCounter = 15;
  c.startStopFlags = 0x21;
  s.commands = {"L001001", "L011102", "L021203", "L031304", "L041005", "L051106", "L061207", "L071308"};
  const std::uint8_t codes[4] = {0x10, 0x13, 0x15, 0x17};
  const double factors[4] = {1.0, 0.5, 0.75, 1.25};
  const std::uint16_t words[8] = {0x10, 0x51, 0x92, 0xD3, 0x14, 0x55, 0x96, 0xD7};
  for (int ch = 1; ch <= 8; ++ch)
    s.channels.push_back({static_cast<std::uint8_t>(0x40 + ch), words[ch - 1],
                          0.001 * ch * factors[(ch - 1) % 4], double(-ch), Units("Volt\0\0"),
                          codes[(ch - 1) % 4]});
  // No remote inputs: storage input active low, falling edge, events off.
  s.control = {40.0 / 900.0, 0xC0, 8, 32, 15, 0x01, 0xE1, false};
  return s;
}

Scenario sixteenInputs() {
  Scenario s{"all 16 single-ended inputs", kModel913, allOff(), 0x00, {}, {}, {}};
  KX_913& c = s.config;
  c.gainRangeSet = 1;
  const char* units[17] = {"", "mV", "mV", "mV", "mV", "mV", "mV", "mV", "mV",
                           "Celsius", "", "Volt", "V", "V", "V", "V", "V"};
  for (int ch = 1; ch <= 16; ++ch) setChannel(c, ch, false, (ch - 1) % 4, 0.5, 0.25 * ch, units[ch]);
  c.channelCount = 16;
  c.srDivider = 752;
  c.burstCounter = 0;
  c.storageLevel = 1;
  c.eventEnabled = 1;
  c.eventLevel = 1;
  const std::uint8_t codes[4] = {0x10, 0x11, 0x18, 0x19};
  const double factors[4] = {1.0, 0.5, 0.75, 1.25};
  for (int ch = 1; ch <= 16; ++ch) {
    const int gain = (ch - 1) % 4;
    char command[8];
    std::snprintf(command, sizeof command, ch <= 8 ? "L%02X0%X%02X" : "L%02X%X%02X", ch - 1, gain, ch);
    s.commands.push_back(command);
    const auto unitBytes = ch <= 8 ? Units("mV  \0\0") : ch == 9 ? Units("Celsiu")
                         : ch == 10 ? Units("      ") : ch == 11 ? Units("Volt  ") : Units("V     ");
    s.channels.push_back({static_cast<std::uint8_t>(ch), static_cast<std::uint16_t>(gain * 64 + ch - 1),
                          0.5 * factors[gain], 0.25 * ch, unitBytes, codes[gain]});
  }
  // Storage input active high, events on the rising edge and enabled.
  s.control = {768.0 / 14400.0, 0x10, 16, 752, 0, 0x02, 0x00, false};
  return s;
}

Scenario remoteStorage() {
  Scenario s{"remote storage on", kModel913, allOff(), 0x40, {}, {}, {}};
  KX_913& c = s.config;
  setChannel(c, 1, false, 1, 0.002, 1.5, "Pa");
  setChannel(c, 4, true, 0, 0.004, -2.0, "bar");
  setChannel(c, 13, false, 3, 0.008, 0.0, "kN");
  c.channelCount = 3;
  c.storageEnabled = 1;
  c.eventEnabled = 1;
  c.srDivider = 100;
  c.burstCounter = 2;
  c.startStopFlags = 0x41;
  s.commands = {"L000101", "L011004", "L0230D"};
  s.channels = {{0x01, 0x40, 0.002 * 0.5, 1.5, Units("Pa  \0\0"), 0x13},
                {0x44, 0x13, 0.004, -2.0, Units("bar \0\0"), 0x10},
                {0x0D, 0xCC, 0.008 * 1.25, 0.0, Units("kN    "), 0x17}};
  // Storage input active low and on, events on the falling edge and enabled; the list has the
  // storage word after the three channels; the instrument's bit 6 stays.
  s.control = {104.0 / 4800.0, 0xF0, 4, 100, 2, 0x00, 0x41, true};
  return s;
}

Scenario nothingSelected() {
  Scenario s{"nothing selected", kModel913, allOff(), 0x80, {}, {}, {}};
  s.config.channelCount = 1;  // as the rate fit leaves it
  s.config.srDivider = 0;
  s.config.burstCounter = 13;
  s.control = {1.0 / (14400.0 / 14), 0xC0, 0, 0, 13, 0x01, 0x80, false};
  return s;
}

Scenario kx918AllBoxes() {
  Scenario s{"KX-918 with all 16 boxes set", kModel918, allOff(), 0x00, {}, {}, {}};
  KX_913& c = s.config;
  c.gainRangeSet = 1;
  for (int ch = 1; ch <= 16; ++ch) setChannel(c, ch, false, 0, 0.01, 0, "Volt");
  CountEnabledChannels(c, kModel918);
  c.srDivider = 10;
  c.burstCounter = 0;
  for (int ch = 1; ch <= 8; ++ch) {
    char command[8];
    std::snprintf(command, sizeof command, "L%02X000%X", ch - 1, ch);
    s.commands.push_back(command);
    s.channels.push_back({static_cast<std::uint8_t>(ch), static_cast<std::uint16_t>(ch - 1), 0.01, 0,
                          Units("Volt\0\0"), 0x00});
  }
  s.control = {18.0 / 14400.0, 0xC0, 8, 10, 0, 0x01, 0x00, false};
  return s;
}

std::vector<std::uint8_t> plannedImage(const Scenario& s, std::vector<std::string>* commands) {
  std::vector<std::uint8_t> image = testing::FilledImage();
  auto apply = [&](const MemoryWrite& w) {
    ASSERT_LE(w.address + w.bytes.size(), image.size());
    std::copy(w.bytes.begin(), w.bytes.end(), image.begin() + w.address);
  };
  const auto steps = ChannelConfigSteps(s.config, s.model);
  for (const ChannelConfigStep& step : steps) {
    commands->push_back(step.scanListCommand);
    for (const MemoryWrite& w : step.writes) apply(w);
  }
  for (const MemoryWrite& w : ScanListTrailerWrites(s.config, static_cast<int>(steps.size()))) apply(w);
  for (const MemoryWrite& w : ControlWrites(s.config, RemoteOptionsOf(s.config), s.instrumentStartStop))
    apply(w);
  return image;
}

TEST(ConfigMemory, ScenariosLeaveTheImageOfTheAddressTable) {
  for (const Scenario& s : {eightPairs(), sixteenInputs(), remoteStorage(), nothingSelected(), kx918AllBoxes()}) {
    SCOPED_TRACE(s.name);
    std::vector<std::string> commands;
    const auto image = plannedImage(s, &commands);
    EXPECT_EQ(commands, s.commands);
    const auto expected = testing::ExpectedImage(testing::FilledImage(), s.channels, s.control);
    for (std::size_t a = 0; a < image.size(); ++a)
      ASSERT_EQ(image[a], expected[a]) << "address 0x" << std::hex << a;
  }
}

TEST(ConfigMemory, EachChannelIsWrittenInTheInstrumentsOrder) {
  // The channel byte and scan-list word come first, the gain code last.
  const auto steps = ChannelConfigSteps(remoteStorage().config, kModel913);
  ASSERT_EQ(steps.size(), 3u);
  std::vector<std::uint16_t> addresses;
  for (const MemoryWrite& w : steps[1].writes) addresses.push_back(w.address);
  const std::uint16_t record = 0x006E + 36;
  EXPECT_EQ(addresses, (std::vector<std::uint16_t>{record + 32, 0x0642, record + 8, record + 16,
                                                    record + 24, record + 33}));
}

TEST(ConfigMemory, GainCodesAndCalibrationWords) {
  struct Case { int set, index; std::uint8_t code; };
  for (const Case& c : {Case{0, 0, 0x10}, {0, 1, 0x13}, {0, 2, 0x15}, {0, 3, 0x17}, {1, 0, 0x10},
                        {1, 1, 0x11}, {1, 2, 0x18}, {1, 3, 0x19}, {0, 4, 0}, {1, -1, 0}})
    EXPECT_EQ(GainCode(c.set, c.index), c.code) << c.set << "/" << c.index;
  EXPECT_EQ(GainFactorAddresses(kModel913), (std::vector<std::uint16_t>{0x06A4, 0x06A6, 0x06A8, 0x06AA}));
  EXPECT_EQ(GainFactorAddresses(kModel918).size(), 8u);
  EXPECT_EQ(GainFactorAddresses(kModel918).back(), 0x0736);
  EXPECT_DOUBLE_EQ(GainFactorFromWord(0x8000), 1.0);
  EXPECT_DOUBLE_EQ(GainFactorFromWord(0xFFFF), 65535.0 / 32768.0);  // unsigned word
}

}  // namespace
}  // namespace kx::dm
