// The event marks of a recording are exactly the marks the user and the instrument made, for the T0
// family and the 91x series over a serial port and over Ethernet, with the remote modes off (the
// user marks with Insert Mark), Remote Storage 1 or 0, or Remote Events + (the instrument marks
// with its event input, set up for use). Read back from the file: a scan carries both flag bits
// only where a segment begins (outside the remote-event mode), where the user's mark entry stands,
// or where the instrument's input marked it, when the family's inputs are the samples' flags
// (always for the T0 family, in a remote mode for the 91x series).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "acquisition/ids/command_ids.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/ethernet_road_rig.h"
#include "acquisition/tests/support/running_acquisition.h"
#include "sim/waveform.h"

namespace kx::acq {
namespace {

struct MarksCase {
  std::string name;
  char family;
  std::string code;  // the Ethernet instance
  ui::UINT mode;     // the remote-mode command, 0 for none
};

// Each family with each remote mode; over Ethernet each case on an instance of its own.
std::vector<MarksCase> Cases(bool ethernet) {
  struct Mode {
    const char* name;
    ui::UINT command;
  };
  const Mode modes[] = {{"", 0},
                        {"RemoteStorage1", kCmdRemoteStorage1},
                        {"RemoteStorage0", kCmdRemoteStorage0},
                        {"RemoteEvents", kCmdRemoteEventsPlus}};
  std::vector<MarksCase> cases;
  for (const char family : {':', 'G'}) {
    const int firstInstance = family == ':' ? 630 : 660;  // the T0 family's range, the 91x series'
    for (int k = 0; k < 4; ++k) {
      cases.push_back({std::string(family == ':' ? "T0" : "G") + modes[k].name, family,
                       ethernet ? std::to_string(firstInstance + k) : "", modes[k].command});
    }
  }
  return cases;
}

// Instrument scans. The input is held for a stored scan's worth of instrument scans (the
// server's averaging count), so that each mark falls on one stored scan.
constexpr std::uint64_t kEventAfter = 60, kEventSpacing = 60;

bool InputsAreFlags(const MarksCase& c) { return c.family != 'G' || c.mode != 0; }

// What the file holds against what was marked.
void ExpectMarks(const test::ReadDataFile& f, const MarksCase& c, std::size_t userMarks, std::uint16_t averaging) {
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  std::set<std::uint32_t> starts, entries;
  for (const test::ReadMark& m : f.marks) (m.stamp ? starts : entries).insert(m.scan);
  EXPECT_EQ(starts.size(), 1u) << "one segment";
  EXPECT_EQ(entries.size(), userMarks) << "the user's marks";
  std::vector<std::uint32_t> flagged;
  for (std::uint32_t k = 0; k < f.scans.size(); ++k) {
    const auto& scan = f.scans[k];
    if (std::any_of(scan.begin(), scan.end(), [](std::int16_t s) { return (s & 3) == 3; })) flagged.push_back(k);
  }
  const bool startFlagged = c.mode != kCmdRemoteEventsPlus;
  std::vector<std::uint32_t> instrument;
  for (std::uint32_t k : flagged) {
    if (entries.count(k) || (startFlagged && starts.count(k))) continue;
    instrument.push_back(k);
  }
  for (std::uint32_t k : entries) EXPECT_TRUE(std::count(flagged.begin(), flagged.end(), k)) << "the user's mark at scan " << k;
  if (startFlagged) {
    for (std::uint32_t k : starts) EXPECT_TRUE(std::count(flagged.begin(), flagged.end(), k)) << "the start at scan " << k;
  }
  if (!InputsAreFlags(c)) {
    EXPECT_EQ(instrument, std::vector<std::uint32_t>{}) << "no marks of the instrument's input";
    return;
  }
  ASSERT_EQ(instrument.size(), 2u) << "the instrument's two marks: " << ::testing::PrintToString(flagged)
                                   << ", start entries at " << ::testing::PrintToString(starts);
  EXPECT_EQ(instrument[1] - instrument[0], kEventSpacing / averaging) << "as far apart as the instrument marked them";
}

// Sets the instrument up: its remote inputs in use, its default signals (every low bit filled),
// and its event input active twice in the current run from `emitted` on.
void SetUpInstrument(sim::Instrument& i) {
  i.setRemoteInputs(true);
  for (std::uint32_t k = 0; k < 8; ++k) i.waves().set(k, sim::defaultWaveform(k));
}
// The instrument scan after which both marks are in the stream.
std::uint64_t MarkTwice(sim::Instrument& i, std::uint16_t averaging) {
  const std::uint64_t at = i.scansEmitted() + kEventAfter;
  for (std::uint64_t k = 0; k < averaging; ++k) {
    i.setEventInputAt(at + k);
    i.setEventInputAt(at + kEventSpacing + k);
  }
  return at + kEventSpacing + 20 * averaging;
}

class SerialMarks : public ::testing::TestWithParam<MarksCase> {};

TEST_P(SerialMarks, AreTheMarksTheUserAndTheInstrumentMade) {
  const MarksCase& c = GetParam();
  kxtest::TempFolder work;
  test::InstrumentSetup setup;
  setup.letter = static_cast<std::uint8_t>(c.family);
  setup.channels = 2;
  test::RunningAcquisition p(35, work.path(), setup);
  ASSERT_TRUE(p.ready());
  p.withInstrument([](sim::Instrument& i) { SetUpInstrument(i); return 0; });
  p.setFileSize("400");
  ASSERT_NO_FATAL_FAILURE(p.start(test::Answers({test::Answer("FILESIZEBOX", {ui::test::Click(ui::IDOK)})})));
  if (c.mode != 0) {
    // The mode restarts the scan.
    const auto starts = [&] { return p.withInstrument([](sim::Instrument& i) { return i.starts(); }); };
    const std::uint64_t before = starts();
    p.command(c.mode);
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return starts() > before; })) << p.boxes();
    ASSERT_NO_FATAL_FAILURE(p.waitIdle());
  }
  p.command(kCmdRecord);
  ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return p.storing(); })) << p.boxes();
  ASSERT_NO_FATAL_FAILURE(p.waitIdle());
  const std::uint16_t averaging = std::max<std::uint16_t>(1, p.cb().averageCount);
  const std::uint64_t marked = p.withInstrument([&](sim::Instrument& i) { return MarkTwice(i, averaging); });
  const auto emitted = [&] { return p.withInstrument([](sim::Instrument& i) { return i.scansEmitted(); }); };
  std::size_t userMarks = 0;
  if (c.mode == 0) {
    p.waitStored(2 * 30);
    p.command(kCmdInsertMark);
    ASSERT_NO_FATAL_FAILURE(p.waitIdle());
    userMarks = 1;
  }
  ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return emitted() >= marked; }));
  p.waitStored(2 * 4);
  ASSERT_NO_FATAL_FAILURE(p.waitIdle());
  p.command(kCmdStop);
  ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return !p.recording(); })) << p.boxes();
  ASSERT_NO_FATAL_FAILURE(p.waitIdle());
  ASSERT_NO_FATAL_FAILURE(p.close());
  ASSERT_NO_FATAL_FAILURE(p.exit());
  ExpectMarks(test::ReadDataFileAt(p.dataFile()), c, userMarks, averaging);
}

class EthernetMarks : public test::EthernetRoad, public ::testing::WithParamInterface<MarksCase> {
 protected:
  EthernetMarks() : EthernetRoad(GetParam().code.c_str(), GetParam().family) {}
  void command(ui::UINT id) { ASSERT_TRUE(ui::PostMessage(window_, ui::WM_COMMAND, id, 0)); }
  std::uint8_t flags() { return atomicControlFlags(cb()).load(); }
};

TEST_P(EthernetMarks, AreTheMarksTheUserAndTheInstrumentMade) {
  const MarksCase& c = GetParam();
  test::InstrumentSetup setup;
  setup.channels = 2;
  setup.sampleInterval = 0.01;
  instrument_.with([](sim::Instrument& i) { SetUpInstrument(i); return 0; });
  ASSERT_NO_FATAL_FAILURE(prepare(0, setup));
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(advances(200)) << "the scan runs: " << Record();
  if (c.mode != 0) command(c.mode);
  command(kCmdRecord);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
    return (flags() & ControlFlag::RECORDING) && !(flags() & ControlFlag::ARM);
  })) << Record();
  const std::uint16_t averaging = std::max<std::uint16_t>(1, cb().averageCount);
  const std::uint64_t marked = instrument_.with([&](sim::Instrument& i) { return MarkTwice(i, averaging); });
  const auto emitted = [&] { return instrument_.with([](sim::Instrument& i) { return i.scansEmitted(); }); };
  std::size_t userMarks = 0;
  if (c.mode == 0) {
    ASSERT_TRUE(advances(30)) << Record();
    command(kCmdInsertMark);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !(flags() & ControlFlag::MARK); })) << Record();
    userMarks = 1;
  }
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return emitted() >= marked; })) << Record();
  ASSERT_TRUE(advances(2 * 4)) << Record();
  command(kCmdStop);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !(flags() & ControlFlag::RECORDING); })) << Record();
  command(kCmdClose);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(cb()).empty(); })) << Record();
  ExpectMarks(test::ReadDataFileAt(work_ / "RUN1.KVR"), c, userMarks, averaging);
}

const auto kName = [](const auto& info) { return info.param.name; };

INSTANTIATE_TEST_SUITE_P(Roads, SerialMarks, ::testing::ValuesIn(Cases(false)), kName);
INSTANTIATE_TEST_SUITE_P(Roads, EthernetMarks, ::testing::ValuesIn(Cases(true)), kName);

}  // namespace
}  // namespace kx::acq
