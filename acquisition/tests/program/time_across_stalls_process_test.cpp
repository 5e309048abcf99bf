// The time axis of a file recorded while the computer holds up one of the recording's processes
// for seconds: the disk writer (the ring fills and the server cannot store what the instrument
// sends meanwhile), the server itself (the instrument's bytes wait in the line) or the
// acquisition program (the writer and the server go on without it). The simulated
// instrument is held to its line and numbers its scans: channel 1 is a ramp over 4096 scans,
// channel 2 one over 4096 x 4096, so each stored scan tells which of the instrument's scans it
// is. A reader times a scan from the latest time-stamped entry at or before it (the file's start
// time plus the entry's seconds) and the header's seconds per scan; that time, from the file's
// first scan on, must be the time the instrument made the scan, however many scans were lost.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/running_acquisition.h"
#include "common/control_block.h"

namespace kx::acq {
namespace {

using ui::test::Click;

constexpr std::uint32_t kFine = 4096;    // scans of channel 1's ramp
constexpr double kRampStep = 16;         // per scan: the ramp spans 65536 over kFine scans

enum class Stalled { diskWriter, server, program };

struct StallCase {
  const char* name;
  std::uint8_t letter;
  std::uint16_t baudCode;
  unsigned channels;
  double interval;  // seconds per scan the default header asks for
  Stalled who;
  double seconds;  // writer: seconds of the instrument's scans the full ring drops; else: held
};

// The ramp level of a sample: 0 .. 4095 (the instrument keeps 12 bits of a word).
double Level(std::int16_t sample) { return (static_cast<double>(sample & ~3) + 32768.0) / kRampStep; }

// The instrument's scan number of each stored scan, from the first one's: the fine ramp gives the
// step modulo 4096, the coarse one how many whole turns of it lie between two stored scans.
std::vector<double> InstrumentScans(const std::vector<std::vector<std::int16_t>>& scans) {
  std::vector<double> numbers;
  double number = 0;
  for (std::size_t j = 0; j < scans.size(); ++j) {
    if (j > 0) {
      const double before = std::round(Level(scans[j - 1][0])), after = std::round(Level(scans[j][0]));
      const double fine = after >= before ? after - before : after + kFine - before;
      // The coarse ramp steps once more when the fine one went round past its end.
      const double turns = std::round(Level(scans[j][1]) - Level(scans[j - 1][1])) - (after < before ? 1 : 0);
      number += fine + kFine * turns;
    }
    numbers.push_back(number);
  }
  return numbers;
}

// The seconds after the file's start time at which a reader places each scan.
std::vector<double> ReadersTimes(const test::ReadDataFile& f) {
  std::vector<double> times(f.scans.size());
  std::uint32_t refScan = 0;
  double refTime = 0;
  std::size_t m = 0;
  for (std::uint32_t j = 0; j < f.scans.size(); ++j) {
    for (; m < f.marks.size() && f.marks[m].scan <= j; ++m) {
      if (f.marks[m].stamp) {
        refScan = f.marks[m].scan;
        refTime = *f.marks[m].stamp;
      }
    }
    times[j] = refTime + (j - refScan) * f.sampleInterval;
  }
  return times;
}

class TimeAcrossStalls : public ::testing::TestWithParam<StallCase> {
 protected:
  static void RecordAWhile(test::RunningAcquisition& p, double seconds, double scansPerSecond) {
    p.waitStored(static_cast<std::uint64_t>(seconds * scansPerSecond) * p.cb().scanChannels);
  }
  // The disk writer held until the server has dropped `seconds` of scans at the full ring.
  static void StallTheWriter(test::RunningAcquisition& p, double seconds, double scansPerSecond) {
    const std::uint32_t gaps = atomicGapCount(p.cb()).load();
    ASSERT_NO_FATAL_FAILURE(p.stopWriter());
    const auto dropped = static_cast<std::uint32_t>(seconds * scansPerSecond);
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return atomicGapCount(p.cb()).load() - gaps >= dropped; }))
        << "the full ring dropped " << dropped << " scans at " << scansPerSecond << " scans/s";
    p.resumeWriter();
  }
  // The server or the acquisition program stopped for `seconds` of the test's clock.
  static void StallProcess(std::int32_t pid, double seconds) {
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const bool waited = kx::testing::WaitUntil(test::kLong, [&] { return std::chrono::steady_clock::now() >= until; });
    ::kill(pid, SIGCONT);
    ASSERT_TRUE(waited);
  }
  // Records a while, runs `stall` (given the instrument's scans per second), records a while
  // more, closes the file and reads it.
  template <typename Stall>
  static void RecordAcross(const StallCase& c, Stall stall, test::ReadDataFile& f, double& rate) {
    kxtest::TempFolder work;
    const test::InstrumentSetup setup{.letter = c.letter, .baudCode = c.baudCode, .channels = c.channels, .sampleInterval = c.interval};
    test::RunningAcquisition p(33, work.path(), setup);
    ASSERT_TRUE(p.ready());
    p.withInstrument([](sim::Instrument& i) {
      i.waves().set(0, sim::Waveform{sim::WaveKind::Ramp, 32768, kFine, 0});
      i.waves().set(1, sim::Waveform{sim::WaveKind::Ramp, 32768, kFine * kFine, 0});
      return 0;
    });
    p.setFileSize("20000");
    ASSERT_NO_FATAL_FAILURE(p.start(test::Answers({test::Answer("FILESIZEBOX", {Click(ui::IDOK)})})));
    rate = p.withInstrument([](sim::Instrument& i) { return i.scanRate(); });
    ASSERT_GT(rate, 0);

    p.command(kCmdRecord);
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return p.storing(); })) << p.boxes();
    ASSERT_NO_FATAL_FAILURE(RecordAWhile(p, 1, rate));
    ASSERT_NO_FATAL_FAILURE(stall(p, rate));
    ASSERT_NO_FATAL_FAILURE(RecordAWhile(p, 1, rate));
    p.command(kCmdStop);
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return !p.recording(); })) << p.boxes();
    ASSERT_NO_FATAL_FAILURE(p.waitIdle());
    ASSERT_NO_FATAL_FAILURE(p.close());
    ASSERT_NO_FATAL_FAILURE(p.exit());
    f = test::ReadDataFileAt(p.dataFile());
    ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
    ASSERT_EQ(f.channels, 2u);
    ASSERT_GT(f.scans.size(), 2u);
  }
};

TEST_P(TimeAcrossStalls, EachScanTakesTheTimeTheInstrumentMadeItAt) {
  const StallCase& c = GetParam();
  test::ReadDataFile f;
  double rate = 0;
  ASSERT_NO_FATAL_FAILURE(RecordAcross(
      c,
      [&c](test::RunningAcquisition& p, double scansPerSecond) {
        if (c.who == Stalled::diskWriter) {
          ASSERT_NO_FATAL_FAILURE(StallTheWriter(p, c.seconds, scansPerSecond));
        } else {
          ASSERT_NO_FATAL_FAILURE(StallProcess(c.who == Stalled::server ? p.serverPid() : p.pid(), c.seconds));
        }
      },
      f, rate));
  EXPECT_NEAR(f.sampleInterval * rate, 1.0, 1e-6) << "the header's seconds per scan are the instrument's";
  const std::vector<double> made = InstrumentScans(f.scans);
  const std::vector<double> times = ReadersTimes(f);
  // Stamps are whole seconds since the arm, each cut: two of them differ by up to a second more
  // or less than the time between them. A resumed store may lag the instrument by the scans
  // still in the line.
  constexpr double kStampCut = 1.0, kLineLag = 0.3;
  const double tolerance = kStampCut + kLineLag + f.sampleInterval;
  std::size_t worst = 0;
  double worstError = 0;
  for (std::size_t j = 0; j < f.scans.size(); ++j) {
    const double error = (times[j] - times[0]) - made[j] / rate;
    if (std::abs(error) > std::abs(worstError)) {
      worst = j;
      worstError = error;
    }
  }
  EXPECT_LE(std::abs(worstError), tolerance)
      << "scan " << worst << " of " << f.scans.size() << " (the instrument's scan " << made[worst] << " after the first) is placed "
      << times[worst] - times[0] << " s after the first, made " << made[worst] / rate << " s after it; entries "
      << ::testing::PrintToString(f.entries);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, TimeAcrossStalls,
    ::testing::Values(StallCase{"WriterTextUsb", '1', 38400, 2, 1.0 / 5000, Stalled::diskWriter, 3},
                      StallCase{"WriterT0At460800", '0', 0xFFFD, 2, 1.0 / 5000, Stalled::diskWriter, 1.5},
                      StallCase{"WriterColonAt460800", ':', 0xFFFD, 2, 1.0 / 5000, Stalled::diskWriter, 3},
                      StallCase{"ServerTextUsb", '1', 38400, 2, 1.0 / 5000, Stalled::server, 3},
                      StallCase{"ServerT0At460800", '0', 0xFFFD, 2, 1.0 / 5000, Stalled::server, 3},
                      StallCase{"ServerGainAt9600", '2', 9600, 2, 1.0 / 240, Stalled::server, 3},
                      StallCase{"ProgramTextUsb", '1', 38400, 2, 1.0 / 5000, Stalled::program, 3}),
    [](const ::testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

// A mark the user sets while the full ring drops the instrument's scans is told at the time it
// was set: ahead of the first scan stored again by the time between the two, not with it.
class MarkWhileTheRingIsFull : public TimeAcrossStalls {};

TEST_P(MarkWhileTheRingIsFull, IsToldAtTheTimeItWasSet) {
  const StallCase& c = GetParam();
  test::ReadDataFile f;
  double rate = 0;
  double setBeforeTheStoreWentOn = 0;  // seconds of the instrument's scans
  ASSERT_NO_FATAL_FAILURE(RecordAcross(
      c,
      [&](test::RunningAcquisition& p, double scansPerSecond) {
        auto emitted = [&p] { return p.withInstrument([](sim::Instrument& i) { return i.scansEmitted(); }); };
        const std::uint32_t gaps = atomicGapCount(p.cb()).load();
        ASSERT_NO_FATAL_FAILURE(p.stopWriter());
        auto dropped = [&] { return atomicGapCount(p.cb()).load() - gaps; };
        ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return dropped() >= scansPerSecond / 4; }));
        const std::uint64_t setAt = emitted();
        p.command(kCmdInsertMark);
        ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] {
          return dropped() >= c.seconds * scansPerSecond && (atomicControlFlags(p.cb()).load() & ControlFlag::MARK) == 0 &&
                 emitted() > setAt;
        })) << "the mark is taken while the ring is full";
        setBeforeTheStoreWentOn = static_cast<double>(emitted() - setAt) / scansPerSecond;
        p.resumeWriter();
      },
      f, rate));
  const std::vector<double> times = ReadersTimes(f);
  std::optional<test::ReadMark> mark, restart;
  for (std::size_t k = 1; k < f.marks.size(); ++k) {
    (f.marks[k].comment == "gap restart" ? restart : mark) = f.marks[k];
  }
  ASSERT_TRUE(mark && restart) << ::testing::PrintToString(f.entries);
  ASSERT_LT(restart->scan, f.scans.size());
  ASSERT_LE(mark->scan, restart->scan);
  const double told = mark->stamp ? double(*mark->stamp) : times[mark->scan];
  const double expected = times[restart->scan] - setBeforeTheStoreWentOn;
  constexpr double kStampCut = 1.0, kLineLag = 0.3;
  EXPECT_NEAR(told, expected, kStampCut + kLineLag + f.sampleInterval)
      << "the mark set " << setBeforeTheStoreWentOn << " s before the store went on; entries "
      << ::testing::PrintToString(f.entries);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, MarkWhileTheRingIsFull,
    ::testing::Values(StallCase{"WriterTextUsb", '1', 38400, 2, 1.0 / 5000, Stalled::diskWriter, 3},
                      StallCase{"WriterT0At460800", '0', 0xFFFD, 2, 1.0 / 5000, Stalled::diskWriter, 3}),
    [](const ::testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx::acq
