// The time axis of a file recorded in segments, on the simulated instrument held to its line (its
// clock is the truth): Record, Stop, a pause and Record again, as a user does; or an instrument
// that pauses while it records (its DSR line drops) and is brought back. The file's readers time
// a scan from the start entry of its segment (the file's start time plus the entry's seconds)
// and the header's seconds per scan; each segment's first and last scan must then fall within
// the test's clock readings around its start and its end, and the pauses must be in the time
// axis.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/running_acquisition.h"
#include "common/control_block.h"
#include "sim/fault_table.h"

namespace kx::acq {
namespace {

using ui::test::Click;

std::uint32_t Now() { return static_cast<std::uint32_t>(std::time(nullptr)); }

// The test's clock readings (whole seconds, cut) around one segment: its first scan was recorded
// between `begins` and `begun` + 1, its last between `ends` and `ended` + 1.
struct Segment {
  std::uint32_t begins = 0, begun = 0;
  std::uint32_t ends = 0, ended = 0;
};

enum class Pause { stopAndRecord, instrumentPauses };

struct PauseCase {
  const char* what;
  std::uint8_t letter;
  Pause pause;
  std::uint32_t pauseSeconds;  // at least this long between two segments' scans
};

constexpr std::uint32_t kPauseSeconds = 4;  // between a Stop and the next Record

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
  test::RunningAcquisition p(32, work.path(), setup);
  ASSERT_TRUE(p.ready());
  p.setFileSize("400");
  ASSERT_NO_FATAL_FAILURE(p.start(test::Answers({test::Answer("FILESIZEBOX", {Click(ui::IDOK)})})));
  std::vector<Segment> segments;
  if (c.pause == Pause::stopAndRecord) {
    ASSERT_NO_FATAL_FAILURE(StopAndRecord(p, segments));
  } else {
    ASSERT_NO_FATAL_FAILURE(InstrumentPauses(p, segments));
  }
  ASSERT_NO_FATAL_FAILURE(p.close());
  ASSERT_NO_FATAL_FAILURE(p.exit());

  const test::ReadDataFile f = test::ReadDataFileAt(p.dataFile());
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  ASSERT_GT(f.sampleInterval, 0);
  std::vector<test::ReadMark> starts;
  for (const test::ReadMark& m : f.marks) {
    if (m.stamp) starts.push_back(m);
  }
  ASSERT_EQ(starts.size(), segments.size()) << "one start entry per segment";
  // Each entry stands on the scan its segment begins with: the first scan stored after an arm or
  // a resume carries both flag bits, and no other scan here does (no mark was made).
  std::vector<std::uint32_t> startScans, flagged;
  for (const test::ReadMark& m : starts) startScans.push_back(m.scan);
  for (std::uint32_t k = 0; k < f.scans.size(); ++k) {
    const auto& scan = f.scans[k];
    if (std::any_of(scan.begin(), scan.end(), [](std::int16_t sample) { return (sample & 3) == 3; })) flagged.push_back(k);
  }
  EXPECT_EQ(flagged, startScans) << "the scans that begin a segment";
  EXPECT_GE(f.startTime + 1, segments.front().begins) << "the file starts at its first Record";
  EXPECT_LE(f.startTime, segments.front().begun);
  // Stamps are whole seconds after the file's start: a scan's time may read up to 2 s early (the
  // start time and the seconds since it are each cut to the second), never late. The clock
  // readings are cut to the second too. A segment's last scan is timed over its length by the
  // header's rate, which may differ from the instrument's pace by a little.
  constexpr double kEarly = 2.0, kLate = 1.0, kPace = 0.5;
  double lastEnd = 0;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const Segment& s = segments[i];
    SCOPED_TRACE(::testing::Message() << "segment " << i + 1 << ": begins " << s.begins - f.startTime << ".."
                                      << s.begun - f.startTime << ", ends " << s.ends - f.startTime << ".."
                                      << s.ended - f.startTime << " s after the file's start; scans from "
                                      << starts[i].scan << " stamped " << *starts[i].stamp << ", interval "
                                      << f.sampleInterval << ", " << f.scans.size() << " scans");
    const std::uint32_t first = starts[i].scan;
    const std::size_t end = i + 1 < segments.size() ? starts[i + 1].scan : f.scans.size();
    ASSERT_GT(end, first) << "the segment holds scans";
    const double firstTime = f.startTime + static_cast<double>(*starts[i].stamp);
    const double lastTime = firstTime + static_cast<double>(end - 1 - first) * f.sampleInterval;
    EXPECT_GE(firstTime, s.begins - kEarly) << "the segment's first scan";
    EXPECT_LE(firstTime, s.begun + kLate) << "the segment's first scan";
    EXPECT_GE(lastTime, s.ends - kEarly - kPace) << "the segment's last scan";
    EXPECT_LE(lastTime, s.ended + kLate + kPace) << "the segment's last scan";
    // Each end of a pause may read up to kEarly early.
    if (i > 0) {
      EXPECT_GE(firstTime - lastEnd, c.pauseSeconds - kEarly - kPace) << "the pause before the segment";
    }
    lastEnd = lastTime;
  }
}

INSTANTIATE_TEST_SUITE_P(Roads, TimeAcrossPauses,
                         ::testing::Values(PauseCase{"StopAndRecord", '-', Pause::stopAndRecord, kPauseSeconds},
                                           PauseCase{"InstrumentPauses", ':', Pause::instrumentPauses, 0}),
                         [](const ::testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace kx::acq
