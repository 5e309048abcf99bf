// SaveDataFile on real files: a finished file changes only in its header; a recording left
// unfinished is finished from its side files (predefined comments inserted, later references
// moved) and stays one the acquisition program appends to; answering No keeps it an unfinished
// recording with its side files; Cancel writes nothing; an older header is converted in place; an
// unfinished packed file gets its tail scan; times through the saved file; and every failed write
// of a save leaves a file that opens and that the acquisition program still appends to.
#include "playback/save/data_file_save.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

#include "platform/syscalls.h"
#include "playback/file/data_file_open.h"
#include "playback/file/tests/support/failing_writes.h"
#include "playback/file/older_header_import.h"
#include "playback/file/sample_reader.h"
#include "playback/file/side_files.h"
#include "playback/file/time_positions.h"
#include "playback/marks/event_list.h"
#include "playback/marks/tests/support/shown_file.h"
#include "playback/save/tests/support/save_test_support.h"
#include "ui/window/message_box.h"
#include "ui/window/messages.h"

namespace kx::pb::test {
namespace {

constexpr std::int32_t kCheckBegin = static_cast<std::int32_t>(0x80000001u);
constexpr std::int32_t kHelloRef = static_cast<std::int32_t>(0x80000003u);  // .KVN byte 0

// Two channels, 3000 scans at 10 scans per second; a recording left unfinished with a start entry,
// a mark at 2000 stamped 300 s (a pause before it) with "check begin", a mark at 2500 with "hello"
// and a mark without stamp at 2600.
Fixture Unfinished() {
  Fixture f;
  f.unfinished = true;
  f.samples = RampSamples(2, 3000);
  f.sideFiles = true;
  f.kve = {0, 0, 2000, 300, kCheckBegin, 2500, 360, kHelloRef, -2600};
  f.kvn = std::string("hello", 6);
  f.kvu = std::string("T1\0T2\0", 6);
  return f;
}

// The acquisition program appends to the recording of Unfinished() with all its samples and marks.
void ExpectAppendKeepsTheRecording(const std::string& path) {
  const AppendResult append = AcquisitionAppend(path);
  ASSERT_EQ(append.reopen, 0) << ::testing::PrintToString(append.warnings);
  EXPECT_EQ(append.existingDataBytes, 12000u);
  ASSERT_EQ(append.closed.marks.size(), 4u);
  EXPECT_EQ(append.closed.marks[2].comment, "hello");
}

Fixture Finished() {
  Fixture f;
  f.samples = RampSamples(2, 500);
  f.entries = {100, 5, static_cast<std::int32_t>(0x80000000u + 6), -200};
  f.annotations = {"T1", "T2"};
  f.pool = std::string("hi", 3);
  return f;
}

SavedView ViewAt(std::uint32_t cursor, std::uint32_t marker) {
  SavedView v;
  v.compression = 4;
  v.cursorScan = cursor;
  v.markerScan = marker;
  v.displayOptions = kDisplayDataCursor | kDisplayTimeMarker | kDisplayEventMarks;
  v.halfWidth = 300;
  v.leftLimit = -400;  // raised to -halfWidth
  v.rightLimit = 20;
  return v;
}

TEST_F(SaveTest, AFinishedFileChangesOnlyInItsHeader) {
  const std::string path = WriteFixture("run.KVR", Finished());
  const std::string before = FileBytes(path);
  OpenFileState state;
  OpenForTest(state, path);
  const SavedView view = ViewAt(120, 300);
  ASSERT_EQ(SaveDataFile(state, SaveContext{&view}), 0);
  EXPECT_EQ(state.accessMode, kModeSharedRead);
  const std::string after = FileBytes(path);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 4), before.substr(0, 4));
  EXPECT_EQ(after.substr(1156), before.substr(1156)) << "samples and trailer untouched";
  const acq::test::ReadDataFile f = acq::test::ReadDataFileBytes(after);
  EXPECT_TRUE(f.sound());
  EXPECT_EQ(f.cursorScan, 120u);
  EXPECT_EQ(f.timeMarkerScan, 300u);
  OpenFileState again;
  OpenForTest(again, path);
  EXPECT_EQ(again.view.compression, 4);
  EXPECT_EQ(again.field<std::int16_t>(60), -300);
  EXPECT_EQ(again.field<std::int16_t>(62), 20);
}

TEST_F(SaveTest, YesFinishesTheRecordingFromItsSideFiles) {
  const std::string path = WriteFixture("run.KVR", Unfinished());
  OpenFileState state;
  OpenForTest(state, path);
  TimePositions positions(state);
  host.answerBox(ui::IDYES);
  ASSERT_EQ(SaveDataFile(state, SaveContext{nullptr, &positions}), 0) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Is acquisition complete on this file?"});
  for (const char* side : {"run.KVE", "run.KVN", "run.KVU"}) EXPECT_FALSE(Exists(side)) << side;
  const acq::test::ReadDataFile f = acq::test::ReadDataFileAt(path);
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  EXPECT_EQ(f.dataBytes, 12000u);
  EXPECT_EQ(f.entries, (std::vector<std::int32_t>{0, 0, 2000, 300, static_cast<std::int32_t>(0x80000000u + 6), 2500, 360,
                                                  static_cast<std::int32_t>(0x80000000u + 6 + 12), -2600}));
  EXPECT_EQ(f.pool, std::string("check begin\0hello", 18));
  EXPECT_EQ(f.annotations, (std::vector<std::string>{"T1", "T2"}));
  ASSERT_EQ(f.marks.size(), 4u);
  EXPECT_EQ(f.marks[1].comment, "check begin");
  EXPECT_EQ(f.marks[2].comment, "hello");
  // The last scan (2999) lies 49.9 s after the stamped mark at 2500 (360 s): stop 409 + 1.
  EXPECT_EQ(f.stopTime, 1600000000u + 410u);
  EXPECT_EQ(f.scans.size(), 3000u);
  ExpectAppendKeepsTheRecording(path);
}

// A recording whose .KVN a crash cut short: the playback lists each mark with the comment that
// the saved file and the acquisition program's recovery keep for it, never a text they drop.
TEST_F(SaveTest, ACutOffRecordingListsTheCommentsItsSavedAndRecoveredFileKeep) {
  const struct {
    const char* what;
    std::string kvn;
  } cases[] = {{"whole", std::string("hello", 6)}, {"cut inside the text", "hel"}, {"cut before the text", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fixture = Unfinished();
    fixture.kvn = c.kvn;
    const std::string path = WriteFixture("run.KVR", fixture);
    std::vector<std::optional<std::string>> listed;
    {
      OpenFileState state;
      OpenForTest(state, path);
      ASSERT_EQ(LoadEventMarks(state), 0);
      TimePositions marks(state);
      EventMarkLists lists;
      ASSERT_EQ(CollectEventMarkers(state, marks, lists, 0), 0);
      const std::size_t prefix = std::size_t(EventLinePrefixWidth(state, EventListView{}));
      bool reported = false;
      for (std::size_t i = 0; i < lists.markEntry.size(); ++i) {
        const std::string line = FormatEventLine(state, marks, EventListView{}, lists, i, lists.markEntry[i], reported);
        listed.push_back(line.size() > prefix ? std::optional(line.substr(prefix + 1)) : std::nullopt);
      }
      EXPECT_FALSE(reported) << ::testing::PrintToString(BoxTexts());
      host.answerBox(ui::IDYES);
      ASSERT_EQ(SaveDataFile(state, SaveContext{nullptr, &marks}), 0) << ::testing::PrintToString(BoxTexts());
    }
    const acq::test::ReadDataFile saved = acq::test::ReadDataFileAt(path);
    ASSERT_TRUE(saved.sound()) << ::testing::PrintToString(saved.problems);
    std::vector<std::optional<std::string>> kept;
    for (const auto& m : saved.marks) kept.push_back(m.comment);
    EXPECT_EQ(listed, kept) << "the saved file";

    WriteFixture("run.KVR", fixture);
    const AppendResult recovered = AcquisitionAppend(path);
    ASSERT_EQ(recovered.reopen, 0) << ::testing::PrintToString(recovered.warnings);
    kept.clear();
    for (const auto& m : recovered.closed.marks) kept.push_back(m.comment);
    EXPECT_EQ(listed, kept) << "the recovered file";
  }
}

// Times of the recording's scans after the save, from its trailer: a pause before the mark at
// 2000 stamped 300 s.
TEST_F(SaveTest, TimesOfTheSavedFileFollowItsStampedMarks) {
  const std::string path = WriteFixture("run.KVR", Unfinished());
  {
    OpenFileState state;
    OpenForTest(state, path);
    host.answerBox(ui::IDYES);
    ASSERT_EQ(SaveDataFile(state, SaveContext{}), 0);
  }
  OpenFileState state;
  OpenForTest(state, path);
  ASSERT_FALSE(state.unfinished());
  TimePositions positions(state);
  const std::uint64_t start = std::uint64_t{1600000000} << 32;
  const auto seconds = [](std::uint64_t t) { return static_cast<double>(t) / 4294967296.0 - 1600000000.0; };
  EXPECT_NEAR(seconds(positions.SampleToTime(1999 * 2)), 199.9, 1e-6);
  EXPECT_NEAR(seconds(positions.SampleToTime(2000 * 2)), 300.0, 1e-6);
  EXPECT_NEAR(seconds(positions.SampleToTime(2010 * 2)), 301.0, 1e-6);
  const GoToTimeResult inPause = positions.GoToTime(start + (std::uint64_t{250} << 32), 0);
  EXPECT_EQ(inPause.scan, 2000);
  EXPECT_EQ(inPause.message, 133u);
  const GoToTimeResult after = positions.GoToTime(start + (std::uint64_t{5000} << 32), 0);
  EXPECT_EQ(after.message, 135u);
  EXPECT_EQ(after.scan, 2999);
}

TEST_F(SaveTest, TimesOfASavedFileWithoutMarksCountFromItsStart) {
  Fixture f = Unfinished();
  f.kve.clear();
  const std::string path = WriteFixture("run.KVR", f);
  {
    OpenFileState state;
    OpenForTest(state, path);
    host.answerBox(ui::IDYES);
    ASSERT_EQ(SaveDataFile(state, SaveContext{}), 0);
  }
  OpenFileState state;
  OpenForTest(state, path);
  EXPECT_EQ(state.eventMarkBytes(), 0u);
  TimePositions positions(state);
  for (std::int64_t scan : {0, 1234, 2999}) {
    EXPECT_NEAR(static_cast<double>(positions.SampleToTime(scan * 2)) / 4294967296.0 - 1600000000.0, scan * 0.1, 1e-6);
  }
}

// No stores the display state, but the file stays an unfinished recording whose side files keep
// its marks and comments, and the acquisition program's recovery rebuilds it whole; Cancel writes
// nothing.
// The acquisition program finishes the recording the window shows, and its close stamps the stop
// time; the window's save (its view into the header) then keeps that stop time, and the window
// shows it.
TEST_F(SaveTest, ASaveAfterTheRecordingWasFinishedElsewhereKeepsItsStopTime) {
  const std::string path = WriteFixture("run.KVR", Unfinished());
  OpenFileState state;
  OpenForTest(state, path);
  const AppendResult append = AcquisitionAppend(path);
  ASSERT_EQ(append.reopen, 0) << ::testing::PrintToString(append.warnings);
  const std::uint32_t stop = append.closed.stopTime;
  ASSERT_GT(stop, append.closed.startTime);
  const SavedView view = ViewAt(10, 20);
  ASSERT_EQ(SaveDataFile(state, SaveContext{&view}), 0) << ::testing::PrintToString(BoxTexts());
  EXPECT_FALSE(state.unfinished());
  EXPECT_EQ(state.field<std::uint32_t>(40), stop) << "shown";
  const acq::test::ReadDataFile saved = acq::test::ReadDataFileBytes(FileBytes(path));
  EXPECT_EQ(saved.stopTime, stop) << "kept";
  EXPECT_EQ(saved.cursorScan, 10u) << "the window's view";
}

TEST_F(SaveTest, NoAndCancelKeepTheRecordingUnfinishedWithItsSideFiles) {
  struct Case {
    int answer;
    int result;
    std::uint32_t cursorOnDisk;
  };
  for (const Case& c : {Case{ui::IDNO, 0, 10}, Case{ui::IDCANCEL, 1, 0}}) {
    SCOPED_TRACE(c.answer);
    const std::string path = WriteFixture("run.KVR", Unfinished());
    const std::string before = FileBytes(path);
    {
      OpenFileState state;
      OpenForTest(state, path);
      host.answerBox(c.answer);
      const SavedView view = ViewAt(10, 20);
      EXPECT_EQ(SaveDataFile(state, SaveContext{&view}), c.result);
      EXPECT_EQ(state.accessMode, kModeSharedRead);
    }
    for (const char* side : {"run.KVE", "run.KVN", "run.KVU"}) EXPECT_TRUE(Exists(side)) << side;
    const std::string after = FileBytes(path);
    EXPECT_EQ(after.substr(1156), before.substr(1156));
    const acq::test::ReadDataFile f = acq::test::ReadDataFileBytes(after);
    EXPECT_TRUE(f.unfinished());
    EXPECT_EQ(f.cursorScan, c.cursorOnDisk);
    OpenFileState again;
    OpenForTest(again, path);
    ASSERT_TRUE(again.kve.present());
    ExpectAppendKeepsTheRecording(path);
  }
}

// An older header with marks: its first bytes and header become a current header, the marks a
// trailer of marks without stamps; the samples stay where they are. A mark at scan 0 cannot be
// written unstamped: every reader (the format's own, the playback's and the acquisition program's
// append and close) finds it back as the one mark at the start time, alone or beside others.
TEST_F(SaveTest, AnOlderHeaderIsConvertedInPlace) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> markOffsets;
    std::vector<std::uint32_t> scans;
  };
  const Case cases[] = {
      {"three marks, the first at scan 0", {1156, 1156 + 4 * 50, 1156 + 4 * 120}, {0, 50, 120}},
      {"a sole mark at scan 0", {1156}, {0}},
      {"a sole mark later on", {1156 + 4 * 7}, {7}},
  };
  for (const Case& c : cases)
  for (const bool shownElsewhere : {false, true}) {
    SCOPED_TRACE(c.what);
    // Another window showing the file keeps it from being replaced: it is converted in place.
    SCOPED_TRACE(shownElsewhere ? "another window shows the file" : "shown here only");
    const std::vector<std::int16_t> samples = RampSamples(2, 300);
    WriteBytes("old.KVR", OlderHeaderBytes(2, c.markOffsets, samples));
    const std::string before = FileBytes("old.KVR");
    {
      OpenFileState elsewhere;
      if (shownElsewhere) OpenForTest(elsewhere, "old.KVR");
      OpenFileState state;
      OpenForTest(state, "old.KVR");
      ASSERT_FALSE(state.newHeader);
      // What the open's import of the older header puts into the image.
      Fixture shape;
      const std::string current = FixtureBytes(shape);
      std::copy(current.begin() + 8, current.begin() + 1156, state.image.begin() + 8);
      ASSERT_EQ(SaveDataFile(state, SaveContext{nullptr, nullptr, 100, false}), 0);
      EXPECT_TRUE(state.newHeader);
      EXPECT_EQ(state.totalScans(), 300u);
    }
    for (const char* beside : {"old.KVR.new", "old.KVE", "old.KVN", "old.KVU"}) EXPECT_FALSE(Exists(beside)) << beside;
    const std::string after = FileBytes("old.KVR");
    EXPECT_EQ(after.substr(1156, 1200), before.substr(1156)) << "samples in place";
    const auto marksAt = [](const acq::test::ReadDataFile& f) {
      std::vector<std::uint32_t> scans;
      for (const acq::test::ReadMark& m : f.marks) scans.push_back(m.scan);
      return scans;
    };
    const acq::test::ReadDataFile f = acq::test::ReadDataFileBytes(after);
    ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
    EXPECT_EQ(f.dataBytes, 1200u);
    EXPECT_EQ(marksAt(f), c.scans);
    for (const acq::test::ReadMark& m : f.marks) {
      if (m.scan == 0) { EXPECT_EQ(m.stamp, 0u) << "the mark at scan 0 lies at the start time"; }
      else EXPECT_FALSE(m.stamp);
    }
    {
      OpenFileState again;
      OpenForTest(again, "old.KVR");
      EXPECT_TRUE(again.newHeader);
      EXPECT_EQ(again.totalScans(), 300u);
      TimePositions positions(again);
      EventMarkLists lists;
      ASSERT_EQ(CollectEventMarkers(again, positions, lists, 0), 0);
      EXPECT_EQ(lists.markScan, std::vector<std::int64_t>(c.scans.begin(), c.scans.end()));
      for (std::int64_t scan : {0, 299}) {
        EXPECT_EQ(positions.SampleToTime(scan * 2) >> 32, f.startTime + static_cast<std::uint32_t>(scan * f.sampleInterval));
      }
    }
    const AppendResult append = AcquisitionAppend("old.KVR");
    EXPECT_EQ(append.reopen, 0) << ::testing::PrintToString(append.warnings);
    EXPECT_TRUE(append.closed.sound()) << ::testing::PrintToString(append.closed.problems);
    EXPECT_EQ(marksAt(append.closed), c.scans) << "kept through the append and the close";
  }
}

// Yes on an unfinished packed file: the tail scan of every channel's last word at L, the file cut
// at L + 2N (here followed by the side files' trailer), as a recording finished by its writer.
TEST_F(SaveTest, AnUnfinishedPackedFileIsFinishedWithItsTailScan) {
  Fixture f;
  f.packed = true;
  f.unfinished = true;
  f.channelRecords = {FixtureChannel{20.0 / 32768, 1, 1}, FixtureChannel{20.0 / 32768, 2, 4}};
  f.packedScans = 40;
  std::vector<std::int16_t> a, b;
  for (int k = 0; k < 40; ++k) a.push_back(static_cast<std::int16_t>(k * 16 + 1));
  for (int k = 0; k < 10; ++k) b.push_back(static_cast<std::int16_t>(k * 400));
  f.packedWords = {a, b};
  const std::string path = WriteFixture("pack.KVR", f);
  OpenFileState state;
  OpenForTest(state, path);
  ASSERT_EQ(state.packed.scans, 40u);
  host.answerBox(ui::IDYES);
  ASSERT_EQ(SaveDataFile(state, SaveContext{}), 0) << ::testing::PrintToString(BoxTexts());
  const std::string after = FileBytes(path);
  const std::string finishedStream = PackedStream(f.packedWords, {1, 4}, 40, true);
  EXPECT_EQ(after.substr(1156, finishedStream.size()), finishedStream);
  const std::uint32_t annotationBytes = 2;  // one empty text per channel
  EXPECT_EQ(after.size(), 1156 + finishedStream.size() + annotationBytes);
  Fixture finished = f;
  finished.unfinished = false;
  finished.annotations = {"", ""};
  EXPECT_EQ(after.substr(1156), FixtureBytes(finished).substr(1156));
  OpenFileState again;
  OpenForTest(again, path);
  EXPECT_EQ(again.dataBytes(), 2u * 2 * 40);
  EXPECT_TRUE(again.packed.finished);
}

// Finishing a packed recording keeps what the viewer showed of it: every scan shown before the
// save reads the same after it and after the file is opened again, for last intervals complete
// and incomplete, a channel that stored one word so far, and the times stay those of the
// scans.
TEST_F(SaveTest, AFinishedPackedRecordingShowsTheScansItShowedUnfinished) {
  const struct {
    const char* what;
    std::vector<unsigned> divisors;
    unsigned scans;  // full-rate scans whose words the writer stored
  } cases[] = {
      {"every last interval complete", {1, 4}, 40},
      {"the slow channel's last interval open", {1, 4}, 42},
      {"three rates, two intervals open", {1, 3, 5}, 58},
      {"no channel at the full rate", {2, 3}, 31},
      {"the slow channel with its first word only", {1, 8}, 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.packed = true;
    f.unfinished = true;
    f.sampleInterval = 0.01;
    f.packedScans = c.scans;
    for (unsigned i = 0; i < c.divisors.size(); ++i) {
      f.channelRecords.push_back(FixtureChannel{20.0 / 32768, static_cast<std::uint8_t>(i + 1),
                                                static_cast<std::uint8_t>(c.divisors[i])});
      std::vector<std::int16_t> words;
      for (unsigned k = 0; k < c.scans / c.divisors[i]; ++k)
        words.push_back(static_cast<std::int16_t>(((k * 37 + i * 500) % 4000) * 4));
      f.packedWords.push_back(words);
    }
    f.channels = static_cast<unsigned>(c.divisors.size());
    const std::string path = WriteFixture("pack.KVR", f);
    OpenFileState state;
    OpenForTest(state, path);
    const auto shown = [](OpenFileState& s, std::uint64_t scans) {
      SampleBlockBuffer buffer;
      std::vector<std::int16_t> words;
      for (std::uint64_t i = 0; i < scans * s.N; ++i) words.push_back(SampleWordAt(s, buffer, static_cast<std::int64_t>(i)));
      return words;
    };
    const std::uint64_t before = state.totalScans();
    const std::vector<std::int16_t> seen = shown(state, before);
    TimePositions positions(state);
    const std::uint64_t lastTime = EditionSampleTime(state, positions, static_cast<std::int64_t>((before - 1) * state.N));
    host.answerBox(ui::IDYES);
    ASSERT_EQ(SaveDataFile(state, SaveContext{}), 0) << ::testing::PrintToString(BoxTexts());
    ASSERT_GE(state.totalScans(), before);
    EXPECT_EQ(shown(state, before), seen) << "after the save";
    CloseFileLayer(state);

    OpenFileState again;
    OpenForTest(again, path);
    EXPECT_TRUE(again.packed.finished);
    EXPECT_EQ(again.totalScans(), c.scans) << "every scan the writer stored";
    EXPECT_EQ(shown(again, before), seen) << "opened again";
    TimePositions againPositions(again);
    EXPECT_EQ(EditionSampleTime(again, againPositions, static_cast<std::int64_t>((before - 1) * again.N)), lastTime);
    CloseFileLayer(again);
  }
}

// --- Failed writes ------------------------------------------------------------------------------

// olderHeld: an older file that another window holds open while it is saved, so that it cannot
// be replaced by a copy.
enum class Start { unfinished, finished, older, olderHeld };

bool IsOlder(Start start) { return start == Start::older || start == Start::olderHeld; }

// The file at `path` has the current header.
bool OlderConvertedAt(const std::string& path) {
  OpenFileState state;
  OpenForTest(state, path);
  return state.newHeader;
}

class SaveFaultLoop : public SaveTest, public ::testing::WithParamInterface<Start> {
 protected:
  // The file of the start, opened for the save.
  std::string writeStart(OpenFileState& state) {
    if (IsOlder(GetParam())) {
      WriteBytes("run.KVR", OlderHeaderBytes(2, {1156 + 4 * 50}, RampSamples(2, 300)));
      OpenForTest(state, "run.KVR");
      const std::string current = FixtureBytes(Fixture{});
      std::copy(current.begin() + 8, current.begin() + 1156, state.image.begin() + 8);
      return "run.KVR";
    }
    const std::string path = WriteFixture("run.KVR", GetParam() == Start::unfinished ? Unfinished() : Finished());
    OpenForTest(state, path);
    if (GetParam() == Start::unfinished) host.answerBox(ui::IDYES);
    return path;
  }
};

// Fails the Nth write, sync or truncation of the save (N = 1, 2, ...): every run ends in a saved
// file or in a clean error, and the file then opens in the playback program with its samples and
// the acquisition program appends to it with its marks (a file left with its older header, which
// that program never appends to, keeps its samples in place).
TEST_P(SaveFaultLoop, EveryFailedWriteLeavesAFileBothProgramsOpen) {
  const std::size_t scans = GetParam() == Start::unfinished ? 3000 : GetParam() == Start::finished ? 500 : 300;
  const std::size_t marks = GetParam() == Start::unfinished ? 4 : GetParam() == Start::finished ? 2 : 1;
  bool reachedTheEnd = false;
  for (long n = 1; n < 100 && !reachedTheEnd; ++n) {
    SCOPED_TRACE(n);
    {
      OpenFileState state;
      const std::string path = writeStart(state);
      OpenFileState other;
      if (GetParam() == Start::olderHeld) OpenForTest(other, path);
      const SavedView view = ViewAt(7, 9);
      const std::size_t boxesBefore = host.boxes().size();
      WriteFaults plan{n};
      int result = 0;
      {
        plat::ScopedSyscalls faults(FailingWrites(plan));
        result = SaveDataFile(state, SaveContext{&view, nullptr, 100, false});
      }
      reachedTheEnd = plan.seen < n;
      // A conversion whose copy beside the file failed converts the file in place.
      const bool convertedInPlace = IsOlder(GetParam()) && result == 0 && OlderConvertedAt(path);
      if (reachedTheEnd || convertedInPlace) {
        EXPECT_EQ(result, 0);
      } else {
        EXPECT_EQ(result, 1) << "a failed write is never reported as success";
        EXPECT_GT(host.boxes().size(), boxesBefore + (GetParam() == Start::unfinished ? 1 : 0)) << "and the user is told";
      }
    }
    OpenFileState reopened;
    OpenForTest(reopened, "run.KVR");
    EXPECT_EQ(reopened.totalScans(), scans);
    if (!reopened.newHeader) {
      EXPECT_EQ(FileBytes("run.KVR").substr(1156, 4 * scans), FixtureBytes(Fixture{.samples = RampSamples(2, 300)}).substr(1156));
    } else {
      const AppendResult append = AcquisitionAppend("run.KVR");
      ASSERT_EQ(append.reopen, 0) << ::testing::PrintToString(append.warnings);
      EXPECT_EQ(append.closed.scans.size(), scans);
      EXPECT_TRUE(append.closed.sound()) << ::testing::PrintToString(append.closed.problems);
      EXPECT_EQ(append.closed.marks.size(), marks);
    }
    for (const char* name : {"run.KVR", "run.KVE", "run.KVN", "run.KVU"}) std::remove(name);
  }
  EXPECT_TRUE(reachedTheEnd);
}

// The program stopped at each write, sync, truncation, deletion or rename of the save in turn (N =
// 1, 2, ...) and started again: the file shows what it showed before (its scans, their times, the
// marks with their comments and the annotations), the next save finishes it with all of that and
// leaves nothing beside it, the file keeps who may read and write it, and the acquisition program
// appends to it with its marks once. An older file is opened as the window opens it: its header
// taken in with the parameter block's defaults, its times counted back from the file's
// modification time.
class SaveKillLoop : public SaveFaultLoop {
 protected:
  static constexpr std::filesystem::perms kMode = std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::owner_write |
                                                  std::filesystem::perms::group_read |
                                                  std::filesystem::perms::group_write;

  // The file of the start, opened for the save; the context the window gives the save.
  SaveContext start(OpenFileState& state) {
    if (IsOlder(GetParam())) {
      WriteBytes("run.KVR", OlderHeaderBytes(2, {1156 + 4 * 50}, RampSamples(2, 300)));
      std::filesystem::last_write_time("run.KVR", std::chrono::file_clock::from_sys(std::chrono::sys_seconds(
                                                      std::chrono::seconds(1600000000))));
    } else {
      WriteFixture("run.KVR", GetParam() == Start::unfinished ? Unfinished() : Finished());
    }
    std::filesystem::permissions("run.KVR", kMode);
    return open(state);
  }
  SaveContext open(OpenFileState& state) {
    OpenForTest(state, "run.KVR");
    SaveContext context{nullptr, nullptr, 0, false};
    if (!state.newHeader) {
      OlderRate rate;
      EXPECT_EQ(ImportOlderHeader(state, OlderHeaderDefaults{}, rate), 0);
      context.olderRateValue = rate.rateValue;
      context.olderRateFromDecadeCode = rate.fromDecadeCode;
    }
    if (state.unfinished()) host.answerBox(ui::IDYES);
    return context;
  }
};

TEST_P(SaveKillLoop, AProgramKilledDuringTheSaveFindsTheFileWholeAtItsNextStart) {
  Shown before;
  {
    OpenFileState state;
    start(state);
    before = ShownOf(state);
  }
  ASSERT_FALSE(before.marks.empty());
  const std::size_t marks = GetParam() == Start::unfinished ? 4 : GetParam() == Start::finished ? 2 : 1;
  const SavedView view = ViewAt(7, 9);
  bool reachedTheEnd = false;
  for (long n = 1; n < 100 && !reachedTheEnd; ++n) {
    SCOPED_TRACE(n);
    {
      OpenFileState state;
      SaveContext context = start(state);
      context.view = &view;
      OpenFileState other;
      if (GetParam() == Start::olderHeld) OpenForTest(other, "run.KVR");
      WriteFaults plan{n, 0, true};
      {
        plat::ScopedSyscalls killed(FailingWrites(plan));
        SaveDataFile(state, context);
      }
      reachedTheEnd = plan.seen < n;
    }
    {
      OpenFileState reopened;
      SaveContext context = open(reopened);
      EXPECT_EQ(ShownOf(reopened), before) << "opened after the kill";
      EXPECT_FALSE(Exists("run.KVR.new")) << "left beside the file at the next open";
      context.view = &view;
      EXPECT_EQ(SaveDataFile(reopened, context), 0) << ::testing::PrintToString(BoxTexts());
      EXPECT_EQ(ShownOf(reopened), before) << "in the window that saved it";
    }
    for (const char* beside : {"run.KVE", "run.KVN", "run.KVU", "run.KVR.new"})
      EXPECT_FALSE(Exists(beside)) << beside << " left behind";
    EXPECT_EQ(std::filesystem::status("run.KVR").permissions(), kMode);
    OpenFileState saved;
    OpenForTest(saved, "run.KVR");
    EXPECT_TRUE(saved.newHeader);
    EXPECT_FALSE(saved.unfinished());
    EXPECT_EQ(ShownOf(saved), before) << "saved again";
    CloseFileLayer(saved);
    const AppendResult append = AcquisitionAppend("run.KVR");
    ASSERT_EQ(append.reopen, 0) << ::testing::PrintToString(append.warnings);
    EXPECT_EQ(append.closed.scans.size(), before.scans);
    EXPECT_EQ(append.closed.marks.size(), marks) << "each mark once";
    for (const char* name : {"run.KVR", "run.KVE", "run.KVN", "run.KVU", "run.KVR.new"}) std::remove(name);
  }
  EXPECT_TRUE(reachedTheEnd);
}

std::string StartName(const ::testing::TestParamInfo<Start>& info) {
  switch (info.param) {
    case Start::unfinished: return "unfinished";
    case Start::finished: return "finished";
    case Start::older: return "older";
    case Start::olderHeld: return "older_held";
  }
  return "";
}

INSTANTIATE_TEST_SUITE_P(Saves, SaveFaultLoop,
                         ::testing::Values(Start::unfinished, Start::finished, Start::older, Start::olderHeld),
                         StartName);

INSTANTIATE_TEST_SUITE_P(Saves, SaveKillLoop,
                         ::testing::Values(Start::unfinished, Start::finished, Start::older, Start::olderHeld),
                         StartName);

}  // namespace
}  // namespace kx::pb::test
