// The time axis of a file recorded in segments, on the simulated instrument held to its line (its
// clock is the truth), for each serial family: Record, Stop, a pause and Record again, as a user
// does; the same with a remote mode switched on or off between the two (the scan restarts while
// the file stays open) or while the first one stores; Freeze while the file stores (the playback
// program shows it, the file is reopened once it ends, and Record goes on); a small file that
// fills and goes on in the next numbered files; Triggered Storage; or an instrument that pauses
// while it records (its DSR line drops) and is brought back. Each segment's scans must take the
// times they were recorded at (segment_times.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "acquisition/display_dialogs/trigger_dialog.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/running_acquisition.h"
#include "acquisition/tests/support/segment_times.h"
#include "common/control_block.h"
#include "common/parameter_block.h"
#include "sim/fault_table.h"
#include "sim/waveform.h"

namespace kx::acq {
namespace {

using ui::test::Click;

using test::Segment;
std::uint32_t Now() { return test::NowSeconds(); }

enum class Pause { stopAndRecord, instrumentPauses, modeBetween, modeWhileStoring, freezeBetween, nextFile };

struct PauseCase {
  const char* what;
  std::uint8_t letter;
  Pause pause;
  std::uint32_t pauseSeconds;  // at least this long between two segments' scans
  bool remoteStorage = false;  // Remote Storage 1 switched on before the first Record
  ui::UINT mode = 0;           // the remote mode command sent between the segments (modeBetween,
                               // after the first one's Stop) or while the first one stores
  bool triggered = false;      // Triggered Storage on the second input chosen before the first Record
};

constexpr std::uint32_t kPauseSeconds = 4;  // between a Stop and the next Record
constexpr unsigned kFiles = 3;              // of a recording that fills its files: two full, one stopped

class TimeAcrossPauses : public ::testing::TestWithParam<PauseCase> {
 protected:
  // Records some 200 scans (two channels).
  static void RecordAWhile(test::RunningAcquisition& p) {
    ASSERT_NO_FATAL_FAILURE(p.waitIdle());
    p.waitStored(2 * 200);
    ASSERT_NO_FATAL_FAILURE(p.waitIdle());
  }
  static void Record(test::RunningAcquisition& p, Segment& s) {
    s.begins = Now();
    p.command(kCmdRecord);
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return p.storing(); })) << p.boxes();
    s.begun = Now();
    ASSERT_NO_FATAL_FAILURE(RecordAWhile(p));
  }
  static void Stop(test::RunningAcquisition& p, Segment& s) {
    s.ends = Now();
    p.command(kCmdStop);
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return !p.recording(); })) << p.boxes();
    ASSERT_NO_FATAL_FAILURE(p.waitIdle());
    s.ended = Now();
  }
  // Three segments, each started by Record after the clock moved on while nothing was stored.
  static void StopAndRecord(test::RunningAcquisition& p, std::vector<Segment>& segments) {
    segments.resize(3);
    for (std::size_t i = 0; i < segments.size(); ++i) {
      if (i > 0) {
        const std::uint32_t resume = segments[i - 1].ended + kPauseSeconds + 1;
        ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return Now() >= resume; }));
      }
      ASSERT_NO_FATAL_FAILURE(Record(p, segments[i]));
      ASSERT_NO_FATAL_FAILURE(Stop(p, segments[i]));
    }
  }
  // Record; then Stop and a remote mode switched with the file open, which restarts the scan; or
  // the mode switched while the file stores, which the next Record takes, and Stop; or Freeze
  // while the file stores, which stops and closes it, shows it in the playback program and
  // reopens it once that ends. After a pause, Record and Stop.
  static void Between(test::RunningAcquisition& p, std::vector<Segment>& segments, const PauseCase& c) {
    segments.resize(2);
    ASSERT_NO_FATAL_FAILURE(Record(p, segments[0]));
    if (c.pause == Pause::modeWhileStoring) {
      p.command(c.mode);
      ASSERT_NO_FATAL_FAILURE(p.waitIdle());
      ASSERT_NO_FATAL_FAILURE(Stop(p, segments[0]));
    } else if (c.pause == Pause::modeBetween) {
      ASSERT_NO_FATAL_FAILURE(Stop(p, segments[0]));
      const auto starts = [&] { return p.withInstrument([](sim::Instrument& i) { return i.starts(); }); };
      const std::uint64_t before = starts();
      p.command(c.mode);
      ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return starts() > before; })) << p.boxes();
    } else {
      const std::string file = p.dataFile();
      const std::string title = "KIVREL - " + std::filesystem::path(file).filename().string();
      segments[0].ends = Now();
      p.command(kCmdFreeze);
      ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return !p.recording(); })) << p.boxes();
      segments[0].ended = Now();
      ui::HWND playback = 0;
      ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] {
        return (playback = ui::FindWindow("PlaybackWClass", title)) != 0;
      })) << p.boxes();
      ASSERT_TRUE(ui::PostMessage(playback, ui::WM_CLOSE, 0, 0));
      ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] {
        return ui::FindWindow("PlaybackWClass", title) == 0 && recordingPathText(p.cb()) == file;
      })) << "reopened once the playback program ended: " << p.boxes();
    }
    ASSERT_NO_FATAL_FAILURE(p.waitIdle());
    const std::uint32_t resume = segments[0].ended + kPauseSeconds + 1;
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return Now() >= resume; }));
    ASSERT_NO_FATAL_FAILURE(Record(p, segments[1]));
    ASSERT_NO_FATAL_FAILURE(Stop(p, segments[1]));
  }
  // One Record into a small file: when it is full the next numbered file takes over, and so on;
  // the last one is stopped. Each file is one segment: a file's last scan was stored while the
  // test last saw it with room left, the next file's first scan after that.
  static void NextFile(test::RunningAcquisition& p, std::vector<Segment>& segments, std::vector<std::string>& files) {
    segments.resize(kFiles);
    ASSERT_NO_FATAL_FAILURE(Record(p, segments[0]));
    files = {std::string(recordingPathText(p.cb()))};
    for (unsigned i = 1; i < kFiles; ++i) {
      ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] {
        const std::string now(recordingPathText(p.cb()));
        if (now == files.back()) {
          if (p.cb().fileBytesLeft != 0) segments[i - 1].ends = Now();
          return false;
        }
        if (segments[i - 1].ended == 0) segments[i - 1].ended = Now();
        return !now.empty() && p.storing();
      })) << p.boxes();
      segments[i].begins = segments[i - 1].ends;
      segments[i].begun = Now();
      files.push_back(std::string(recordingPathText(p.cb())));
    }
    ASSERT_NO_FATAL_FAILURE(RecordAWhile(p));
    ASSERT_NO_FATAL_FAILURE(Stop(p, segments.back()));
  }
  // One Record; the instrument's DSR drops (the simulated one keeps it down until the server
  // starts its scan again, which the program lets it do at its next timer tick), the server
  // pauses the recording and writes a start entry where it resumes; then Stop.
  static void InstrumentPauses(test::RunningAcquisition& p, std::vector<Segment>& segments) {
    segments.resize(2);
    ASSERT_NO_FATAL_FAILURE(Record(p, segments[0]));
    const std::uint32_t gaps = atomicGapCount(p.cb()).load();
    segments[0].ends = Now();
    p.withInstrument([](sim::Instrument& i) {
      sim::Fault drop;
      drop.kind = sim::FaultKind::DsrDrop;
      drop.atFrame = static_cast<std::uint32_t>(i.scansEmitted() + 20);
      drop.durationMs = 600000;
      i.faults().add(drop);
      return 0;
    });
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return atomicGapCount(p.cb()).load() > gaps; }))
        << "the paused instrument was never brought back: " << p.boxes();
    segments[0].ended = segments[1].begun = Now();
    segments[1].begins = segments[0].ends;
    ASSERT_NO_FATAL_FAILURE(RecordAWhile(p));
    ASSERT_NO_FATAL_FAILURE(Stop(p, segments[1]));
  }
};

TEST_P(TimeAcrossPauses, EachSegmentsScansTakeTheTimesTheyWereRecordedAt) {
  const PauseCase& c = GetParam();
  kxtest::TempFolder work;
  test::InstrumentSetup setup;
  setup.letter = c.letter;
  setup.channels = 2;
  std::string answers = test::Answer("FILESIZEBOX", {Click(ui::IDOK)});
  if (c.pause == Pause::nextFile) {
    // Files of 16 KB (the parameter file's default size, which the File Size dialog offers) at
    // 500 scans a second of 2 channels: each fills in about 8 s.
    setup.sampleInterval = 0.002;
    setup.baudCode = c.letter == 'G' ? 0xFFFF : 0xFFFD;  // 115200 for the 91x series, else 460800
    setup.dataBytes = 16 * 1024;
    answers = test::Answers({answers, answers, answers, answers});
  }
  if (c.triggered) {
    answers = test::Answers({test::Answer("TRIGSTORAGEBOX", {ui::test::Type(kTriggerChannelEdit, "2"),
                                                             ui::test::Type(kTriggerPointsEdit, "100"), Click(ui::IDOK)}),
                             answers});
  }
  test::RunningAcquisition p(32, work.path(), setup);
  ASSERT_TRUE(p.ready());
  if (c.pause == Pause::nextFile) {
    p.parameterFile()[944] |= AcquisitionOption::openNewFileOnFull | AcquisitionOption::recordNextFileOnFull;
  } else {
    p.setFileSize("400");
  }
  ASSERT_NO_FATAL_FAILURE(p.start(answers));
  if (c.triggered) {
    p.command(kCmdTriggeredStorage);
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return (p.cb().displayMode & kTriggeredStorage) != 0; }))
        << "the server is told Triggered Storage: " << p.boxes();
    ASSERT_NO_FATAL_FAILURE(p.waitIdle());
  }
  if (c.remoteStorage || c.mode != 0) {
    // The instrument's remote inputs are set up for the mode, as the device manager's Remote
    // Options set them in its memory: a 91x instrument then carries their state in the place of
    // its first word's two lowest data bits, which signals with every low bit fill otherwise.
    p.withInstrument([](sim::Instrument& i) {
      i.setRemoteInputs(true);
      for (std::uint32_t k = 0; k < 8; ++k) i.waves().set(k, sim::defaultWaveform(k));
      return 0;
    });
  }
  if (c.remoteStorage) {
    // The mode restarts the scan, telling the instrument the digital output it starts with.
    const auto starts = [&] { return p.withInstrument([](sim::Instrument& i) { return i.starts(); }); };
    const std::uint64_t before = starts();
    p.command(kCmdRemoteStorage1);
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return starts() > before; })) << p.boxes();
    ASSERT_NO_FATAL_FAILURE(p.waitIdle());
  }
  std::vector<Segment> segments;
  std::vector<std::string> files = {p.dataFile()};
  switch (c.pause) {
    case Pause::stopAndRecord: ASSERT_NO_FATAL_FAILURE(StopAndRecord(p, segments)); break;
    case Pause::instrumentPauses: ASSERT_NO_FATAL_FAILURE(InstrumentPauses(p, segments)); break;
    case Pause::modeBetween:
    case Pause::modeWhileStoring:
    case Pause::freezeBetween: ASSERT_NO_FATAL_FAILURE(Between(p, segments, c)); break;
    case Pause::nextFile: ASSERT_NO_FATAL_FAILURE(NextFile(p, segments, files)); break;
  }
  ASSERT_NO_FATAL_FAILURE(p.close());
  ASSERT_NO_FATAL_FAILURE(p.exit());

  // In a remote-event mode the instrument's events flag the scans, not the segment starts.
  const test::StartFlags flags = c.mode == kCmdRemoteEventsPlus ? test::StartFlags::none : test::StartFlags::only;
  if (c.mode != 0) {
    // The remote mode the header holds: the one switched to (Remote Storage 1 sent again switches
    // it off).
    std::ifstream in(p.dataFile(), std::ios::binary);
    std::uint16_t storageOptions = 0;
    in.seekg(108);
    in.read(reinterpret_cast<char*>(&storageOptions), 2);
    const std::uint16_t expected = c.remoteStorage ? 0 : c.mode == kCmdRemoteStorage1 ? 0x2000 : 0x1000;
    EXPECT_EQ(storageOptions & 0xF000, expected) << "the remote mode recorded in";
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    const test::ReadDataFile f = test::ReadDataFileAt(files[i]);
    ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
    // A recording that fills its files: each file is one segment, timed from its own start.
    if (c.pause == Pause::nextFile) {
      test::ExpectSegmentsTimed(f, {segments[i]}, 0, flags);
    } else {
      test::ExpectSegmentsTimed(f, segments, c.pauseSeconds, flags);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Roads, TimeAcrossPauses,
                         ::testing::Values(PauseCase{"StopAndRecord", '-', Pause::stopAndRecord, kPauseSeconds},
                                           PauseCase{"StopAndRecordText", '1', Pause::stopAndRecord, kPauseSeconds},
                                           PauseCase{"StopAndRecordT0", '0', Pause::stopAndRecord, kPauseSeconds},
                                           PauseCase{"StopAndRecordColon", ':', Pause::stopAndRecord, kPauseSeconds},
                                           PauseCase{"StopAndRecordGain", '2', Pause::stopAndRecord, kPauseSeconds},
                                           PauseCase{"StopAndRecordG", 'G', Pause::stopAndRecord, kPauseSeconds},
                                           PauseCase{"StopAndRecordI", 'I', Pause::stopAndRecord, kPauseSeconds},
                                           PauseCase{"StopAndRecordF", 'F', Pause::stopAndRecord, kPauseSeconds},
                                           PauseCase{"StopAndRecordZ", 'Z', Pause::stopAndRecord, kPauseSeconds},
                                           PauseCase{"InstrumentPauses", ':', Pause::instrumentPauses, 0},
                                           PauseCase{"InstrumentPausesT0", '0', Pause::instrumentPauses, 0},
                                           PauseCase{"InstrumentPausesG", 'G', Pause::instrumentPauses, 0},
                                           // The instrument's input may start and pause the
                                           // storage: the time axis is the same.
                                           PauseCase{"StopAndRecordRemoteStorageColon", ':', Pause::stopAndRecord, kPauseSeconds, true},
                                           PauseCase{"StopAndRecordRemoteStorageG", 'G', Pause::stopAndRecord, kPauseSeconds, true},
                                           PauseCase{"InstrumentPausesRemoteStorage", ':', Pause::instrumentPauses, 0, true},
                                           // A remote mode switched on, or Freeze, between two
                                           // Records of the file, on each kind of link and stream.
                                           PauseCase{"RemoteStorageBetweenColon", ':', Pause::modeBetween, kPauseSeconds, false, kCmdRemoteStorage1},
                                           PauseCase{"RemoteEventsBetweenG", 'G', Pause::modeBetween, kPauseSeconds, false, kCmdRemoteEventsPlus},
                                           PauseCase{"RemoteStorageBetweenText", '1', Pause::modeBetween, kPauseSeconds, false, kCmdRemoteStorage1},
                                           PauseCase{"RemoteEventsBetweenDash", '-', Pause::modeBetween, kPauseSeconds, false, kCmdRemoteEventsPlus},
                                           PauseCase{"RemoteStorageBetweenF", 'F', Pause::modeBetween, kPauseSeconds, false, kCmdRemoteStorage1},
                                           // Switched off between them, and switched while
                                           // the file stores.
                                           PauseCase{"RemoteStorageOffBetweenColon", ':', Pause::modeBetween, kPauseSeconds, true, kCmdRemoteStorage1},
                                           PauseCase{"RemoteStorageOffBetweenG", 'G', Pause::modeBetween, kPauseSeconds, true, kCmdRemoteStorage1},
                                           PauseCase{"RemoteStorageWhileStoringColon", ':', Pause::modeWhileStoring, kPauseSeconds, false, kCmdRemoteStorage1},
                                           PauseCase{"RemoteEventsWhileStoringI", 'I', Pause::modeWhileStoring, kPauseSeconds, false, kCmdRemoteEventsPlus},
                                           PauseCase{"RemoteStorageOffWhileStoringT0", '0', Pause::modeWhileStoring, kPauseSeconds, true, kCmdRemoteStorage1},
                                           PauseCase{"FreezeWhileStoringT0", '0', Pause::freezeBetween, kPauseSeconds},
                                           PauseCase{"FreezeWhileStoringI", 'I', Pause::freezeBetween, kPauseSeconds},
                                           PauseCase{"FreezeWhileStoringZ", 'Z', Pause::freezeBetween, kPauseSeconds},
                                           // A small file that fills and goes on in the next
                                           // numbered files (Record Next File on Full).
                                           PauseCase{"NextFileColon", ':', Pause::nextFile, 0},
                                           PauseCase{"NextFileText", '1', Pause::nextFile, 0},
                                           PauseCase{"NextFileTriggeredG", 'G', Pause::nextFile, 0, false, 0, true},
                                           // Triggered Storage on the second input, points after
                                           // each trigger.
                                           PauseCase{"StopAndRecordTriggeredT0", '0', Pause::stopAndRecord, kPauseSeconds, false, 0, true}),
                         [](const ::testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace kx::acq
