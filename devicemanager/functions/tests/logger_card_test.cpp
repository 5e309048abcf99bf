// The stand-alone logger's road through the device manager: "Configure Instrument", start
// recording to the card, the instrument records, stop, "Upload Data" of the whole file. The copy
// must say what the logger was configured with and recorded: its sample interval is the period of
// the scan list the instrument was given (and the scans it stored per second of its clock), its
// start and stop the instrument's clock at the start and stop, its channels those configured (in
// list order, with their calibration and units, the storage input as the event-marker channel),
// and every scan the words the instrument recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/byte_order.h"
#include "common/card_recording.h"
#include "devicemanager/card/card_control.h"
#include "devicemanager/card/card_functions.h"
#include "devicemanager/card/tests/support/utc_zone.h"
#include "devicemanager/card/upload_dialogs.h"
#include "devicemanager/logger/tests/support/config_scenarios.h"
#include "devicemanager/standalone/tests/standalone_fixture.h"
#include "sim/card_recorder.h"

namespace kx::dm::test {
namespace {

using testing::ConfigScenario;
using ui::test::Click;
using ui::test::Script;
using ui::test::Type;

constexpr std::int64_t kClock = 1700000000;  // the logger's clock when the test begins
constexpr std::uint32_t kRecordMs = 10000;   // the instrument's time between start and stop

class LoggerCardTest : public StandaloneFixture {
 protected:
  // A stand-alone logger of the model on COM5 with an empty card, and its device entry.
  SerialUnit& standAloneLogger(int model) {
    sim::UnitConfig unit;
    unit.modelCode = model;
    unit.standAlone = true;
    SerialUnit& u = serialUnit(unit);
    u.with([](sim::UnitInstrument& i) {
      i.card().present = true;
      i.card().freeSpace = 4 << 20;
      i.setClock(kClock);
    });
    entry_ = TMyGlobals{};
    entry_.address = kComPort;
    entry_.addressText = std::to_string(kComPort);
    entry_.modelCode = static_cast<std::int16_t>(model);
    entry_.modelName = "KX-" + std::to_string(model);
    entry_.portType = PORT_SERIAL;
    entry_.firmwareRevision = 2.07;
    entry_.description = "Logger";
    state_.SelectedAddress = kComPort;
    return u;
  }

  void configure(SerialUnit& unit, const ConfigScenario& s) {
    prepare(unit, s);
    if (s.model == kModel918) host_.answerBox(ui::IDOK);  // the settings did not fit a KX-918
    expectOpening();
    post(form_, kConfigure);
    host_.answerBox(ui::IDOK);
    form_.Run(0);
  }

  std::int64_t clock(SerialUnit& unit) {
    return unit.with([](sim::UnitInstrument& i) { return i.clock(); });
  }

  // Starts or stops the card recording through the device function, answering Yes.
  void cardRecording(bool stop) {
    host_.answerBox(ui::IDYES);
    CardRecordingFunction(*transport_, entry_, 1, stop, [] {});
  }

  std::vector<std::uint8_t> uploadWholeFile(const std::string& path) {
    std::filesystem::remove(path);
    host_.scriptDialog(Script(kFileListTemplate, {Click(kFileListUpload), "Cancel"}));
    host_.scriptDialog(Script(kSelectFileTemplate, {Type(kRangePathEdit, path), "OK"}));
    ShowCardFileList(0, *transport_, entry_, 1);
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  UtcZone utc_;
  ConfigForm form_{setup_, state_, *transport_, queries_, entry_};
};

class LoggerCardRoad : public LoggerCardTest, public ::testing::WithParamInterface<ConfigScenario> {};

TEST_P(LoggerCardRoad, TheUploadedFileIsWhatTheLoggerWasConfiguredWithAndRecorded) {
  const ConfigScenario& s = GetParam();
  // A card with room to spare, and one that fills halfway through the recording: circular
  // memory then holds the newest half, oldest scan first; stop-on-full memory the first half.
  for (const bool fills : {false, true}) {
    SCOPED_TRACE(fills ? "the card fills" : "room to spare");
    SerialUnit& unit = standAloneLogger(s.model);
    configure(unit, s);
    const sim::LoggerSetup told = unit.with([](sim::UnitInstrument& i) { return sim::LoggerSetupOf(i.memory()); });
    const double period = (told.listLength + told.divider) * (told.burst + 1) / 14400.0;
    const unsigned n = told.listLength;
    // The scans of the time the test gives the instrument (the time the commands take adds some).
    const std::uint32_t given = static_cast<std::uint32_t>(kRecordMs / 1000.0 / period) + 1;
    const std::uint32_t space = fills ? given / 2 : given + given;
    unit.with([&](sim::UnitInstrument& i) { i.card().freeSpace = CARD_HEADER_BYTES + 2 * n * space; });

    const std::int64_t beforeStart = clock(unit);
    cardRecording(false);
    const std::int64_t afterStart = clock(unit);
    ASSERT_TRUE(unit.with([](sim::UnitInstrument& i) { return i.recording(); }));
    unit.with([](sim::UnitInstrument& i) {
      std::vector<std::uint8_t> out;
      i.advance(kRecordMs, out);
    });
    const std::int64_t beforeStop = clock(unit);
    if (!fills || !told.stopOnFull) cardRecording(true);  // a full card ended stop-on-full memory
    const std::int64_t afterStop = clock(unit);
    ASSERT_FALSE(unit.with([](sim::UnitInstrument& i) { return i.recording(); }));
    const auto taken = unit.with([](sim::UnitInstrument& i) { return static_cast<std::uint32_t>(i.scansRecorded()); });
    ASSERT_LT(taken, 2 * given);
    const std::uint32_t ring = std::min(taken, space);

    const std::size_t boxes = host_.boxes().size();
    const std::vector<std::uint8_t> copy = uploadWholeFile(folder() + "LOG00001.KVD");
    for (std::size_t i = boxes; i < host_.boxes().size(); ++i) ADD_FAILURE() << host_.boxes()[i].request.text;
    const auto header = readCardRecordingHeader(copy);
    ASSERT_TRUE(header.has_value());
    const CardRecordingHeader& h = *header;

    // The channels: those configured, in list order, then the storage input.
    ASSERT_EQ(cardChannelCount(h), n);
    ASSERT_EQ(n, s.channels.size() + (s.control.storageWord ? 1 : 0));
    EXPECT_EQ(hasEventMarkerChannel(h), s.control.storageWord);
    for (std::size_t c = 0; c < s.channels.size(); ++c) {
      SCOPED_TRACE("channel record " + std::to_string(c));
      const ChannelRecord& r = h.channels[c];
      EXPECT_EQ(r.physicalChannel, s.channels[c].channelByte);
      EXPECT_EQ(r.calSlope, s.channels[c].scaledSlope);
      EXPECT_EQ(r.calIntercept, s.channels[c].offset);
      EXPECT_EQ(std::memcmp(r.unitTag, s.channels[c].units.data(), 6), 0);
      EXPECT_EQ(r.gainRange, s.channels[c].gainCode);
    }

    // The scans the card holds, oldest first: the first is scan `first` of the recording.
    const std::uint32_t scans = h.fixed.dataBytes / (2 * n);
    const std::uint32_t first = fills && !told.stopOnFull ? taken - ring : 0;
    EXPECT_EQ(scans, ring);
    EXPECT_EQ(copy.size(), CARD_HEADER_BYTES + h.fixed.dataBytes);
    std::size_t wrong = 0;
    for (std::uint32_t k = 0; k < scans; ++k)
      for (unsigned c = 0; c < n; ++c)
        if (*loadLe<std::int16_t>(copy, CARD_HEADER_BYTES + 2 * (std::size_t{k} * n + c)) !=
                sim::LoggerSample(told.inputs[c], first + k) &&
            ++wrong <= 3)
          ADD_FAILURE() << "scan " << k << " channel " << c;
    EXPECT_EQ(wrong, 0u);

    // The time axis: the period the instrument scans at, from the time of its first scan held,
    // up to its stop (a full card's stop-on-full memory stopped one period after its last scan).
    EXPECT_DOUBLE_EQ(h.fixed.sampleInterval, period);
    if (hasEventMarkerChannel(h)) continue;  // a remote-storage copy's times are the instrument's as they stand
    const double firstScanFrom = static_cast<double>(beforeStart) + first * period;
    const double firstScanTo = static_cast<double>(afterStart) + 1 + first * period;
    EXPECT_GE(h.fixed.startTime, std::floor(firstScanFrom) - 0.5);
    EXPECT_LE(h.fixed.startTime, std::ceil(firstScanTo));
    const double lastScan = h.fixed.startTime + (scans - 1) * period;
    const double stop = h.fixed.stopTime;
    EXPECT_LE(lastScan, stop + 1) << h.fixed.startTime << " " << scans << " " << period;
    if (!fills || !told.stopOnFull) {
      EXPECT_GE(h.fixed.stopTime, beforeStop);
      EXPECT_LE(h.fixed.stopTime, afterStop);
      EXPECT_GT(lastScan + period, stop - 1 - (afterStart - beforeStart));
    }
  }
}

// An instrument that cannot record with what it holds (a scan list left empty, by an older setup
// or a fresh memory) refuses the start: the user is told, and the list shows it idle.
TEST_F(LoggerCardTest, AStartTheInstrumentRefusesIsReported) {
  SerialUnit& unit = standAloneLogger(kModel913);
  unit.with([](sim::UnitInstrument& i) {
    i.memory()[0x05F1] = i.memory()[0x0602] = 0;  // no scan-list entry
  });
  const std::size_t boxes = host_.boxes().size();
  cardRecording(false);
  EXPECT_FALSE(unit.with([](sim::UnitInstrument& i) { return i.recording(); }));
  ASSERT_EQ(host_.boxes().size(), boxes + 2);  // the question, then the report
  EXPECT_EQ(host_.boxes()[boxes].request.text, "Do you want to Start Recording to SD Memory? ");
  EXPECT_EQ(host_.boxes()[boxes + 1].request.text, kRecordingNotStarted);
}

std::vector<ConfigScenario> RecordingScenarios() {
  std::vector<ConfigScenario> scenarios;
  for (const ConfigScenario& s : testing::AllConfigScenarios())
    if (!s.channels.empty() || s.control.storageWord) scenarios.push_back(s);  // a list to scan
  return scenarios;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, LoggerCardRoad, ::testing::ValuesIn(RecordingScenarios()),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace kx::dm::test
