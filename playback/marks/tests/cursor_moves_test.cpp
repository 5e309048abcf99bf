// Cursor moves, Go to TM Position, Next and Previous Mark (file search and whole-file columns with
// the time marker's column) and End on a growing recording, on fixtures written from the layout
// tables; the expected positions are worked out by hand from the marks placed.
#include "playback/marks/cursor_moves.h"

#include <gtest/gtest.h>

#include <fstream>

#include "playback/file/data_file_open.h"
#include "playback/file/tests/support/fixture_writer.h"
#include "playback/file/tests/support/playback_test_env.h"
#include "playback/marks/marks_strings.h"

namespace kx::pb::test {
namespace {

constexpr unsigned kChannels = 3;

class CursorMoves : public PlaybackFileTest {
 protected:
  void SetUp() override {
    PlaybackFileTest::SetUp();
    RegisterMarksStrings();
  }
  // 40 scans with marks on channel 2 at scans 5 (positive) and 12 (negative), and on channel 1 at 20.
  void OpenMarked() {
    Fixture f;
    f.channels = kChannels;
    f.samples = RampSamples(kChannels, 40);
    f.samples[5 * kChannels + 1] |= 3;
    f.samples[12 * kChannels + 1] = static_cast<std::int16_t>((f.samples[12 * kChannels + 1] & ~3) | 2);
    f.samples[20 * kChannels + 0] = static_cast<std::int16_t>((f.samples[20 * kChannels + 0] & ~3) | 2);
    WriteFixture("run.KVR", f);
    ASSERT_EQ(OpenFileLayer(file, "run.KVR"), 0);
  }
  MarkSearch Search(int direction, std::int64_t cursorScan, int K = 1) {
    MarkSearch s;
    s.direction = direction;
    s.channel = 1;
    s.cursorSample = cursorScan * kChannels;
    s.compression = K;
    return s;
  }
  OpenFileState file;
  SampleBlockBuffer block;
};

TEST_F(CursorMoves, CursorMovesByWholeColumnsTowardMinusInfinity) {
  DisplayLayout l;
  l.channels = 3;
  l.K = 2;
  l.samplesPerColumn = 6;
  l.E = 4;
  l.dataBytes = 2 * 3 * 1000;
  l.V = 100;
  const struct {
    std::int64_t from, to, k, at;
  } cases[] = {{30, 40, 1, 36}, {30, 20, -2, 18}, {30, 35, 0, 30}, {30, 24, -1, 24}, {0, -1, -1, -6}};
  for (const auto& c : cases) {
    CursorState cursor;
    cursor.cursorSample = c.from;
    int direction = 0;
    EXPECT_EQ(MoveCursorToOffset(cursor, l, direction, c.to), c.k) << c.to;
    EXPECT_EQ(cursor.cursorSample, c.at) << c.to;
    EXPECT_EQ(cursor.cursorSubColumn, 2);
  }
  CursorState atEnd;
  int direction = 1;
  MoveCursorToOffset(atEnd, l, direction, 3000);
  EXPECT_EQ(direction, -1);
  MoveCursorToOffset(atEnd, l, direction, 0);
  EXPECT_EQ(direction, 1);
}

TEST_F(CursorMoves, GoToMarkerTwiceReturnsToTheFirstPosition) {
  MarkerReturn r;
  EXPECT_EQ(GoToMarkerTarget(r, 30, 90, 3), 90);
  EXPECT_EQ(GoToMarkerTarget(r, 90, 90, 3), 30);
  EXPECT_EQ(GoToMarkerTarget(r, 30, 90, 3), 90);
}

TEST_F(CursorMoves, NextAndPreviousMarkSearchTheFile) {
  OpenMarked();
  const struct {
    const char* name;
    int direction;
    std::int64_t cursorScan;
    int K;
    std::int64_t target;  // scan, or -1 with the message
    const char* box;
  } cases[] = {
      {"next from the start", 1, 0, 1, 5, nullptr},
      {"next from the first mark", 1, 5, 1, 12, nullptr},
      {"next after the last mark", 1, 12, 1, -1, "No more marks after this point on selected channel."},
      {"previous from the last mark", -1, 12, 1, 5, nullptr},
      {"previous from the first mark", -1, 5, 1, -1, "No more marks before this point on selected channel."},
      {"next from a column of four holding a mark", 1, 4, 4, 12, nullptr},
      {"previous from after the data", -1, 45, 1, 12, nullptr},
      {"next from before the data", 1, -2, 1, 5, nullptr},
      {"next at the end of the data", 1, 40, 1, -1, "Cursor is outside of data."},
      {"previous before the data", -1, -1, 1, -1, "Cursor is outside of data."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t boxes = BoxTexts().size();
    const auto found = FindMark(file, block, Search(c.direction, c.cursorScan, c.K));
    if (c.target < 0) {
      EXPECT_FALSE(found);
      ASSERT_EQ(BoxTexts().size(), boxes + 1);
      EXPECT_EQ(LastBox(), c.box);
    } else {
      ASSERT_TRUE(found);
      EXPECT_EQ(*found, c.target * kChannels);
      EXPECT_EQ(BoxTexts().size(), boxes);
    }
  }
}

TEST_F(CursorMoves, WholeFileColumnsFindAMarkUnderTheTimeMarker) {
  OpenMarked();
  // Ten columns (-5..4) of 4 scans: a mark in column -3, and the time marker in column 2 over a
  // negative mark (its min entry carries 01, the stash the mark's 10).
  MarkSearch s = Search(1, 0);
  s.wholeFileView = true;
  s.wholeColumns = 10;
  s.samplesPerColumn = 12;
  s.cursorColumn = -3;
  s.entries = [](int column) {
    if (column == -3) return ColumnFlags{0x1003, 0x0803, 0};
    if (column == 2) return ColumnFlags{0x1000, 0x0801, 0x0802};
    if (column == 3) return ColumnFlags{0x1000, 0x0801, 0x0800};  // a marker column without a mark
    return ColumnFlags{0x1000, 0x0800, 0};
  };
  EXPECT_EQ(FindMark(file, block, s), std::optional<std::int64_t>((2 + 5) * 12));
  s.cursorColumn = 2;
  EXPECT_FALSE(FindMark(file, block, s));
  EXPECT_EQ(LastBox(), "No more marks after this point on selected channel.");
  s.direction = -1;
  EXPECT_EQ(FindMark(file, block, s), std::optional<std::int64_t>((-3 + 5) * 12));
}

TEST_F(CursorMoves, EndOnARecordingThatDidAndDidNotGrow) {
  Fixture f;
  f.channels = 1;
  f.unfinished = true;
  f.sideFiles = true;
  f.samples = RampSamples(1, 100);
  WriteFixture("grow.KVR", f);
  ASSERT_EQ(OpenFileLayer(file, "grow.KVR"), 0);
  DisplayLayout l;
  l.channels = 1;
  l.W = l.V = 64;
  l.K = 1;
  l.dataBytes = static_cast<std::int64_t>(file.endOfData - file.dataStart);
  UpdateScrollRange(l);
  CursorState c;
  c.cursorSample = 99;
  int direction = 1;
  // The annotations read at the open count as reloaded: the strips are repainted once.
  EXPECT_EQ(RefreshAtEnd(file, l, c, block, direction).action, EndAction::repaintStrips);
  EXPECT_EQ(RefreshAtEnd(file, l, c, block, direction).action, EndAction::nothing);
  EXPECT_EQ(c.cursorSample, 99);

  // The acquisition program writes 50 more scans.
  {
    std::ofstream out("grow.KVR", std::ios::binary | std::ios::app);
    const std::vector<std::int16_t> more(50, 0x0101);
    out.write(reinterpret_cast<const char*>(more.data()), 100);
  }
  block.blockStart[0] = 0;
  const EndRefresh r = RefreshAtEnd(file, l, c, block, direction);
  EXPECT_EQ(c.cursorSample, 149) << "on the last scan written, not one past it";
  EXPECT_EQ(l.dataBytes, 300);
  EXPECT_EQ(block.blockStart[0], kBlockEmpty);
  EXPECT_EQ(direction, -1);
  // 150 scans no longer fit 64 columns at compression 1 and the old view was not the whole file.
  EXPECT_EQ(r.action, EndAction::updateCursorView);

  // At the whole-file compression the view is rebuilt there.
  l.K = static_cast<int>(CountScreens(l));
  UpdateScrollRange(l);
  {
    std::ofstream out("grow.KVR", std::ios::binary | std::ios::app);
    const std::vector<std::int16_t> more(10, 0x0101);
    out.write(reinterpret_cast<const char*>(more.data()), 20);
  }
  const EndRefresh again = RefreshAtEnd(file, l, c, block, direction);
  EXPECT_EQ(c.cursorSample, 159);
  EXPECT_EQ(again.action, EndAction::setCompression);
  EXPECT_EQ(again.compression, 3);
  EXPECT_EQ(again.expansion, 1);
}

}  // namespace
}  // namespace kx::pb::test
