// A range saved as a new data file: marks rebased to the range at its compression (a mark without
// stamp on the first output scan becomes a stamped mark), comments copied in reference order,
// annotations and records of the visible channels in slot order, an empty trailer for a range
// without marks; the output opens in the playback program and the acquisition program appends
// to it.
#include "playback/save/range_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "playback/file/data_file_open.h"
#include "playback/file/side_files.h"
#include "playback/save/tests/support/save_test_support.h"

namespace kx::pb::test {
namespace {

constexpr std::int32_t kRefPool(std::uint32_t annotationBytes, std::uint32_t offset) {
  return static_cast<std::int32_t>(0x80000000u + annotationBytes + offset);
}

// Four channels, 1000 scans at 10 per second; an unstamped mark at 300, an unstamped mark at 405,
// a mark at 450 stamped 45 s with "mid", an unstamped mark at 800 with "late".
Fixture FourChannels() {
  Fixture f;
  f.channels = 4;
  f.samples = RampSamples(4, 1000);
  f.annotations = {"A0", "A1", "A2", "A3"};  // block of 12 bytes
  f.entries = {-300, -405, 450, 45, kRefPool(12, 0), -800, kRefPool(12, 4)};
  f.pool = std::string("mid\0late", 9);
  return f;
}

// Writes the range as the conversion driver does: bytes 0-3, the header, the samples (the first
// scan of each output column), the trailer.
void SaveRange(OpenFileState& state, const std::string& out, const RangeChoice& choice, unsigned channels) {
  TimePositions positions(state);
  plat::File file = plat::File::Open(out, plat::FileAccess::ReadWrite, plat::FileShare::Read,
                                     plat::FileDisposition::CreateAlways);
  ASSERT_TRUE(file);
  RangeWriter writer(state, positions, file);
  const std::int64_t N = state.N;
  const std::uint64_t columns = (choice.lastSample - choice.firstSample) / (N * choice.compression) + 1;
  const std::uint16_t first[2] = {static_cast<std::uint16_t>(channels), 1};
  ASSERT_TRUE(WriteFileAt(file, 0, first, 4));
  ASSERT_EQ(writer.WriteRangeHeader(channels, N * columns, choice), 0);
  const std::vector<std::int16_t> source = RampSamples(state.N, 1000);
  std::vector<std::int16_t> samples;
  for (std::uint64_t c = 0; c < columns; ++c) {
    const std::int64_t scan = choice.firstSample / N + static_cast<std::int64_t>(c) * choice.compression;
    for (unsigned channel : writer.outputChannels()) samples.push_back(source[scan * N + channel]);
  }
  ASSERT_TRUE(WriteFileAt(file, state.headerSize(), samples.data(), 2 * samples.size()));
  ASSERT_EQ(writer.WriteRangeTrailer(), 0);
}

TEST_F(SaveTest, ARangeKeepsItsMarksRebasedToItsCompression) {
  OpenFileState state;
  OpenForTest(state, WriteFixture("run.KVR", FourChannels()));
  RangeChoice choice;
  choice.firstSample = 400 * 4;
  choice.lastSample = 490 * 4;
  choice.compression = 10;
  SaveRange(state, "range.KVR", choice, 4);
  const acq::test::ReadDataFile f = acq::test::ReadDataFileAt("range.KVR");
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  EXPECT_EQ(f.scans.size(), 10u);
  EXPECT_EQ(f.startTime, 1600000000u + 40);
  EXPECT_EQ(f.stopTime, 1600000000u + 50);
  EXPECT_DOUBLE_EQ(f.sampleInterval, 1.0);
  EXPECT_EQ(f.entries, (std::vector<std::int32_t>{0, 0, 5, 5, kRefPool(12, 0)}));
  ASSERT_EQ(f.marks.size(), 2u);
  EXPECT_EQ(f.marks[1].comment, "mid");
  EXPECT_EQ(f.annotations, (std::vector<std::string>{"A0", "A1", "A2", "A3"}));
  EXPECT_EQ(f.timeMarkerScan, 9u);
  OpenFileState output;
  OpenForTest(output, "range.KVR");
  EXPECT_EQ(output.totalScans(), 10u);
  const AppendResult append = AcquisitionAppend("range.KVR");
  ASSERT_EQ(append.reopen, 0) << ::testing::PrintToString(append.warnings);
  EXPECT_EQ(append.existingDataBytes, 80u);
  EXPECT_EQ(append.closed.marks.size(), 2u);
}

TEST_F(SaveTest, VisibleChannelsOnlyWritesTheSlotsChannelsInSlotOrder) {
  OpenFileState state;
  OpenForTest(state, WriteFixture("run.KVR", FourChannels()));
  RangeChoice choice;
  choice.firstSample = 600 * 4;
  choice.lastSample = 699 * 4;
  choice.visibleChannelsOnly = true;
  choice.slotChannels = {3, 1};
  choice.selectedSlot = 1;
  SaveRange(state, "range.KVR", choice, 2);
  const acq::test::ReadDataFile f = acq::test::ReadDataFileAt("range.KVR");
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  EXPECT_EQ(f.physicalChannels, (std::vector<unsigned>{4, 2}));
  EXPECT_EQ(f.annotations, (std::vector<std::string>{"A3", "A1"}));
  EXPECT_EQ(f.headerSize, 1156u) << "the source's header size";
  EXPECT_EQ(f.eventMarkBytes, 0u) << "no marks in 600-699";
  EXPECT_TRUE(f.pool.empty());
  EXPECT_EQ(f.scans.size(), 100u);
  EXPECT_EQ(f.scans[0][0], RampSamples(4, 1000)[600 * 4 + 3]);
  const std::string bytes = FileBytes("range.KVR");
  EXPECT_EQ(static_cast<unsigned char>(bytes[66]), 1u);
  for (int k = 0; k < 32; ++k) EXPECT_EQ(static_cast<unsigned char>(bytes[68 + k]), k);
  OpenFileState output;
  OpenForTest(output, "range.KVR");
  const AppendResult append = AcquisitionAppend("range.KVR");
  EXPECT_EQ(append.reopen, 0) << ::testing::PrintToString(append.warnings);
}

// A range of a recording still unfinished takes its marks and comments from the side files,
// predefined comments written out.
TEST_F(SaveTest, ARangeOfAnUnfinishedRecordingTakesTheSideFilesComments) {
  Fixture f;
  f.unfinished = true;
  f.samples = RampSamples(2, 1000);
  f.sideFiles = true;
  f.kve = {0, 0, 100, 10, static_cast<std::int32_t>(0x80000001u), 200, 20, static_cast<std::int32_t>(0x80000003u)};
  f.kvn = std::string("hello", 6);
  f.kvu = std::string("T1\0T2\0", 6);
  OpenFileState state;
  OpenForTest(state, WriteFixture("run.KVR", f));
  RangeChoice choice;
  choice.firstSample = 50 * 2;
  choice.lastSample = 299 * 2;
  SaveRange(state, "range.KVR", choice, 2);
  const acq::test::ReadDataFile r = acq::test::ReadDataFileAt("range.KVR");
  ASSERT_TRUE(r.sound()) << ::testing::PrintToString(r.problems);
  ASSERT_EQ(r.marks.size(), 2u);
  EXPECT_EQ(r.marks[0].scan, 50u);
  EXPECT_EQ(r.marks[0].stamp, 5u);
  EXPECT_EQ(r.marks[0].comment, "check begin");
  EXPECT_EQ(r.marks[1].comment, "hello");
  EXPECT_EQ(r.startTime, 1600000000u + 5);
}

}  // namespace
}  // namespace kx::pb::test

namespace kx::pb::test {
namespace {

// A mark on the first scan of a range (the cursor put on it from the Event Markers list, the
// marker after it) is the copy's only mark: without a comment its two entries would be read as
// the copy's time base, and the mark would be gone from its list. It stays a mark, at its time,
// in the playback program and through the acquisition program's append.
TEST_F(SaveTest, AMarkOnTheFirstScanOfARangeStaysAMarkOfTheCopy) {
  const struct {
    const char* what;
    std::int64_t first, last;
    std::int32_t K;
    std::int64_t seconds;  // the copy's start after the source's
    std::optional<std::string> comment;
  } cases[] = {
      {"a mark without stamp", 300, 390, 1, 30, std::nullopt},
      {"a mark without stamp inside the first column", 295, 390, 10, 29, std::nullopt},
      {"a stamped mark with a comment", 450, 460, 1, 45, "mid"},
      {"a mark without stamp with a comment", 800, 900, 1, 80, "late"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenFileState state;
    OpenForTest(state, WriteFixture("run.KVR", FourChannels()));
    RangeChoice choice;
    choice.firstSample = c.first * 4;
    choice.lastSample = c.last * 4;
    choice.compression = c.K;
    SaveRange(state, "range.KVR", choice, 4);
    CloseFileLayer(state);

    OpenFileState copy;
    OpenForTest(copy, "range.KVR");
    EXPECT_EQ(copy.startTime(), 1600000000u + c.seconds);
    ASSERT_TRUE(copy.hasTrailerMarks) << "read as a time base";
    EXPECT_EQ(copy.timeBaseOffset, 0);
    ASSERT_EQ(LoadEventMarks(copy), 0);
    TimePositions positions(copy);
    std::uint64_t index = 0;
    const MarkSlot mark = positions.DecodeForward(index);
    EXPECT_EQ(mark.markScan, 0);
    EXPECT_EQ(positions.SampleToTime(0) >> 32, 1600000000u + c.seconds);
    const std::optional<std::string> text =
        mark.commentRef >= 0 ? CommentText(copy, makeCommentReference(static_cast<std::uint32_t>(mark.commentRef)))
                             : std::nullopt;
    EXPECT_EQ(text.value_or(""), c.comment.value_or(""));
    EXPECT_FALSE(positions.DecodeForward(index).present()) << "one mark";
    CloseFileLayer(copy);

    const AppendResult append = AcquisitionAppend("range.KVR");
    ASSERT_EQ(append.reopen, 0) << ::testing::PrintToString(append.warnings);
    ASSERT_EQ(append.closed.marks.size(), 1u);
    EXPECT_EQ(append.closed.marks[0].scan, 0u);
    EXPECT_EQ(append.closed.marks[0].comment.value_or(""), c.comment.value_or(""));
    OpenFileState appended;
    OpenForTest(appended, "range.KVR");
    EXPECT_TRUE(appended.hasTrailerMarks) << "still a mark after the append's close";
    CloseFileLayer(appended);
  }
}

// A mark set while the recording stood still (the full ring dropped the instrument's scans) is
// stamped with the time it was set, on the scan where the recording goes on, before that scan's
// gap-restart start entry, which times the scans. A copy from that scan on starts at the later
// time: the mark's stamp cannot be told before the copy's start, and written as seconds before it
// the entry read as a mark without its stamp and its stamp as another mark. The copy holds the
// two marks once each, stamped, with their comments, the set mark told at its time or at the
// copy's start when that is later, and each scan at the source's time.
TEST_F(SaveTest, AMarkStampedBeforeItsScansTimeIsCopiedOnceWithItsStamp) {
  Fixture source = FourChannels();
  // scans 0-449 at 10 a second from the start; "mid" set at 50 s; the store goes on at 60 s.
  source.entries = {0, 0, 450, 50, kRefPool(12, 0), 450, 60, kRefPool(12, 4)};
  source.pool = std::string("mid\0gap restart\0", 16);
  const auto sourceTime = [](std::int64_t scan) { return scan >= 450 ? 60 + (scan - 450) * 0.1 : scan * 0.1; };
  const struct {
    std::int64_t first;
    std::int32_t K;
  } cases[] = {{450, 1}, {450, 10}, {449, 1}, {448, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from scan " << c.first << " at compression " << c.K);
    OpenFileState state;
    OpenForTest(state, WriteFixture("run.KVR", source));
    RangeChoice choice;
    choice.firstSample = c.first * 4;
    choice.lastSample = 600 * 4;
    choice.compression = c.K;
    SaveRange(state, "range.KVR", choice, 4);
    CloseFileLayer(state);

    const acq::test::ReadDataFile f = acq::test::ReadDataFileAt("range.KVR");
    ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
    const double start = static_cast<double>(f.startTime) - 1600000000.0;
    EXPECT_EQ(start, std::floor(sourceTime(c.first)));
    ASSERT_EQ(f.marks.size(), 2u) << ::testing::PrintToString(f.entries);
    const std::int64_t scan = (450 - c.first) / c.K;
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(f.marks[k].scan, scan) << k;
      ASSERT_TRUE(f.marks[k].stamp) << k << " " << ::testing::PrintToString(f.entries);
    }
    EXPECT_EQ(f.marks[0].comment, "mid");
    EXPECT_EQ(f.marks[1].comment, "gap restart");
    EXPECT_EQ(start + *f.marks[0].stamp, std::max(50.0, start)) << "the set mark";
    EXPECT_EQ(start + *f.marks[1].stamp, 60.0);
    OpenFileState copy;
    OpenForTest(copy, "range.KVR");
    TimePositions positions(copy);
    std::uint64_t index = 0;
    for (std::size_t k = 0; k < 2; ++k) {
      const MarkSlot read = positions.DecodeForward(index);
      EXPECT_EQ(read.markScan, scan) << k;
      EXPECT_TRUE(read.stamped()) << k;
    }
    EXPECT_FALSE(positions.DecodeForward(index).present()) << "two marks";
    // A column holds K scans and a whole-second start cuts the first scan's time; the column
    // that holds the gap is told from the store's restart.
    std::vector<std::int64_t> columns = {scan + 1};
    if (c.K == 1) columns = {0, scan, scan + 1};
    for (std::int64_t j : columns) {
      const double told = static_cast<double>(positions.SampleToTime(j * 4)) / 4294967296.0 - 1600000000.0;
      EXPECT_NEAR(told, sourceTime(c.first + j * c.K), c.K == 1 ? 1.0 : 0.1 * c.K) << "scan " << j;
    }
    CloseFileLayer(copy);
  }
}

}  // namespace
}  // namespace kx::pb::test

namespace kx::pb::test {
namespace {

// A comment whose text cannot be read (its reference points past the trailer's comment pool) is
// reported once for the whole copy; its mark is still copied, at its scan, without a comment,
// and the readable comment is kept.
TEST_F(SaveTest, ARangeKeepsTheMarksOfUnreadableCommentsAndReportsThemOnce) {
  Fixture f;
  f.samples = RampSamples(2, 1000);
  f.annotations = {"A", "B"};  // block of 4 bytes
  f.entries = {-100, kRefPool(4, 0), -200, kRefPool(4, 50), -300, kRefPool(4, 60)};
  f.pool = std::string("ok\0", 3);
  OpenFileState state;
  OpenForTest(state, WriteFixture("run.KVR", f));
  const std::size_t boxes = BoxTexts().size();
  RangeChoice choice;
  choice.firstSample = 50 * 2;
  choice.lastSample = 399 * 2;
  SaveRange(state, "range.KVR", choice, 2);
  ASSERT_EQ(BoxTexts().size(), boxes + 1) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(LastBox().rfind("DATA FILE BLOCK", 0), 0u) << LastBox();
  const acq::test::ReadDataFile r = acq::test::ReadDataFileAt("range.KVR");
  ASSERT_TRUE(r.sound()) << ::testing::PrintToString(r.problems);
  ASSERT_EQ(r.marks.size(), 3u);
  const std::uint32_t scans[] = {50, 150, 250};
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(r.marks[i].scan, scans[i]) << i;
  EXPECT_EQ(r.marks[0].comment, std::optional<std::string>("ok"));
  EXPECT_EQ(r.marks[1].comment, std::nullopt);
  EXPECT_EQ(r.marks[2].comment, std::nullopt);
}

}  // namespace
}  // namespace kx::pb::test
