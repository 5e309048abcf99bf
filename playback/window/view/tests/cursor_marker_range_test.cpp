// The commands that work between the data cursor and the time marker, run from the window on one
// recording: the statistics, Save As with and without "Output all values when compressed", the
// continuous hard copy, Clear Marks to TM and DAC Playback's Clear Marks all take the whole
// display columns from the
// cursor's column to the marker's, both included, in either order, with the marker set at a lower
// compression (inside a column) on either side of the cursor, at the first and the last scan, in
// a one-scan and a one-column range, at the whole-file compression and expanded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/folders.h"
#include "playback/display/display_layout.h"
#include "playback/export/file_name_dialog.h"
#include "playback/file/sample_stepper.h"
#include "playback/measure/statistics_run.h"
#include "playback/window/file/print_commands.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/tests/support/window_rig.h"
#include "playback/window/view/dac_playback_dialog.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/controls.h"
#include "ui/window/message_queue.h"

namespace kx::pb::test {
namespace {

namespace fs = std::filesystem;
using ui::test::Click;
using ui::test::Script;
using ui::test::Type;

constexpr int kScans = 6000;

// Channel 0 falls by a count a scan and carries a Mark Down on every scan (DAC Playback's Clear
// Marks takes it off); channel 1 rises by a count a scan with a mark on every scan (Clear Marks
// to TM takes it off). A column's minimum is its last scan on channel 0, its first on channel 1.
std::int16_t Word(int scan, int channel) {
  return static_cast<std::int16_t>(channel == 0 ? (500 - scan) * 4 + 2 : (scan - 600) * 4 + 3);
}

std::vector<std::int16_t> WordsOf(const std::string& path, std::uint64_t from = 0) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> words((bytes.size() - std::min<std::size_t>(from, bytes.size())) / 2);
  if (!words.empty()) std::memcpy(words.data(), bytes.data() + from, words.size() * 2);
  return words;
}

class CursorMarkerRange : public WindowRig {
 protected:
  // Save As in format "3" (the words without a header) into OUT.BIN.
  std::vector<std::int16_t> SaveAsWords(bool outputAll) {
    fs::remove("OUT.BIN");
    host.answerFileDialogWith([outputAll](const ui::FileDialogRequest& r) {
      const ui::HWND box = ui::GetDlgItem(r.hookDialog, kOutputAllBox);
      if ((ui::SendMessage(box, ui::BM_GETCHECK, 0, 0) == ui::BST_CHECKED) != outputAll) ui::UserClick(box);
      return ui::FileDialogResult{true, fs::absolute("OUT.BIN").string(), 1};
    });
    DoMenuCommand(p(), window, kCmdSaveAs);
    return WordsOf("OUT.BIN");
  }
  std::string standin = plat::ProgramFolder() + "KX853DAC.DLL";
};

TEST_F(CursorMarkerRange, EveryCommandTakesTheColumnsFromTheCursorsToTheMarkers) {
  struct Case {
    const char* what;
    int K, E;  // K 0: the whole file on screen
    int markerScan, cursorScan;
  } const cases[] = {
      {"uncompressed", 1, 1, 10, 20},
      {"one scan", 1, 1, 500, 500},
      {"marker inside a column before the cursor", 4, 1, 203, 400},
      {"marker inside a column after the cursor", 4, 1, 301, 100},
      {"from the first scan to the last column", 5, 1, 0, kScans - 1},
      {"marker on the last scan, a column of one scan", 3, 1, kScans - 1, 500},
      {"cursor in the short last column", 6, 1, 40, kScans - 1},
      {"one column holding both", 7, 1, 352, 350},
      {"the whole file on screen", 0, 1, 333, kScans - 1},
      {"expanded", 1, 3, 12, 10},
  };
  WriteParameterFile(0x80, 0x20);  // Clear Marks to TM without its question
  {
    std::fstream f("DIZERARO.BIN", std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(935);
    f.put(0x03);  // Save As remembers "3": the words without a header
  }
  bool started = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.channels = 2;
    f.strips = 2;
    f.plotWidth = 512;
    f.displayOptions = kDisplayDataCursor | kDisplayTimeMarker | kDisplayEventMarks;
    f.markerScan = static_cast<std::uint32_t>(c.markerScan);  // set at compression 1
    for (int s = 0; s < kScans; ++s)
      for (int ch = 0; ch < 2; ++ch) f.samples.push_back(Word(s, ch));
    WriteFixture("RUN.KVR", f);
    if (!started) {
      ASSERT_NE(Start({"-D" + standin, "RUN.KVR"}), 0u);
      started = true;
    } else {
      ASSERT_EQ(OpenOrAskAgain(p(), window, "RUN.KVR"), 1);
    }
    Pump();
    ASSERT_TRUE(p().timeMarkerOn);
    const int K = c.K ? c.K : static_cast<int>(CountScreens(p().display.layout));
    SetViewCompression(p(), window, K, c.E);
    GoToSyncPosition(p(), window, c.cursorScan);
    Pump();
    p().file.view.columnMethod = kMethodMin;
    const std::int64_t cursor = ComputeCursorOffset(p().display) / 2;
    ASSERT_EQ(cursor, c.cursorScan / K * K) << "the cursor on its column's first scan";
    ASSERT_EQ(p().file.view.markerSample, 2 * c.markerScan);
    const int first = std::min(c.cursorScan, c.markerScan) / K * K;
    const int last = std::min(std::max(c.cursorScan, c.markerScan) / K * K + K - 1, kScans - 1);
    const int columns = (last - first) / K + 1;
    SCOPED_TRACE(::testing::Message() << "K " << K << ", scans " << first << " to " << last);

    StatisticsView view;
    view.cursorSample = cursor * 2;
    view.markerSample = p().file.view.markerSample;
    view.compression = p().display.layout.K;
    const StatisticsResult stats = ChannelStatistics(p().file, p().buffer, 1, view);
    EXPECT_EQ(stats.points, std::uint64_t(last - first + 1));
    EXPECT_DOUBLE_EQ(stats.startTime, first * f.sampleInterval);

    // Every scan of the range, as stored.
    const std::vector<std::int16_t> all = SaveAsWords(true);
    EXPECT_TRUE(BoxTexts().empty()) << LastBox();
    const std::vector<std::int16_t> stored(f.samples.begin() + 2 * first, f.samples.begin() + 2 * (last + 1));
    EXPECT_EQ(all, stored) << "all values: " << all.size() / 2 << " scans written";
    // One row per column, each the minimum of its own scans.
    const std::vector<std::int16_t> rows = SaveAsWords(false);
    ASSERT_EQ(rows.size(), std::size_t(2 * columns));
    for (int j : {0, columns - 1}) {
      EXPECT_EQ(rows[std::size_t(2 * j)] & ~3, Word(std::min(first + (j + 1) * K, last + 1) - 1, 0) & ~3) << "row " << j;
      EXPECT_EQ(rows[std::size_t(2 * j + 1)] & ~3, Word(first + j * K, 1) & ~3) << "row " << j;
    }

    // The hard copy: a group per column, the first and the last holding their columns' scans.
    const HardCopyJob job = BuildHardCopyJob(p());
    EXPECT_EQ(job.startWord, 2 * first);
    ASSERT_EQ(job.totalWords, 2 * columns);
    std::vector<std::pair<int, int>> extents(2);
    job.extents(0, extents);
    EXPECT_EQ(extents[1].first & ~3, Word(first, 1) & ~3);
    job.extents(columns - 1, extents);
    EXPECT_EQ(extents[1].second & ~3, Word(last, 1) & ~3);

    // Clear Marks to TM on channel 1 and DAC Playback's Clear Marks on channel 0 take off the
    // marks of the range's scans and of no other.
    p().selectedSlot = 1;
    DoMenuCommand(p(), window, kCmdClearMarksToTm);
    host.scriptDialog(Script("DACOUTBOX", {Type(kDacChannel, "1"), Click(kDacClearMarks), Click(kDacExit)}));
    DoMenuCommand(p(), window, kCmdDacPlayback);
    Pump();
    EXPECT_TRUE(BoxTexts().empty()) << LastBox();
    const std::vector<std::int16_t> after = WordsOf("RUN.KVR", p().file.dataStart);
    ASSERT_GE(after.size(), std::size_t(2 * kScans));
    for (int ch : {1, 0}) {
      SCOPED_TRACE(ch == 1 ? "Clear Marks to TM" : "DAC Playback");
      std::vector<int> cleared;
      for (int s = 0; s < kScans; ++s)
        if ((after[std::size_t(2 * s + ch)] & 3) != (Word(s, ch) & 3)) cleared.push_back(s);
      ASSERT_FALSE(cleared.empty());
      EXPECT_EQ(cleared.front(), first);
      EXPECT_EQ(cleared.back(), last);
      EXPECT_EQ(cleared.size(), std::size_t(last - first + 1));
    }
  }
}

}  // namespace
}  // namespace kx::pb::test
