// Insert Mark and Delete Mark on a fixture written from the layout tables: the file's words are
// read back by the acquisition program's independent reader, the display entries and the
// whole-file column are plain values the test hands in, and each refusal shows its message. An
// edited recording is then appended to by the acquisition program's own recording code.
#include "playback/marks/mark_edit.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "playback/file/data_file_open.h"
#include "playback/marks/marks_strings.h"
#include "platform/syscalls.h"
#include "playback/save/tests/support/save_test_support.h"

namespace kx::pb::test {
namespace {

// Three channels let the tests touch channel 1 (index 0), whose marks follow rules of their own,
// beside two ordinary ones. The scan count is also the first scan number past the data, which the
// refusal test uses.
constexpr unsigned kChannels = 3;
constexpr unsigned kScans = 20;

// Holds the buffers that a MarkEditContext points into, so a test sets the entries before an edit
// and reads the result from the same members after it. The file on disk, the loaded block, the
// column on screen and the whole-file column are four separate copies of a mark, and an edit has
// to keep them in step.
class MarkEdit : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    RegisterMarksStrings();
  }
  // Writes the file with `flags[scan][channel]` over the ramp's flag bits and opens it.
  void Open(const std::vector<std::pair<unsigned, std::array<int, kChannels>>>& flags = {}) {
    Fixture f;
    f.channels = kChannels;
    f.samples = RampSamples(kChannels, kScans);
    f.annotations = {"in", "out", "aux"};
    for (const auto& [scan, bits] : flags) {
      for (unsigned ch = 0; ch < kChannels; ++ch) {
        std::int16_t& w = f.samples[scan * kChannels + ch];
        // A negative entry keeps the ramp's own bits. Other values replace just the two low bits,
        // where the marks live, so the sample count above them stays as the ramp made it.
        if (bits[ch] >= 0) w = static_cast<std::int16_t>((w & ~3) | bits[ch]);
      }
    }
    WriteFixture("run.KVR", f);
    OpenForTest(file, "run.KVR");
  }
  // The context at `scan` on `channel` with the test's entries.
  MarkEditContext At(unsigned scan, int channel, int compression = 1) {
    // The context carries pointers to fixture members, so one context can serve several edits in a
    // row, and two contexts made by one test share the same ring entries.
    MarkEditContext c;
    c.file = &file;
    c.block = &block;
    c.marksShown = true;
    c.compression = compression;
    c.channel = channel;
    // The cursor counts sample words, not scans: scan 7 gives 21 with three channels, the first
    // word of that scan. The channel is handed over separately.
    c.cursorSample = std::int64_t(scan) * kChannels;
    c.column.max = {&ringMax};
    c.column.min = {&ringMin};
    // The callback ignores its argument and reads cellScan and cellScans when it is called, so a
    // test may set them before or after building the context.
    c.wholeFileColumn = [this](std::uint64_t) {
      return std::optional<WholeFileColumn>(WholeFileColumn{&cellMax, &cellMin, cellScan, cellScans});
    };
    c.repaint = [this] { ++repaints; };
    return c;
  }
  int FlagsInFile(unsigned scan, unsigned ch) {
    // Reads the file from disk on each call, so a mark that reached just the memory copies fails
    // the check. The at() calls throw on a scan or channel the file does not have.
    const acq::test::ReadDataFile r = acq::test::ReadDataFileAt("run.KVR");
    return r.scans.at(scan).at(ch) & 3;
  }

  OpenFileState file;
  SampleBlockBuffer block;
  // Both pairs start with their two low bits clear, so a flag found there after an edit was put
  // there by the edit or by the test.
  std::int16_t ringMax = 0x1000, ringMin = 0x0800;
  std::int16_t cellMax = 0x1000, cellMin = 0x0800;
  std::int64_t cellScan = 0;
  int cellScans = 1;
  int repaints = 0;
};

// Each row gives one edit and the flags expected in the file, the ring entries and the whole-file
// column. The channel field is an index, so 1 is channel 2 in the row names. Channel 1 differs:
// its unmarked word holds 01 and its new mark is 10, which shows in the minimum entry alone, while
// a new mark on channel 2 is 11 and shows in both ring entries.
TEST_F(MarkEdit, NewMarksAndTheirDeletionInFileRingsAndColumns) {
  const struct {
    const char* name;
    int channel;
    bool insert;
    int fileBefore, fileAfter;
    std::int16_t ringMaxBefore, ringMinBefore, ringMaxAfter, ringMinAfter;
    std::int16_t cellMaxAfter, cellMinAfter;
  } cases[] = {
      {"insert on channel 2 writes 11", 1, true, 0, 3, 0x1000, 0x0800, 0x1003, 0x0803, 0x1003, 0x0800},
      {"insert on channel 1 writes 10", 0, true, 1, 2, 0x1000, 0x0800, 0x1000, 0x0802, 0x1000, 0x0802},
      {"delete on channel 1 restores 01", 0, false, 2, 1, 0x1000, 0x0802, 0x1000, 0x0800, 0x1000, 0x0800},
      {"delete on channel 3 clears 11", 2, false, 3, 0, 0x1003, 0x0803, 0x1000, 0x0800, 0x1000, 0x0800},
      {"delete on channel 3 clears 10", 2, false, 2, 0, 0x1000, 0x0802, 0x1000, 0x0800, 0x1000, 0x0800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<int, kChannels> bits{-1, -1, -1};
    bits[std::size_t(c.channel)] = c.fileBefore;
    Open({{7, bits}});
    cellScan = 7;
    ringMax = c.ringMaxBefore;
    ringMin = c.ringMinBefore;
    cellMax = 0x1000;
    cellMin = 0x0800;
    // The block is filled before the edit, while the word still has its old flags, so the check
    // after the edit shows whether the loaded copy was changed too.
    ASSERT_GE(ReadSampleBlock(file, block, 0, 0), 0);
    MarkEditContext ctx = At(7, c.channel);
    if (c.insert) InsertMark(ctx);
    else DeleteMark(ctx);
    EXPECT_EQ(FlagsInFile(7, unsigned(c.channel)), c.fileAfter);
    EXPECT_EQ(ringMax, c.ringMaxAfter);
    EXPECT_EQ(ringMin, c.ringMinAfter);
    EXPECT_EQ(cellMax, c.cellMaxAfter);
    EXPECT_EQ(cellMin, c.cellMinAfter);
    // The loaded block shows the new word without a reread.
    EXPECT_EQ(SampleWordAt(file, block, 7 * kChannels + c.channel) & 3, c.fileAfter);
    // Whatever the edit needs for writing, the file has to be back in shared read mode when it
    // returns.
    EXPECT_EQ(file.accessMode, kModeSharedRead);
    EXPECT_TRUE(BoxTexts().empty()) << LastBox();
    CloseFileLayer(file);
  }
}

// A second Insert on a marked column changes the kind of the mark instead of adding one: 11
// becomes 10, then 11 again. The kind also decides which entry shows it, the maximum for 11 and
// the minimum for 10, so each turn has to clear one entry and set the other.
TEST_F(MarkEdit, InsertOnAMarkedColumnTurnsItsKindBackAndForth) {
  Open({{4, {-1, 3, -1}}});
  cellScan = 4;
  ringMax = 0x1003;
  ringMin = 0x0803;
  MarkEditContext c = At(4, 1);
  InsertMark(c);
  EXPECT_EQ(FlagsInFile(4, 1), 2);
  EXPECT_EQ(ringMax, 0x1000);
  EXPECT_EQ(ringMin & 2, 2);
  EXPECT_EQ(cellMin & 3, 2);
  InsertMark(c);
  EXPECT_EQ(FlagsInFile(4, 1), 3);
  EXPECT_EQ(ringMax & 3, 3);
  EXPECT_EQ(ringMin & 2, 0);
  EXPECT_EQ(cellMax & 3, 3);
  EXPECT_EQ(file.accessMode, kModeSharedRead);
}

TEST_F(MarkEdit, RefusalsShowTheirMessagesAndLeaveTheFile) {
  const struct {
    const char* name;
    bool shown;
    int compression;
    bool anyCompression;
    // The row with kScans puts the cursor one scan past the end: 20 x 3 gives word 60, while the
    // file holds words 0 to 59.
    unsigned scan;
    int channel;
    bool insert;
    std::int16_t ringMax, ringMin;
    const char* box;
  } cases[] = {
      {"marks not shown", false, 1, false, 3, 1, true, 0x1000, 0x0800, "Options Event Marks must be enabled to edit marks."},
      {"compression 2", true, 2, false, 3, 1, true, 0x1000, 0x0800, "Compression must be 1 to edit marks."},
      {"cursor after the data", true, 1, false, kScans, 1, true, 0x1000, 0x0800, "Cursor is outside of data."},
      {"toggle on channel 1", true, 1, false, 3, 0, true, 0x1000, 0x0802, "Cannot toggle channel 1 mark."},
      {"positive mark on channel 1", true, 1, false, 3, 0, false, 0x1003, 0x0800,
       "Cannot delete channel 1 positive-going mark."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Channel 1 holds 11 at scan 3 in each row, so the differing messages come from the context
    // and the command, not from different files.
    Open({{3, {3, -1, -1}}});
    // The whole file is compared, so a refusal that touched a header field or another sample would
    // fail as well.
    const std::string before = FileBytes("run.KVR");
    ringMax = c.ringMax;
    ringMin = c.ringMin;
    MarkEditContext ctx = At(c.scan, c.channel, c.compression);
    ctx.marksShown = c.shown;
    // It is false in these rows, which is why compression 2 is refused. The test at compression 4
    // sets it and the deletion goes through.
    ctx.anyCompression = c.anyCompression;
    if (c.insert) InsertMark(ctx);
    else DeleteMark(ctx);
    EXPECT_EQ(LastBox(), c.box);
    EXPECT_EQ(FileBytes("run.KVR"), before);
    EXPECT_EQ(ringMax, c.ringMax);
    EXPECT_EQ(ringMin, c.ringMin);
    EXPECT_EQ(file.accessMode, kModeSharedRead);
    CloseFileLayer(file);
  }
}

// A word the disk refused: the message names the file, and neither the column on screen nor
// the whole-file column shows a mark the file does not hold.
TEST_F(MarkEdit, AWriteTheDiskRefusesShowsNoChange) {
  const struct {
    const char* name;
    int channel;
    bool insert;
    // One value serves for before and after, because a refused write must leave the word as it
    // was.
    int fileFlags;  // at scan 6 before and after
    std::int16_t ringMax, ringMin, cellMax, cellMin;
  } cases[] = {
      {"new mark on channel 2", 1, true, 0, 0x1000, 0x0800, 0x1000, 0x0800},
      {"new mark on channel 1", 0, true, 1, 0x1001, 0x0801, 0x1001, 0x0801},
      {"turning a mark's kind", 1, true, 3, 0x1003, 0x0803, 0x1003, 0x0800},
      {"deleting a mark", 1, false, 3, 0x1003, 0x0803, 0x1003, 0x0800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The edited channel gets the row's flags. Otherwise channel 1 gets its unmarked 01 and
    // channel 2 gets 0.
    Open({{6, {c.channel == 0 ? c.fileFlags : 1, c.channel == 1 ? c.fileFlags : 0, 0}}});
    const std::string before = FileBytes("run.KVR");
    // For the rows that start with a mark, the entries already show it, so clearing them before
    // the write has succeeded would be caught.
    ringMax = c.ringMax;
    ringMin = c.ringMin;
    cellMax = c.cellMax;
    cellMin = c.cellMin;
    cellScan = 6;
    MarkEditContext ctx = At(6, c.channel);
    plat::Syscalls calls = plat::realSyscalls();
    // The comma expression sets errno and then yields -1, as a failing system call does. Both
    // write and pwrite are replaced, so the edit fails whichever of them it uses.
    calls.write = [](int, const void*, size_t) -> long { return errno = ENOSPC, -1; };
    calls.pwrite = [](int, const void*, size_t, int64_t) -> long { return errno = ENOSPC, -1; };
    {
      // The faults end with this block, before the file is read back and closed.
      plat::ScopedSyscalls faults(calls);
      if (c.insert) InsertMark(ctx);
      else DeleteMark(ctx);
    }
    EXPECT_EQ(LastBox(), "Cannot write " + file.openRecord.fullPath + ".");
    EXPECT_EQ(FileBytes("run.KVR"), before);
    EXPECT_EQ(FlagsInFile(6, static_cast<unsigned>(c.channel)), c.fileFlags);
    EXPECT_EQ(ringMax, c.ringMax);
    EXPECT_EQ(ringMin, c.ringMin);
    EXPECT_EQ(cellMax, c.cellMax);
    EXPECT_EQ(cellMin, c.cellMin);
    EXPECT_EQ(file.accessMode, kModeSharedRead);
    CloseFileLayer(file);
  }
}

// At compression 4 the column under the cursor spans scans 8 to 11. Both kinds of mark lie in it,
// and scan 12 is the first scan beyond it.
TEST_F(MarkEdit, DeleteAtCompressionFourClearsEveryMarkOfTheColumn) {
  Open({{8, {2, 3, -1}}, {9, {-1, 2, -1}}, {11, {-1, 3, -1}}, {12, {-1, 3, -1}}});
  ringMax = 0x1003;
  ringMin = 0x0802;
  cellScan = 8;
  cellScans = 4;
  MarkEditContext c = At(8, 1, 4);
  // Without this flag a compression other than 1 is refused with a message.
  c.anyCompression = true;
  DeleteMark(c);
  EXPECT_TRUE(BoxTexts().empty()) << LastBox();
  for (unsigned scan = 8; scan < 12; ++scan) EXPECT_EQ(FlagsInFile(scan, 1), 0) << scan;
  EXPECT_EQ(FlagsInFile(12, 1), 3);  // the next column keeps its mark
  EXPECT_EQ(FlagsInFile(8, 0), 2);   // another channel keeps its mark
  EXPECT_EQ(ringMax & 3, 0);
  EXPECT_EQ(ringMin & 3, 0);
  EXPECT_EQ(cellMax & 3, 0);
  EXPECT_EQ(cellMin & 3, 0);
}

// On the time marker's column the ring entry shows the marker's own flags 01, and the mark beneath
// is kept in the stash. An edit must therefore change the file and the stash (10 to 00, then to
// 11) and leave the 01 alone, or the marker would vanish from the screen.
TEST_F(MarkEdit, TheTimeMarkersColumnKeepsItsFlagsAndTheStashTakesTheMark) {
  Open({{5, {-1, 2, -1}}});
  std::int16_t stash = 0x0802;  // the mark the marker's flags 01 cover
  ringMin = 0x0801;
  MarkEditContext c = At(5, 1);
  c.column.markerStash = &stash;
  // The edit also has to work when there is no whole-file column to update.
  c.wholeFileColumn = nullptr;
  DeleteMark(c);
  EXPECT_EQ(FlagsInFile(5, 1), 0);
  EXPECT_EQ(stash & 3, 0);
  EXPECT_EQ(ringMin & 3, 1);
  InsertMark(c);
  EXPECT_EQ(FlagsInFile(5, 1), 3);
  EXPECT_EQ(stash & 3, 3);
  EXPECT_EQ(ringMin & 3, 1);
}

TEST_F(MarkEdit, AnEditedRecordingCanStillBeAppendedTo) {
  Open();
  MarkEditContext c = At(6, 2);
  InsertMark(c);
  // Both contexts point at the same two entries. Left as the first edit made them, they would show
  // a mark in the second column, and inserting on a marked channel 1 column is refused.
  ringMax = 0x1000;  // the other column's entries
  ringMin = 0x0800;
  MarkEditContext first = At(9, 0);
  InsertMark(first);
  // The edits must be complete in the file itself, since the recording code opens it by name.
  CloseFileLayer(file);
  const AppendResult append = AcquisitionAppend("run.KVR");
  ASSERT_EQ(append.reopen, 0) << ::testing::PrintToString(append.warnings);
  EXPECT_TRUE(append.closed.sound()) << ::testing::PrintToString(append.closed.problems);
  // The reopening adds no scans, so the count is still 20 and the marks are found at their old
  // positions.
  ASSERT_EQ(append.closed.scans.size(), kScans);
  EXPECT_EQ(append.closed.scans[6][2] & 3, 3);
  EXPECT_EQ(append.closed.scans[9][0] & 3, 2);
}

}  // namespace
}  // namespace kx::pb::test
