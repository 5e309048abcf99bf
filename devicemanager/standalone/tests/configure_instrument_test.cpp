// "Configure Instrument" against the simulated instrument: each configuration leaves the memory
// image written out from the address table, the scan list and one commit, with the sample
// interval of the scan list it was given; a scanning instrument, and one that would be given an
// empty scan list, is left alone.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/byte_order.h"
#include "devicemanager/devices/device_queries.h"
#include "devicemanager/logger/tests/support/config_scenarios.h"
#include "devicemanager/standalone/tests/standalone_fixture.h"

namespace kx::dm::testing {
void PrintTo(const ConfigScenario& s, std::ostream* os) { *os << s.name; }
}  // namespace kx::dm::testing

namespace kx::dm::test {
namespace {

using testing::ConfigScenario;

class ConfigureFixture : public StandaloneFixture {
 protected:

  template <typename Runner>
  void configureAndCheck(Runner& unit, const ConfigScenario& s) {
    const auto before = prepare(unit, s);
    if (s.model == kModel918) host_.answerBox(ui::IDOK);  // the settings did not fit a KX-918
    expectOpening();
    post(form_, kConfigure);
    // A configuration without a channel or the storage word would leave the instrument a scan
    // list it cannot record with: it is refused, nothing is written, the dialog stays open.
    const bool emptyList = s.channels.empty() && !s.control.storageWord;
    if (emptyList) post(form_, ui::IDCANCEL);
    else host_.answerBox(ui::IDOK);
    form_.Run(0);
    if (emptyList) {
      ASSERT_EQ(host_.boxes().size(), 1u);
      EXPECT_EQ(host_.boxes()[0].request.text, kNoChannelToRecord);
      EXPECT_EQ(host_.boxes()[0].request.caption, "Configure Device");
      EXPECT_EQ(memory(unit), before);
      unit.with([&](sim::UnitInstrument& i) {
        EXPECT_TRUE(i.scanListEntries().empty());
        EXPECT_EQ(i.commits(), 0);  // no "GG"
        return 0;
      });
      return;
    }

    std::vector<std::string> boxes;
    for (const ui::ShownBox& b : host_.boxes()) boxes.push_back(b.request.text);
    std::vector<std::string> expectedBoxes;
    if (s.model == kModel918) expectedBoxes.push_back(kIncompatibleSettings);  // once, for all it changed
    expectedBoxes.push_back("The " + entry_.modelName + " has been successfully configured.");
    EXPECT_EQ(boxes, expectedBoxes);
    const auto after = memory(unit);
    const auto expected = testing::ExpectedImage(before, s.channels, s.control);
    for (std::size_t a = 0; a < after.size(); ++a) ASSERT_EQ(after[a], expected[a]) << "address 0x" << std::hex << a;
    // The interval the card's files will carry is the period of the scan list the instrument
    // was given: one clock tick per entry plus the divider, at 14400 / (burst + 1) ticks a second.
    const std::span<const std::uint8_t> image(after);
    const unsigned listLength = after[0x05F1];
    const unsigned divider = *loadLe<std::uint16_t>(image, 0x05F2);
    const unsigned burst = after[0x05F4];
    EXPECT_DOUBLE_EQ(*loadLe<double>(image, 0x001C), (listLength + divider) / (14400.0 / (burst + 1)));
    unit.with([&](sim::UnitInstrument& i) {
      EXPECT_EQ(i.scanListEntries(), s.commands);
      EXPECT_EQ(i.commits(), 1);  // "GG" at the end
      return 0;
    });
  }

  ConfigForm form_{setup_, state_, *transport_, queries_, entry_};
};

class ConfigureInstrument : public ConfigureFixture, public ::testing::WithParamInterface<ConfigScenario> {};

TEST_P(ConfigureInstrument, LeavesTheExpectedImage) {
  const ConfigScenario& s = GetParam();
  configureAndCheck(serialLogger(s.model), s);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ConfigureInstrument, ::testing::ValuesIn(testing::AllConfigScenarios()),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

using ConfigureRuns = ConfigureFixture;

TEST_F(ConfigureRuns, AnEthernetInstrumentGetsTheSameImage) {
  const ConfigScenario s = testing::RemoteStorage();
  TcpUnit& unit = tcpUnit();
  xport_.Disconnect();  // the dialog connects itself
  entry_.modelCode = kModel913;
  entry_.modelName = "KX-913";
  entry_.portType = PORT_TCP;
  entry_.ipText = "127.0.0.1";
  entry_.tcpPortText = std::to_string(unit.port());
  configureAndCheck(unit, s);
  EXPECT_FALSE(xport_.Connected());  // closed with the dialog
}

TEST_F(ConfigureRuns, AScanningInstrumentIsNotWritten) {
  SerialUnit& unit = serialLogger(kModel913);
  const auto before = prepare(unit, testing::EightPairs());
  unit.with([](sim::UnitInstrument& i) {
    i.setRecording(true);
    return 0;
  });
  expectOpening();
  post(form_, kConfigure);
  post(form_, ui::IDCANCEL);
  form_.Run(0);
  ASSERT_EQ(host_.boxes().size(), 1u);
  EXPECT_EQ(host_.boxes()[0].request.text, "The KX913 is scanning and cannot access this function");
  EXPECT_EQ(host_.boxes()[0].request.caption, "Configure Device");
  EXPECT_EQ(memory(unit), before);
}

// "Successfully configured" means the instrument holds what its card files will be written with.
// One write it did not take (a channel record's first byte, the sample interval's last) is
// reported, and the configuration is not taken over.
TEST_F(ConfigureRuns, AWriteTheInstrumentDidNotTakeIsReportedAndNotTakenOver) {
  const ConfigScenario s = testing::EightPairs();
  constexpr int kBytesWritten = 26 * 8 + 8 + 11;  // eight channel records, the list's tail, the control bytes
  for (const int skip : {0, kBytesWritten - 1}) {
    SCOPED_TRACE("write " + std::to_string(skip) + " dropped");
    const std::size_t firstBox = host_.boxes().size();
    TcpUnit& unit = tcpLogger(s.model);
    prepare(unit, s);
    unit.with([&](sim::UnitInstrument& i) {
      i.faults().add({.kind = sim::FaultKind::MuteAfterEcho, .letter = 'W', .times = 1, .skip = skip});
      std::fill_n(i.memory() + 0x001C, 8, std::uint8_t{0});  // no interval yet: the dropped byte differs
      return 0;
    });
    const auto before = memory(unit);
    expectOpening();
    post(form_, kConfigure);
    post(form_, ui::IDCANCEL);
    form_.Run(0);

    ASSERT_EQ(host_.boxes().size(), firstBox + 1);
    EXPECT_EQ(host_.boxes().back().request.text, kCommunicationError);
    EXPECT_EQ(host_.boxes().back().request.caption, "Configure Device");
    EXPECT_NE(memory(unit), testing::ExpectedImage(before, s.channels, s.control));  // the byte was lost
    EXPECT_EQ(unit.with([](sim::UnitInstrument& i) { return i.commits(); }), 0);  // no "GG"
  }
}

// The header of the card's files names each channel's range by its gain code, and the codes of
// a gain index differ between the two input range sets. They follow the range set of the
// instrument being configured, not the one the setup last read (from another instrument, or none
// when no Channel Settings was opened); a range set it cannot report writes nothing.
TEST_F(ConfigureRuns, TheHeadersGainCodesAreThoseOfTheInstrumentsInputRanges) {
  KX_913 set = testing::AllOff();
  for (int ch = 1; ch <= 4; ++ch) testing::SetChannel(set, ch, false, ch - 1, 10.0 / 8192, 0, "Volt");
  const std::uint8_t codes[2][4] = {{0x10, 0x13, 0x15, 0x17}, {0x10, 0x11, 0x18, 0x19}};
  struct Case { std::uint8_t instrumentSet; std::int16_t setupSet; };
  for (const Case c : {Case{1, 0}, Case{0, 1}, Case{1, 1}, Case{0x0A, 0}}) {
    SCOPED_TRACE("instrument " + std::to_string(c.instrumentSet) + ", setup " + std::to_string(c.setupSet));
    const std::size_t firstBox = host_.boxes().size();
    TcpUnit& unit = tcpLogger(kModel913);
    unit.with([&](sim::UnitInstrument& i) { i.memory()[0x060D] = c.instrumentSet; return 0; });
    WriteSettingsSection(set, kLastConfiguredSet, setup_.settingsFile);
    setup_.config.gainRangeSet = c.setupSet;
    const auto before = memory(unit);
    expectOpening();
    post(form_, kConfigure);
    const bool readable = c.instrumentSet <= 1;  // "00A" is no range set
    if (readable)
      host_.answerBox(ui::IDOK);  // the success message closes the dialog
    else
      post(form_, ui::IDCANCEL);  // the dialog stays open after the error
    form_.Run(0);

    ASSERT_EQ(host_.boxes().size(), firstBox + 1);
    const auto image = memory(unit);
    if (!readable) {
      EXPECT_EQ(host_.boxes().back().request.text, kCommunicationError);
      EXPECT_EQ(image, before);
      EXPECT_EQ(unit.with([](sim::UnitInstrument& i) { return i.commits(); }), 0);
      continue;
    }
    EXPECT_EQ(host_.boxes().back().request.text, "The KX-913 has been successfully configured.");
    for (int n = 0; n < 4; ++n)
      EXPECT_EQ(image[0x006E + 36 * n + 33], codes[c.instrumentSet][n]) << "gain index " << n;
  }
}

}  // namespace
}  // namespace kx::dm::test
