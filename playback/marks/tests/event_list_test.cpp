// The event-mark list of a finished recording (trailer entries and comment pool) and of one still
// being recorded (.KVE and .KVN side files), written by the fixture writer from the layout tables;
// the lines, the clipboard text and the mark search are checked against texts written by hand.
#include "playback/marks/event_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ctime>

#include "playback/file/data_file_open.h"
#include "playback/file/side_files.h"
#include "playback/file/tests/support/fixture_writer.h"
#include "playback/file/tests/support/playback_test_env.h"

namespace kx::pb::test {
namespace {

class EventList : public PlaybackFileTest {
 protected:
  void SetUp() override {
    PlaybackFileTest::SetUp();
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void Open(const Fixture& f) {
    WriteFixture("run.KVR", f);
    ASSERT_EQ(OpenFileLayer(file, "run.KVR"), 0);
    ASSERT_EQ(LoadEventMarks(file), 0);
  }
  OpenFileState file;
};

// Two channels, 100 scans of 0.1 s from 1600000000 (09-13-20 12:26:40).
Fixture Finished() {
  Fixture f;
  f.channels = 2;
  f.samples = RampSamples(2, 100);
  f.sampleInterval = 0.1;
  // A stamped mark at scan 10 (stamp +60 s) with comment 0, an unstamped mark at scan 30, an
  // unstamped mark at 50 with comment 0 again (a shared comment), a stamped mark at 80 (+200 s).
  // Comment references count from the annotation block: its two texts take 2 x 4 bytes.
  f.annotations = {"abc", "def"};
  f.pool = std::string("first comment that is longer than thirty-nine characters") + '\0';
  const std::int32_t ref = std::int32_t(0x80000000u | 8u);
  // A last mark at 90 whose reference points far past the end of the file shows no comment (its
  // read failure is reported).
  f.entries = {10, 60, ref, -30, -50, ref, 80, 200, -90, std::int32_t(0x80000000u | 100000u)};
  return f;
}

TEST_F(EventList, LinesOfAFinishedRecordingAndTheirClipboardText) {
  Open(Finished());
  TimePositions marks(file);
  EventMarkLists lists;
  ASSERT_EQ(CollectEventMarkers(file, marks, lists, 40), 0);
  ASSERT_EQ(lists.markScan, (std::vector<std::int64_t>{10, 30, 50, 80, 90}));
  EXPECT_EQ(lists.markEntry, (std::vector<std::uint64_t>{0, 3, 4, 6, 8}));
  EXPECT_EQ(lists.cursorMarkIndex, 1u);

  EventListView view;
  view.time.timeDecimals = 1;
  const std::string comment = " first comment that is longer than thirt";  // 39 characters
  const std::vector<std::string> expected = {
      "    1*       1.0 " " 10.0" " 09-13-20 12:27:40" + comment,
      "    2        3.0 " " 30.0" " 09-13-20 12:27:42",
      "    3        5.0 " " 50.0" " 09-13-20 12:27:44" + comment,
      "    4*       8.0 " " 80.0" " 09-13-20 12:30:00",
      "    5        9.0 " " 90.0" " 09-13-20 12:30:01",
  };
  std::string clip;
  bool reported = false;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(FormatEventLine(file, marks, view, lists, i, lists.markEntry[i], reported), expected[i]) << i;
    clip += expected[i] + "\r\n";
  }
  bool clipReported = false;
  EXPECT_EQ(EventListClipboardText(file, marks, view, lists, clipReported), clip);
  EXPECT_EQ(EventLinePrefixWidth(file, view), 40);
  EXPECT_EQ(EventListHeading(file, view), "Event #   TBF     %EOF   DATE     TIME     COMMENT");

  // With the time marker at scan 20: the column of times from it.
  view.markerShown = true;
  view.markerSample = 40;
  EXPECT_EQ(FormatEventLine(file, marks, view, lists, 0, 0, reported),
            "    1*       1.0       -1.0  10.0 09-13-20 12:27:40" + comment);
  EXPECT_EQ(EventLinePrefixWidth(file, view), 51);
}

TEST_F(EventList, MarkSearchStartAndTarget) {
  Open(Finished());
  TimePositions marks(file);
  EventMarkLists lists;
  ASSERT_EQ(CollectEventMarkers(file, marks, lists, 0), 0);
  const struct {
    std::int64_t scan;
    std::size_t index;
  } cases[] = {{0, 0}, {10, 0}, {29, 0}, {30, 1}, {49, 1}, {79, 2}, {80, 3}, {89, 3}, {99, 4}};
  for (const auto& c : cases) EXPECT_EQ(FindEventMarkIndex(lists, c.scan), c.index) << c.scan;
  EXPECT_EQ(EventListStartFor(lists).selected, 0u);
  EXPECT_EQ(EventListTarget(lists, 3, 99), 80);
  EXPECT_EQ(EventListTarget(lists, 4, 99), 90);
  EXPECT_EQ(EventListTarget(lists, 3, 70), 70);

  EventMarkLists one;
  one.markScan = {5};
  EXPECT_EQ(FindEventMarkIndex(one, 100), 0u);
  EventMarkLists many;
  for (int i = 0; i < 20; ++i) many.markScan.push_back(i * 10);
  many.cursorMarkIndex = 12;
  EXPECT_EQ(EventListStartFor(many).topIndex, 7u);
  EXPECT_EQ(EventListStartFor(many).selected, 12u);
}

// One channel, 50 scans of 1 s, still being recorded: the entries and texts are in the side files.
Fixture RecordingInProgress() {
  Fixture f;
  f.channels = 1;
  f.unfinished = true;
  f.sideFiles = true;
  f.samples = RampSamples(1, 50);
  f.sampleInterval = 1.0;
  return f;
}

TEST_F(EventList, RecordingInProgressTakesCommentsFromItsSideFile) {
  Fixture f = RecordingInProgress();
  // .KVE: the start entry (scan 0, +0 s), a mark at 5 with the predefined "check begin", a stamped
  // mark at 20 (+100 s) with the .KVN text at 6, and an unstamped mark at 40.
  f.kvn = std::string("early\0valve opened\0", 19);
  f.kve = {0, 0, -5, std::int32_t(0x80000001u), 20, 100, std::int32_t(0x80000003u + 6u), -40};
  Open(f);
  TimePositions marks(file);
  EventMarkLists lists;
  ASSERT_EQ(CollectEventMarkers(file, marks, lists, 50), 0);
  ASSERT_EQ(lists.markScan, (std::vector<std::int64_t>{0, 5, 20, 40}));
  EventListView view;
  const std::vector<std::string> expected = {
      "    1*         0 " "  0.0" " 09-13-20 12:26:40",
      "    2          5 " " 10.0" " 09-13-20 12:26:45 check begin",
      "    3*        20 " " 40.0" " 09-13-20 12:28:20 valve opened",
      "    4         40 " " 80.0" " 09-13-20 12:28:40",
  };
  bool reported = false;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(FormatEventLine(file, marks, view, lists, i, lists.markEntry[i], reported), expected[i]) << i;
  }
  EXPECT_FALSE(reported);
  EXPECT_EQ(lists.cursorMarkIndex, 3u);
}

// A recording cut off by the end of the acquisition program, whatever state its comment file was
// left in, lists exactly the marks its .KVE holds, at their scans, each with the comment whose text
// reached .KVN. The last mark's reference points at the end of .KVN: the program was ended while
// its comment dialog was open, so that text was never written.
TEST_F(EventList, ACutOffRecordingListsTheMarksItsEventFileHoldsWhateverItsCommentFileHolds) {
  const std::string kvn("early\0valve opened\0", 19);
  const struct {
    const char* what;
    std::optional<std::string> kvn;  // nothing: the file is gone
    std::vector<std::string> comments;
    std::size_t reports;  // boxes while the list is drawn
  } cases[] = {
      {"as written", kvn, {"", " check begin", " valve opened", ""}, 0},
      {"gone", std::nullopt, {"", " check begin", "", ""}, 1},
      // The recovery and Save keep the mark without the text the crash cut.
      {"cut inside its last text", kvn.substr(0, 11), {"", " check begin", "", ""}, 1},
      {"cut before its last text", kvn.substr(0, 6), {"", " check begin", "", ""}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f = RecordingInProgress();
    // The start entry, a mark at 5 with "check begin", a mark at 20 (+100 s) with the .KVN text at
    // 6, and a mark at 40 whose reference points at the end of the whole .KVN.
    f.kve = {0, 0, -5, std::int32_t(0x80000001u), 20, 100, std::int32_t(0x80000003u + 6u), -40,
             std::int32_t(0x80000003u + 19u)};
    f.kvn = c.kvn.value_or("");
    WriteFixture("run.KVR", f);
    if (!c.kvn) std::remove("run.KVN");
    OpenFileState cut;
    ASSERT_EQ(OpenFileLayer(cut, "run.KVR"), 0);
    ASSERT_EQ(LoadEventMarks(cut), 0);
    TimePositions marks(cut);
    EventMarkLists lists;
    ASSERT_EQ(CollectEventMarkers(cut, marks, lists, 0), 0);
    EXPECT_EQ(lists.markScan, (std::vector<std::int64_t>{0, 5, 20, 40}));
    EventListView view;
    const std::size_t prefix = std::size_t(EventLinePrefixWidth(cut, view));
    const std::size_t boxes = BoxTexts().size();
    bool reported = false;
    for (std::size_t i = 0; i < lists.markScan.size() && i < c.comments.size(); ++i) {
      EXPECT_EQ(FormatEventLine(cut, marks, view, lists, i, lists.markEntry[i], reported).substr(prefix), c.comments[i]) << i;
    }
    EXPECT_EQ(BoxTexts().size(), boxes + c.reports) << ::testing::PrintToString(BoxTexts());
    if (c.reports) { EXPECT_NE(LastBox().find("run.KVN"), std::string::npos) << LastBox(); }
    // Moving from mark to mark finds the same marks.
    std::vector<std::int64_t> walked;
    std::uint64_t index = 0;
    while (index < marks.EntryCount()) {
      const MarkSlot m = marks.DecodeForward(index);
      if (!m.present()) break;
      walked.push_back(m.markScan);
    }
    EXPECT_EQ(walked, lists.markScan);
    CloseFileLayer(cut);
  }
}

// A comment whose text cannot be read (its reference points past the trailer's comment pool) is
// reported once for the list and once for its clipboard text, however many marks refer to such
// texts; those marks keep their lines, without a comment, and the readable comment stays.
TEST_F(EventList, UnreadableCommentsAreReportedOnceAndTheirMarksListed) {
  Fixture f;
  f.channels = 2;
  f.samples = RampSamples(2, 10);
  f.sampleInterval = 1.0;
  f.entries = {-1, std::int32_t(0x80000000u), -3, std::int32_t(0x80000000u + 50), -4, std::int32_t(0x80000000u + 60)};
  f.pool = std::string("ok\0", 3);
  Open(f);
  TimePositions marks(file);
  EventMarkLists lists;
  ASSERT_EQ(CollectEventMarkers(file, marks, lists, 0), 0);
  ASSERT_EQ(lists.markScan, (std::vector<std::int64_t>{1, 3, 4}));
  EventListView view;
  const std::size_t prefix = std::size_t(EventLinePrefixWidth(file, view));
  const std::size_t boxes = BoxTexts().size();
  bool reported = false;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < lists.markScan.size(); ++i)
    lines.push_back(FormatEventLine(file, marks, view, lists, i, lists.markEntry[i], reported));
  ASSERT_EQ(BoxTexts().size(), boxes + 1) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(LastBox().rfind("DATA FILE BLOCK", 0), 0u) << LastBox();
  EXPECT_EQ(lines[0], lines[0].substr(0, prefix) + " ok");
  EXPECT_EQ(lines[1], "    2          3 " " 30.0" " 09-13-20 12:26:43");
  EXPECT_EQ(lines[2], "    3          4 " " 40.0" " 09-13-20 12:26:44");
  bool clipReported = false;
  std::string clip;
  for (const std::string& line : lines) clip += line + "\r\n";
  EXPECT_EQ(EventListClipboardText(file, marks, view, lists, clipReported), clip);
  EXPECT_EQ(BoxTexts().size(), boxes + 2) << ::testing::PrintToString(BoxTexts());
}

}  // namespace
}  // namespace kx::pb::test
