// Whole-second times of card recordings: scans of a complete recording, of a wrapping recording
// whose older part lies after the write position, of one whose marks were found in its samples,
// the stop time of a ring still wrapping, and going to a time in them.
#include "playback/card/card_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "playback/card/tests/support/card_test_env.h"
#include "playback/file/growing_file.h"

namespace kx::pb::card::test {
namespace {

constexpr std::uint32_t kStart = 1600000000;

class CardTime : public CardFileTest {
 protected:
  // A wrapping recording of 2000 scans at 1 scan per second, written up to scan 600.
  void OpenWrapping() {
    CardFixture f;
    f.channels = 2;
    f.recordingState = 0x80;
    f.samples = CardSamples(2, 2000);
    f.writePosition = 600;
    f.startTime = kStart;
    f.stopTime = kStart + 2000;
    ASSERT_EQ(Open(f), 0) << LastBox();
  }
};

TEST_F(CardTime, ScansOfACompleteRecording) {
  struct Case {
    double interval;
    std::int64_t scan;
    std::uint32_t time;
  };
  const std::vector<Case> cases = {{1.0, 0, kStart}, {1.0, 10, kStart + 10}, {0.5, 21, kStart + 10},
                                   {0.5, 22, kStart + 11}, {2.0, 99, kStart + 198}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scan);
    CardFixture f;
    f.channels = 2;
    f.interval = c.interval;
    f.samples = CardSamples(2, 100);
    f.stopTime = kStart + 1000;
    ASSERT_EQ(Open(f), 0) << LastBox();
    TimePositions positions(state);
    EXPECT_EQ(SampleToTime(state, positions, 2 * c.scan + 1), c.time);
    CloseFileLayer(state);
  }
}

TEST_F(CardTime, ScansOfAWrappingRecording) {
  OpenWrapping();
  TimePositions positions(state);
  const std::vector<std::pair<std::int64_t, std::uint32_t>> cases = {
      {0, kStart}, {599, kStart + 599}, {600, kStart - 1400}, {1999, kStart - 1}};
  for (const auto& [scan, time] : cases) EXPECT_EQ(SampleToTime(state, positions, 2 * scan), time) << scan;
}

// The older part of a ring lies before its newest part, whose first scan (physical scan 0) is at
// startTime: a stamped mark in the newest part times the scans after it, never the older part,
// and Go to Time finds every scan at the time shown for it.
TEST_F(CardTime, TheOlderPartOfAWrappingRecordingEndsJustBeforeScanZero) {
  struct Case {
    const char* name;
    std::optional<std::pair<unsigned, std::uint32_t>> mark;  // scan and stamp of a stamped mark
    std::uint32_t at599;
    std::uint32_t stop = kStart + 2000;  // 0: the header gives none
  };
  const std::vector<Case> cases = {
      {"no mark", std::nullopt, kStart + 599},
      {"a mark on its own time", std::pair<unsigned, std::uint32_t>{100, 100}, kStart + 599},
      {"a mark after a pause of 300 s", std::pair<unsigned, std::uint32_t>{100, 400}, kStart + 899},
      {"a pause longer than the older part, no stop time", std::pair<unsigned, std::uint32_t>{100, 1600},
       kStart + 2099, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CardFixture f = MarkerChannelRecording(2000);
    f.recordingState = 0x80;
    f.writePosition = 600;
    f.stopTime = c.stop;
    if (c.mark) MarkScan(f, c.mark->first, 2, c.mark->second);
    ASSERT_EQ(Open(f), 0) << LastBox();
    TimePositions positions(state);
    const std::vector<std::pair<std::int64_t, std::uint32_t>> scans = {
        {0, kStart}, {599, c.at599}, {600, kStart - 1400}, {1999, kStart - 1}};
    for (const auto& [scan, time] : scans) EXPECT_EQ(SampleToTime(state, positions, 3 * scan), time) << scan;
    EXPECT_GT(state.field<std::uint32_t>(40), c.at599) << "the stop time follows the newest scan";
    // Going to a time shown lands on the scan that shows it, without a message.
    const std::size_t boxes = host.boxes().size();
    for (std::int64_t scan : {150, 599, 1970}) {
      EXPECT_EQ(FindTimePosition(state, positions, SampleToTime(state, positions, 3 * scan), 10).scan, scan);
    }
    EXPECT_EQ(host.boxes().size(), boxes) << LastBox();
    CloseFileLayer(state);
  }
}

// The stop time of a ring still wrapping whose header gives none (0, or a negative count of ring
// lengths), as "E:" and the printed header show it: the end of the last data recorded, after the
// latest scan shown and no later than the end of that scan's interval, whatever the
// write position (at the ring's start, inside it, on its last scan) and the interval; followed
// when the instrument writes on. A stop the header gives stays as it is.
TEST_F(CardTime, TheStopOfAWrappingRingIsTheEndOfItsNewestScan) {
  constexpr unsigned S = 100;
  const auto latestShown = [&] {
    TimePositions positions(state);
    std::uint32_t latest = 0;
    for (std::int64_t scan = 0; scan < S; ++scan) latest = std::max(latest, SampleToTime(state, positions, 2 * scan));
    return latest;
  };
  const auto expectStopAtTheLatestScan = [&](double interval) {
    const std::uint32_t latest = latestShown(), stop = state.field<std::uint32_t>(40);
    EXPECT_GT(stop, latest) << "the stop is not after the latest scan's second";
    EXPECT_LE(stop, latest + static_cast<std::uint32_t>(std::ceil(interval))) << "the latest scan lies at " << latest;
  };
  for (const double interval : {1.0, 0.1, 2.5, 60.0}) {
    for (const std::uint32_t W : {30u, 99u, 0u}) {
      for (const std::uint32_t stop : {0u, 0xFFFFFFFEu}) {
        SCOPED_TRACE(testing::Message() << interval << " s, W " << W << ", stop " << stop);
        CardFixture f;
        f.channels = 2;
        f.interval = interval;
        f.recordingState = 0x80;
        f.samples = CardSamples(2, S);
        f.writePosition = W;
        f.startTime = kStart;
        f.stopTime = stop;
        ASSERT_EQ(Open(f), 0) << LastBox();
        expectStopAtTheLatestScan(interval);
        // The instrument writes on round the ring.
        f.writePosition = (W + 40) % S;
        WriteCardFixture("REC.KVD", f);
        RefreshGrowingFile(state);
        ASSERT_EQ(WritePosition(state), f.writePosition);
        expectStopAtTheLatestScan(interval);
        CloseFileLayer(state);
      }
    }
  }
  CardFixture stated;
  stated.channels = 2;
  stated.recordingState = 0x80;
  stated.samples = CardSamples(2, S);
  stated.writePosition = 30;
  stated.startTime = kStart;
  stated.stopTime = kStart + 500;
  ASSERT_EQ(Open(stated), 0) << LastBox();
  EXPECT_EQ(state.field<std::uint32_t>(40), kStart + 500);
}

TEST_F(CardTime, GoingToATimeInAWrappingRecording) {
  OpenWrapping();
  TimePositions positions(state);
  struct Case {
    std::uint32_t time;
    std::int64_t scan;
    std::string box;
  };
  const std::vector<Case> cases = {
      {kStart - 30, 1970, ""},
      {kStart + 100, 100, ""},
      {kStart - 1400, 600, ""},
      {kStart + 700, 599, "Specified time is after latest data in file."},
      {kStart - 1500, 600, "Specified time is before earliest data in file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    const std::size_t boxes = host.boxes().size();
    const GoToTimeResult result = FindTimePosition(state, positions, c.time, 10);
    EXPECT_EQ(result.scan, c.scan);
    EXPECT_EQ(result.fileOffset, 1536u + 4 * c.scan);
    EXPECT_EQ(host.boxes().size(), boxes + (c.box.empty() ? 0 : 1));
    if (!c.box.empty()) {
      EXPECT_EQ(LastBox(), c.box);
    }
  }
}

TEST_F(CardTime, GoingToATimeInACompleteRecording) {
  CardFixture f;
  f.channels = 2;
  f.interval = 0.5;
  f.samples = CardSamples(2, 100);
  f.stopTime = kStart + 50;
  ASSERT_EQ(Open(f), 0) << LastBox();
  TimePositions positions(state);
  EXPECT_EQ(FindTimePosition(state, positions, kStart + 10, 0).scan, 21);  // the last scan of that second
  EXPECT_EQ(FindTimePosition(state, positions, kStart, 50).scan, 1);
  EXPECT_EQ(FindTimePosition(state, positions, kStart + 30, 60).scan, 60);  // the cursor keeps its own second
  const GoToTimeResult after = FindTimePosition(state, positions, kStart + 60, 0);
  EXPECT_EQ(after.scan, 99);
  EXPECT_EQ(LastBox(), "Specified time is after latest data in file.");
}

TEST_F(CardTime, MarksFoundInTheSamplesFixTheTimesOfTheirScans) {
  // A mark at scan 50 stamped 300 s after the start: the recording paused before it.
  CardFixture f = MarkerChannelRecording(100);
  f.samples[3 * 50] = static_cast<std::int16_t>(f.samples[3 * 50] | 3);
  f.samples[3 * 50 + 2] = static_cast<std::int16_t>((300 & 0xFF) << 8 | 2);
  f.samples[3 * 51 + 2] = static_cast<std::int16_t>((300 >> 8) << 8);
  f.stopTime = kStart + 400;
  ASSERT_EQ(Open(f), 0) << LastBox();
  ASSERT_EQ(state.markImage, (std::vector<EventMarkEntry>{50, 300}));
  TimePositions positions(state);
  EXPECT_EQ(SampleToTime(state, positions, 3 * 49), kStart + 49);
  EXPECT_EQ(SampleToTime(state, positions, 3 * 50), kStart + 300);
  EXPECT_EQ(SampleToTime(state, positions, 3 * 60), kStart + 310);
  const GoToTimeResult inGap = FindTimePosition(state, positions, kStart + 250, 0);
  EXPECT_EQ(inGap.scan, 50);
  EXPECT_EQ(LastBox(), "Specifed time falls in gap preceding event mark now at cursor.");
  EXPECT_EQ(FindTimePosition(state, positions, kStart + 305, 0).scan, 55);
}

// At less than a second a scan, a scan that starts its second and is the last before the end of
// the data or before a pause has that second to itself: going to that second finds the scan, with
// no message that the time lies after the data or in the pause. One second later does say so.
TEST_F(CardTime, TheSecondOfTheLastScanBeforeAnEndOrAPauseIsInTheData) {
  struct Case {
    const char* what;
    std::uint8_t recordingState;
    unsigned scans;
    std::optional<unsigned> markScan;  // a mark stamped 300 s after the start (a pause before it)
    std::uint32_t time;                // seconds after the start
    std::int64_t scan;
    const char* box;
  };
  constexpr const char* kAfter = "Specified time is after latest data in file.";
  constexpr const char* kGap = "Specifed time falls in gap preceding event mark now at cursor.";
  const std::vector<Case> cases = {
      {"complete, last scan alone in its second", 0x00, 101, {}, 50, 100, ""},
      {"complete, a second after it", 0x00, 101, {}, 51, 100, kAfter},
      {"circular, last scan alone in its second", 0xC0, 101, {}, 50, 100, ""},
      {"growing, last scan alone in its second", 0x40, 101, {}, 50, 100, ""},
      {"complete, scan before a pause alone in its second", 0x00, 100, 49, 24, 48, ""},
      {"complete, a second into the pause", 0x00, 100, 49, 25, 49, kGap},
      {"complete, the mark's own second", 0x00, 100, 49, 300, 50, ""},
      {"complete, scans after the mark", 0x00, 100, 49, 305, 60, ""},
      {"wrapping, scan before a pause in the newest part", 0x80, 100, 49, 24, 48, ""},
      {"wrapping, a second into that pause", 0x80, 100, 49, 25, 49, kGap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardFixture f = MarkerChannelRecording(c.scans);
    f.interval = 0.5;
    f.recordingState = c.recordingState;
    if (c.recordingState == 0x40) f.dataBytes = 0;
    f.writePosition = c.recordingState == 0xC0 ? 30 : c.recordingState == 0x80 ? 80 : c.scans;
    f.stopTime = kStart + 400;
    if (c.markScan) MarkScan(f, *c.markScan, 2, 300);
    ASSERT_EQ(Open(f), 0) << LastBox();
    TimePositions positions(state);
    const std::size_t boxes = host.boxes().size();
    const GoToTimeResult found = FindTimePosition(state, positions, kStart + c.time, 0);
    EXPECT_EQ(found.scan, c.scan);
    EXPECT_EQ(found.fileOffset, 1536u + 6 * static_cast<std::uint64_t>(c.scan));
    if (*c.box) {
      ASSERT_EQ(host.boxes().size(), boxes + 1);
      EXPECT_EQ(LastBox(), c.box);
    } else {
      EXPECT_EQ(host.boxes().size(), boxes) << LastBox();
      EXPECT_EQ(SampleToTime(state, positions, 3 * found.scan), kStart + c.time) << "the scan found lies in that second";
    }
    CloseFileLayer(state);
  }
}

// A recording without a stop time (0: the instrument still adds scans, or never wrote one) keeps
// the stamps of its marks: a stop time the program makes up for it bounds none of them, and lies
// after the last scan as the marks time it.
TEST_F(CardTime, AGrowingRecordingKeepsTheStampsOfItsMarks) {
  struct Case {
    const char* name;
    std::uint8_t recordingState;
    double interval;
    std::uint32_t stamp;  // of the mark at scan 50
  };
  const std::vector<Case> cases = {{"on its own time", 0x40, 1.0, 50},
                                   {"after a pause", 0x40, 1.0, 300},
                                   {"at 2 s a scan", 0x40, 2.0, 100},
                                   {"complete, stop time unknown", 0x00, 1.0, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CardFixture f = MarkerChannelRecording(100);
    f.interval = c.interval;
    f.recordingState = c.recordingState;
    if (c.recordingState == 0x40) f.dataBytes = 0;
    f.writePosition = 100;
    f.stopTime = 0;
    MarkScan(f, 50, 2, c.stamp);
    ASSERT_EQ(Open(f), 0) << LastBox();
    ASSERT_EQ(state.markImage, (std::vector<EventMarkEntry>{50, static_cast<EventMarkEntry>(c.stamp)}));
    TimePositions positions(state);
    EXPECT_EQ(SampleToTime(state, positions, 3 * 49), kStart + static_cast<std::uint32_t>(49 * c.interval));
    EXPECT_EQ(SampleToTime(state, positions, 3 * 60), kStart + c.stamp + static_cast<std::uint32_t>(10 * c.interval));
    EXPECT_GE(state.field<std::uint32_t>(40), SampleToTime(state, positions, 3 * 99)) << "the stop time follows the last scan";
    CloseFileLayer(state);
  }
}

}  // namespace
}  // namespace kx::pb::card::test
