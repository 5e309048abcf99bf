// The configuration memory that "Configure Instrument" plans: each scenario's image is compared
// with one built from the address table, and its scan-list commands with the expected texts.
#include "devicemanager/logger/config_memory.h"

#include <gtest/gtest.h>

#include "devicemanager/logger/sample_rate.h"
#include "devicemanager/logger/tests/support/config_scenarios.h"

namespace kx::dm {
namespace {

using testing::ConfigScenario;

// The image the plan leaves, after the channel count and rate fit that opening the dialog does.
std::vector<std::uint8_t> plannedImage(ConfigScenario s, std::vector<std::string>* commands) {
  CountEnabledChannels(s.config, s.model);
  FitSampleRate(s.config, s.config.sampleRate);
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
  for (const MemoryWrite& w :
       ControlWrites(s.config, static_cast<int>(steps.size()), RemoteOptionsOf(s.config), s.instrumentStartStop))
    apply(w);
  return image;
}

TEST(ConfigMemory, ScenariosLeaveTheImageOfTheAddressTable) {
  for (const ConfigScenario& s : testing::AllConfigScenarios()) {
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
  const auto steps = ChannelConfigSteps(testing::RemoteStorage().config, kModel913);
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
  // Only the + input of a pair (channels 1 to 8) is a differential channel in the scan list.
  struct WordCase { int channel; bool differential; int gain; std::uint16_t word; const char* command; };
  for (const WordCase& c : {WordCase{3, true, 2, 0x92, "L051203"}, {3, false, 2, 0x82, "L050203"},
                            {12, true, 1, 0x4B, "L0510C"}, {16, false, 3, 0xCF, "L05310"}}) {
    EXPECT_EQ(ScanListWord(c.channel, c.differential, c.gain), c.word) << c.channel;
    EXPECT_EQ(ScanListCommand(5, c.channel, c.differential, c.gain), c.command) << c.channel;
  }
  EXPECT_DOUBLE_EQ(GainFactorFromWord(0x8000), 1.0);
  EXPECT_DOUBLE_EQ(GainFactorFromWord(0xFFFF), 65535.0 / 32768.0);  // unsigned word
}

}  // namespace
}  // namespace kx::dm
