// The time axis of a file recorded in segments, as the file's readers work it out: a scan is timed
// from the start entry of its segment (the file's start time plus the entry's seconds) and the
// header's seconds per scan. Each segment's first and last scan must fall within the test's clock
// readings around its start and its end, and the pauses between them must be in the time axis.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <vector>

#include "acquisition/tests/support/data_file_reader.h"

namespace kx::acq::test {

inline std::uint32_t NowSeconds() { return static_cast<std::uint32_t>(std::time(nullptr)); }

// The test's clock readings (whole seconds, cut) around one segment: its first scan was recorded
// between `begins` and `begun` + 1, its last between `ends` and `ended` + 1.
struct Segment {
  std::uint32_t begins = 0, begun = 0;
  std::uint32_t ends = 0, ended = 0;
};

// What the samples' two flag bits say of the segments' starts: the scans that begin a segment
// are the only ones that carry both (`only`); they say nothing, as in a remote-event mode, where
// the instrument's events set them and a recording's first scan is not flagged (`none`).
enum class StartFlags { only, none };

// `pauseSeconds`: at least this long between two segments' scans.
inline void ExpectSegmentsTimed(const ReadDataFile& f, const std::vector<Segment>& segments,
                                std::uint32_t pauseSeconds, StartFlags startFlags = StartFlags::only) {
  ASSERT_GT(f.sampleInterval, 0);
  std::vector<ReadMark> starts;
  for (const ReadMark& m : f.marks) {
    if (m.stamp) starts.push_back(m);
  }
  ASSERT_EQ(starts.size(), segments.size()) << "one start entry per segment";
  // Each entry stands on the scan its segment begins with: the first scan stored after an arm or
  // a resume carries both flag bits, and no other scan here does (no mark was made).
  std::vector<std::uint32_t> startScans, flagged;
  for (const ReadMark& m : starts) startScans.push_back(m.scan);
  for (std::uint32_t k = 0; k < f.scans.size(); ++k) {
    const auto& scan = f.scans[k];
    if (std::any_of(scan.begin(), scan.end(), [](std::int16_t sample) { return (sample & 3) == 3; })) flagged.push_back(k);
  }
  if (startFlags == StartFlags::only) {
    EXPECT_EQ(flagged, startScans) << "the scans that begin a segment";
  }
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
      EXPECT_GE(firstTime - lastEnd, pauseSeconds - kEarly - kPace) << "the pause before the segment";
    }
    lastEnd = lastTime;
  }
}

}  // namespace kx::acq::test
