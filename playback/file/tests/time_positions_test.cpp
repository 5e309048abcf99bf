// Times of scans and scans of times: files without marks (with and without a shifted time base),
// the pause before a stamped mark at scan 2000, the cases before, inside and after the data, and
// many marks visited in any order through the sliding window, from a trailer and from .KVE, and
// the reads a walk back over many marks costs.
#include "playback/file/time_positions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "playback/file/data_file_open.h"
#include "playback/file/side_files.h"
#include "playback/file/tests/support/fixture_writer.h"
#include "playback/file/tests/support/playback_test_env.h"
#include "platform/syscalls.h"

namespace kx::pb::test {
namespace {

constexpr std::uint32_t kStart = 1600000000;

double Seconds(std::uint64_t time) { return static_cast<double>(time) / 4294967296.0 - kStart; }
std::uint64_t At(double secondsAfterStart) {
  return static_cast<std::uint64_t>((kStart + secondsAfterStart) * 4294967296.0);
}

class Times : public PlaybackFileTest {
 protected:
  void Open(const std::vector<std::int32_t>& entries, unsigned scans = 3000) {
    Fixture f;
    f.channels = 1;
    f.samples = RampSamples(1, scans);
    f.entries = entries;
    f.startTime = kStart;
    f.sampleInterval = 0.1;
    WriteFixture("TIME.KVR", f);
    ASSERT_EQ(OpenFileLayer(file, "TIME.KVR"), 0) << LastBox();
  }
  OpenFileState file;
};

TEST_F(Times, WithoutMarksTheTimeIsTheStartPlusTheScansAndTheTimeBase) {
  for (const auto& [entries, base] : {std::pair{std::vector<std::int32_t>{}, 0}, std::pair{std::vector<std::int32_t>{0, 77}, 77}}) {
    Open(entries);
    TimePositions positions(file);
    for (std::int64_t scan : {0, 1, 1234, 2999}) EXPECT_NEAR(Seconds(positions.SampleToTime(scan)), base + scan * 0.1, 1e-6) << scan;
    EXPECT_EQ(positions.GoToTime(At(base + 123.45), 0).scan, 1234);
    CloseFileLayer(file);
  }
}

TEST_F(Times, AStampedMarkAfterAPauseFixesTheTimeOfItsScan) {
  Open({0, 0, 2000, 300});
  TimePositions positions(file);
  EXPECT_NEAR(Seconds(positions.SampleToTime(1999)), 199.9, 1e-6);
  EXPECT_NEAR(Seconds(positions.SampleToTime(2000)), 300.0, 1e-6);
  EXPECT_NEAR(Seconds(positions.SampleToTime(2010)), 301.0, 1e-6);
  EXPECT_NEAR(Seconds(positions.SampleToTime(5)), 0.5, 1e-6) << "back before the mark";
}

TEST_F(Times, GoingToATimeFindsItsScanOrSaysWhereItFell) {
  Open({0, 0, 2000, 300});
  TimePositions positions(file);
  struct Case {
    double seconds;
    std::int64_t scan;
    std::optional<std::uint32_t> message;
    const char* text;
  } cases[] = {
      {199.95, 1999, std::nullopt, nullptr},
      {305.05, 2050, std::nullopt, nullptr},
      {250.0, 2000, 133, "Specifed time falls in gap preceding event mark now at cursor."},
      {-5.0, 0, 134, "Specified time is before earliest data in file."},
      {5000.0, 2999, 135, "Specified time is after latest data in file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    const std::size_t boxes = host.boxes().size();
    const GoToTimeResult r = positions.GoToTime(At(c.seconds), 10);
    EXPECT_EQ(r.scan, c.scan);
    EXPECT_EQ(r.fileOffset, 1156u + 2u * static_cast<std::uint64_t>(c.scan));
    EXPECT_EQ(r.message, c.message);
    if (c.text) {
      ASSERT_EQ(host.boxes().size(), boxes + 1);
      EXPECT_EQ(LastBox(), c.text);
    } else {
      EXPECT_EQ(host.boxes().size(), boxes);
    }
  }
  const std::size_t boxes = host.boxes().size();
  EXPECT_EQ(positions.GoToTime(At(250.0), 10, {}, true).message, 133u);
  EXPECT_EQ(host.boxes().size(), boxes) << "quiet: no box";
  PositionView compressed;
  compressed.compression = 8;
  EXPECT_EQ(positions.GoToTime(At(5000.0), 10, compressed, true).scan, 2999 - 7) << "the last column's first scan";
}

// Stamped marks (some commented, some without stamps) every 40 scans with a pause of 10 s each.
std::vector<std::int32_t> ManyMarks(unsigned count, std::int32_t referenceBase, std::vector<std::pair<std::int64_t, double>>& stamped) {
  std::vector<std::int32_t> entries = {0, 0};
  stamped = {{0, 0.0}};
  for (unsigned k = 1; k <= count; ++k) {
    const std::int32_t scan = static_cast<std::int32_t>(k * 40);
    if (k % 3 == 0) {
      entries.push_back(-scan);
    } else {
      const std::int32_t stamp = static_cast<std::int32_t>(k * 14);  // 4 s of data + 10 s of pause
      entries.push_back(scan);
      entries.push_back(stamp);
      stamped.push_back({scan, stamp});
    }
    if (k % 4 == 0) entries.push_back(static_cast<std::int32_t>(0x80000000u + static_cast<std::uint32_t>(referenceBase)));
  }
  return entries;
}

double Expected(const std::vector<std::pair<std::int64_t, double>>& stamped, std::int64_t scan) {
  std::pair<std::int64_t, double> ref = stamped[0];
  for (const auto& s : stamped)
    if (s.first <= scan) ref = s;
  return ref.second + (scan - ref.first) * 0.1;
}

TEST_F(Times, ManyMarksVisitedInAnyOrderGiveTheTimeOfTheirNearestStamp) {
  std::vector<std::pair<std::int64_t, double>> stamped;
  Open(ManyMarks(120, 0, stamped), 5000);
  TimePositions positions(file);
  std::mt19937 random(5);
  std::vector<std::int64_t> scans = {0, 39, 40, 41, 4799, 4800, 4999, 2000, 10, 3000, 80, 81};
  for (int i = 0; i < 200; ++i) scans.push_back(static_cast<std::int64_t>(random() % 5000));
  for (std::int64_t scan : scans) ASSERT_NEAR(Seconds(positions.SampleToTime(scan)), Expected(stamped, scan), 1e-6) << scan;
  for (std::int64_t scan : {1000, 2222, 4004}) {
    EXPECT_EQ(positions.GoToTime(positions.SampleToTime(scan), 0).scan, scan);
  }
}

// The entries the mark window reads from the trailer (file reads), counted.
long& TrailerReads() {
  static long reads = 0;
  return reads;
}
plat::Syscalls CountingReads() {
  plat::Syscalls calls = plat::realSyscalls();
  calls.pread = [](int fd, void* buffer, size_t count, int64_t offset) -> long {
    ++TrailerReads();
    return plat::realSyscalls().pread(fd, buffer, count, offset);
  };
  return calls;
}

// Going back through a file with many marks (Home after End, a sheet or a copy begun before the
// last cursor time): every time is that of the nearest stamp at or before its scan, and the
// window reads each entry a few times, not once for every mark it passes (the marks without a
// stamp were read back to the nearest stamp at each step: minutes for a few thousand of them).
TEST_F(Times, GoingBackOverManyMarksReadsEachEntryAFewTimes) {
  constexpr unsigned kMarks = 1500;
  const struct {
    const char* what;
    unsigned stampEvery;  // every n-th mark carries a stamp (0: none), 10 s after the one before
    bool stampedStart;    // a stamped start entry on scan 0
  } cases[] = {
      {"no stamps", 0, false},
      {"a stamped start, then marks without stamps", 0, true},
      {"a stamp on every 100th mark", 100, false},
      {"a stamp on every other mark", 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::int32_t> entries;
    std::vector<std::pair<std::int64_t, double>> stamped = {{0, 0.0}};
    if (c.stampedStart) entries = {0, 0};
    for (unsigned k = 1; k <= kMarks; ++k) {
      const std::int32_t scan = static_cast<std::int32_t>(k * 10);
      if (c.stampEvery && k % c.stampEvery == 0) {
        const double seconds = Expected(stamped, scan) + 10;  // a pause of 10 s before the mark
        entries.push_back(scan);
        entries.push_back(static_cast<std::int32_t>(seconds));
        stamped.push_back({scan, std::floor(seconds)});
      } else {
        entries.push_back(-scan);
      }
    }
    Open(entries, kMarks * 10 + 100);
    TimePositions positions(file);
    TrailerReads() = 0;
    {
      plat::ScopedSyscalls counting(CountingReads());
      for (std::int64_t scan = kMarks * 10 + 50; scan >= 0; scan -= 7) {
        ASSERT_NEAR(Seconds(positions.SampleToTime(scan)), Expected(stamped, scan), 1e-6) << scan;
      }
      EXPECT_NEAR(Seconds(positions.SampleToTime(kMarks * 10 + 99)), Expected(stamped, kMarks * 10 + 99), 1e-6);
      EXPECT_NEAR(Seconds(positions.SampleToTime(3)), Expected(stamped, 3), 1e-6) << "back from the end at once";
    }
    EXPECT_LE(TrailerReads(), static_cast<long>(20 * entries.size())) << entries.size() << " entries";
    CloseFileLayer(file);
  }
}

TEST_F(Times, AnUnfinishedRecordingTakesItsMarksFromTheSideFile) {
  std::vector<std::pair<std::int64_t, double>> stamped;
  Fixture f;
  f.channels = 1;
  f.unfinished = true;
  f.samples = RampSamples(1, 3000);
  f.startTime = kStart;
  f.sampleInterval = 0.1;
  f.sideFiles = true;
  f.kvn = std::string("note") + '\0';
  f.kve = ManyMarks(60, 3, stamped);
  WriteFixture("SIDE.KVR", f);
  ASSERT_EQ(OpenFileLayer(file, "SIDE.KVR"), 0) << LastBox();
  ASSERT_EQ(LoadEventMarks(file), 0);
  TimePositions positions(file);
  for (std::int64_t scan : {2399, 5, 1200, 81, 2000}) EXPECT_NEAR(Seconds(positions.SampleToTime(scan)), Expected(stamped, scan), 1e-6) << scan;
}

}  // namespace
}  // namespace kx::pb::test

namespace kx::pb::test {
namespace {

// Marks on one scan as the recorder writes them: a start entry (the scan where the file goes on,
// stamped with the seconds since the file's start) lands on the scan of the entry before it when
// a Record stored nothing before its Stop, or after a mark in the last scan before the Stop. The
// samples from that scan on were stored after the last of them, so the last stamp dates them.
struct SameScanCase {
  const char* what;
  std::vector<std::int32_t> entries;
  double secondsAt1000, secondsAt2000;  // the times of scans 1000 and 2000 after the start
};

std::vector<SameScanCase> SameScanCases() {
  const std::int32_t gapRestart = std::int32_t(0x80000000u | 2u);  // the pool's first text
  std::vector<std::int32_t> many = {0, 0, 1000, 130};
  for (std::int32_t k = 1; k <= 14; ++k) {  // more Records than the window holds marks
    many.push_back(1000);
    many.push_back(130 + 5 * k);
  }
  many.insert(many.end(), {2000, 400});
  return {
      {"a Record that stored nothing", {0, 0, 1000, 130, 1000, 145, 2000, 300}, 145.0, 300.0},
      {"a mark in the last scan before the Stop", {0, 0, -1000, 1000, 140, 2000, 300}, 140.0, 300.0},
      {"a device pause's restart after it", {0, 0, 1000, 130, gapRestart, 1000, 150, gapRestart, 2000, 300}, 150.0, 300.0},
      {"fourteen Records that stored nothing", many, 200.0, 400.0},
  };
}

TEST_F(Times, TheLastOfTheMarksOnAScanDatesItsSamples) {
  for (const SameScanCase& c : SameScanCases()) {
    for (const bool sideFile : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (sideFile ? ", still recording" : ""));
      Fixture f;
      f.channels = 1;
      f.samples = RampSamples(1, 3000);
      f.startTime = kStart;
      f.sampleInterval = 0.1;
      f.annotations = {"a"};
      f.pool = std::string("gap\0", 4);
      if (sideFile) {
        f.unfinished = f.sideFiles = true;
        f.kve = c.entries;
        for (std::int32_t& e : f.kve) if (e == std::int32_t(0x80000000u | 2u)) e = std::int32_t(0x80000000u);
      } else {
        f.entries = c.entries;
      }
      WriteFixture("SAME.KVR", f);
      ASSERT_EQ(OpenFileLayer(file, "SAME.KVR"), 0) << LastBox();
      if (sideFile) {
        ASSERT_EQ(LoadEventMarks(file), 0);
      }
      // Visited from the start, from the end and from far away, as the cursor moves.
      for (const std::vector<std::int64_t>& order : {std::vector<std::int64_t>{0, 999, 1000, 1001, 1999},
                                                      std::vector<std::int64_t>{2999, 2000, 1001, 1000, 999},
                                                      std::vector<std::int64_t>{1000, 2500, 1000, 10, 1000}}) {
        TimePositions positions(file);
        for (const std::int64_t scan : order) {
          const double expected = scan >= 2000 ? c.secondsAt2000 + (scan - 2000) * 0.1
                                  : scan >= 1000 ? c.secondsAt1000 + (scan - 1000) * 0.1
                                                 : scan * 0.1;
          EXPECT_NEAR(Seconds(positions.SampleToTime(scan)), expected, 1e-6) << scan;
        }
        // The time shown at the scan takes the cursor back there.
        const GoToTimeResult back = positions.GoToTime(At(c.secondsAt1000), 0, {}, true);
        EXPECT_EQ(back.scan, 1000);
        EXPECT_FALSE(back.message.has_value());
        EXPECT_EQ(positions.GoToTime(At(c.secondsAt1000 + 4.25), 2900, {}, true).scan, 1042);
      }
      CloseFileLayer(file);
    }
  }
}

}  // namespace
}  // namespace kx::pb::test
