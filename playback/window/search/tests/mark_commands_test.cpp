// Next and Previous Mark, Insert/Delete Mark and the Event Markers list run from the window's commands
// on a recording that fits the screen (found in the display columns) and on a longer one (found
// in the file), and on one still being written, whose end End reaches after it grew; the file's words
// are read back by plain offsets.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "playback/marks/time_marker.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/view/event_dialog.h"
#include "playback/window/view/strip_assignment.h"
#include "playback/window/search/mark_commands.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/clipboard.h"
#include "ui/window/controls.h"
#include "ui/window/messages.h"
#include "playback/window/tests/support/window_rig.h"
#include "playback/window/program/view_calls.h"

namespace kx::pb::test {
namespace {

using ui::test::Click;
using ui::test::Pick;
using ui::test::Script;

class MarkCommands : public WindowRig, public ::testing::WithParamInterface<int> {};
class EventMarkers : public WindowRig {};

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int FlagsAt(const std::string& bytes, std::size_t headerSize, unsigned channels, unsigned scan, unsigned ch) {
  return static_cast<unsigned char>(bytes[headerSize + 2 * (scan * channels + ch)]) & 3;
}

// 400 scans fit the screen (the marks are found in its columns); 4000 do not (found in the file).
TEST_P(MarkCommands, NextPreviousAndTheMarkEditsFromTheMenu) {
  {
    const int scans = GetParam();
    WriteParameterFile();
    Fixture f = StepFixture(scans);
    f.displayOptions |= 0x80;  // event marks shown
    const unsigned first = unsigned(scans / 4), second = unsigned(scans * 5 / 8);
    f.samples[2 * first + 1] |= 3;
    f.samples[2 * second + 1] |= 3;
    WriteFixture("MARK.KVR", f);
    ASSERT_NE(Start({"MARK.KVR"}), 0u);
    p().selectedSlot = 1;  // channel 1
    GoToSyncPosition(p(), window, 0);
    ASSERT_EQ(CursorScan(p()), 0);
    DoMenuCommand(p(), window, kCmdNextMark);
    EXPECT_EQ(CursorScan(p()), first);
    DoMenuCommand(p(), window, kCmdNextMark);
    EXPECT_EQ(CursorScan(p()), second);
    const std::size_t boxes = host.boxes().size();
    DoMenuCommand(p(), window, kCmdNextMark);
    EXPECT_EQ(CursorScan(p()), second);
    ASSERT_EQ(host.boxes().size(), boxes + 1);
    EXPECT_EQ(LastBox(), "No more marks after this point on selected channel.");
    DoMenuCommand(p(), window, kCmdPreviousMark);
    EXPECT_EQ(CursorScan(p()), first);

    // Delete Mark at the first mark, then Insert Mark there again.
    Pump();
    ASSERT_EQ(p().display.layout.K, 1);
    DoMenuCommand(p(), window, kCmdDeleteMark);
    EXPECT_EQ(FlagsAt(FileBytes("MARK.KVR"), 112 + 36 * 29, 2, first, 1), 0) << LastBox();
    DoMenuCommand(p(), window, kCmdInsertMark);
    EXPECT_EQ(FlagsAt(FileBytes("MARK.KVR"), 112 + 36 * 29, 2, first, 1), 3) << LastBox();
    EXPECT_EQ(p().file.accessMode, kModeSharedRead);
  }
}

// The Event Markers list of a recording with two stamped marks and a comment: the list's lines,
// To Clipboard giving the same lines, OK on the second mark moving the cursor there, and the
// status line there.
TEST_F(EventMarkers, ListCopiesItsLinesAndMovesTheCursorToTheChosenMark) {
  setenv("TZ", "UTC", 1);
  tzset();
  WriteParameterFile();
  Fixture f = StepFixture(400);
  f.sampleInterval = 0.5;
  f.displayOptions |= 0x14;  // live display and %EOF
  f.annotations = {"a", "b"};  // 2 x 2 bytes before the comment pool
  f.pool = std::string("valve") + '\0';
  f.entries = {100, 50, std::int32_t(0x80000000u | 4u), 300, 150};
  WriteFixture("MARK.KVR", f);
  ASSERT_NE(Start({"MARK.KVR"}), 0u);
  GoToSyncPosition(p(), window, 0);
  host.scriptDialog(Script("EVENTBOX", {Click(kEventToClipboard), Pick(kEventList, 1), "OK"}));
  DoMenuCommand(p(), window, kCmdEventMarkers);
  ASSERT_FALSE(host.dialogs().empty());
  EXPECT_EQ(CursorScan(p()), 300);
  // The status line at the mark: 150 s from the start, 75 % of the file (times with the decimals
  // of a 200-s recording at 0.5 s, as its statistics and notes show them).
  EXPECT_EQ(StatusLineFor(p()).substr(0, 54), "DATA     150.00 SEC(TBF)       off SEC(TM)  75.0 %EOF ");
  // Scan 100 at 0.5 s: 50 s from the start, 25 % of the file, stamped 50 s after 09-13-20 12:26:40.
  const std::string expected =
      "    1*     50.00  25.0 09-13-20 12:27:30 valve\r\n"
      "    2*    150.00  75.0 09-13-20 12:29:10\r\n";
  ASSERT_TRUE(ui::OpenClipboard(window));
  const auto copied = ui::GetClipboardData(ui::CF_OEMTEXT);
  ui::CloseClipboard();
  ASSERT_TRUE(copied) << (host.boxes().empty() ? std::string("no box") : LastBox());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(copied->bytes.data())), expected);
  EXPECT_EQ(p().file.accessMode, kModeSharedRead);
}

// A recording still being written whose side file lists a mark beyond the data read so far:
// choosing that mark reads the file up to its present end first, and the cursor lands on it.
TEST_F(EventMarkers, AMarkBeyondTheDataReadSoFarRefreshesTheGrowingRecordingFirst) {
  WriteParameterFile();
  Fixture f = StepFixture(200);
  f.unfinished = true;
  f.sideFiles = true;
  f.kve = {0, 0, 100, 10, 250, 25};  // marks at scans 0, 100 and 250 with their seconds
  WriteFixture("GROW.KVR", f);
  ASSERT_NE(Start({"GROW.KVR"}), 0u);
  ASSERT_EQ(p().display.layout.scans(), 200);
  {
    std::ofstream out("GROW.KVR", std::ios::binary | std::ios::app);
    const std::vector<std::int16_t> more(100 * 2, 4 * 100);
    out.write(reinterpret_cast<const char*>(more.data()), static_cast<std::streamsize>(more.size() * 2));
  }
  host.scriptDialog(Script("EVENTBOX", {Pick(kEventList, 2), "OK"}));
  DoMenuCommand(p(), window, kCmdEventMarkers);
  EXPECT_EQ(p().display.layout.scans(), 300);
  EXPECT_EQ(CursorScan(p()), 250);
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}

// A recording still being written gains marks: the list shows those that arrived before it was
// opened, and Ctrl+End takes those that arrive while it is open, reading the file up to its
// present end and selecting the last mark; OK moves the cursor there on the grown screen.
// End alone keeps the list's own handling (the last mark listed).
TEST_F(EventMarkers, TheListTakesTheMarksARecordingAddsAtItsStartAndOnCtrlEnd) {
  WriteParameterFile();
  Fixture f = StepFixture(200);
  f.unfinished = true;
  f.sideFiles = true;
  f.kve = {0, 0, 100, 10};  // marks at scans 0 and 100 with their seconds
  WriteFixture("GROW.KVR", f);
  ASSERT_NE(Start({"GROW.KVR"}), 0u);
  GoToSyncPosition(p(), window, 0);
  // 100 more scans and a mark at scan `mark`, as the acquisition program writes them.
  const auto grow = [](std::int32_t mark) {
    return [mark] {
      std::ofstream data("GROW.KVR", std::ios::binary | std::ios::app);
      const std::vector<std::int16_t> more(100 * 2, 4 * 100);
      data.write(reinterpret_cast<const char*>(more.data()), static_cast<std::streamsize>(more.size() * 2));
      std::ofstream marks("GROW.KVE", std::ios::binary | std::ios::app);
      const std::int32_t added[] = {mark, mark / 10};
      marks.write(reinterpret_cast<const char*>(added), sizeof added);
    };
  };
  struct Step {
    std::int32_t growsWhileOpen;  // 0: nothing arrives while the list is open
    bool ctrl;  // Ctrl+End, else End alone
    std::int64_t scans, cursor;
    int selected;
  };
  const Step steps[] = {
      {250, false, 200, 100, 1},  // arrives while open: End alone does not read it
      {0, false, 300, 250, 2},    // the next start lists it
      {350, true, 400, 350, 3},   // Ctrl+End reads what arrives while open
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.ctrl ? "Ctrl+End" : "End") + " after " + std::to_string(step.growsWhileOpen));
    // The list is open when the recording grows; the keys and OK come after.
    host.scriptDialog("EVENTBOX:");
    if (step.growsWhileOpen) host.queueAction(grow(step.growsWhileOpen));
    host.queueAction([&] {
      if (step.ctrl) host.keyDown(ui::VK_CONTROL);
      host.pressKey(ui::VK_END);
      if (step.ctrl) host.keyUp(ui::VK_CONTROL);
    });
    host.queueAction([&] { ui::UserClick(ui::GetDlgItem(host.dialogs().back().hwnd, ui::IDOK)); });
    DoMenuCommand(p(), window, kCmdEventMarkers);
    EXPECT_EQ(p().display.layout.scans(), step.scans);
    EXPECT_EQ(CursorScan(p()), step.cursor);
    ASSERT_FALSE(host.dialogs().empty());
    EXPECT_EQ(host.dialogs().back().final.at(kEventList).selection, step.selected);
  }
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}

INSTANTIATE_TEST_SUITE_P(Lengths, MarkCommands, ::testing::Values(400, 4000));

}  // namespace
}  // namespace kx::pb::test

namespace kx::pb::test {
namespace {

class TimeMarkerCommands : public WindowRig {};

// The time marker set on a marked scan of the first strip's channel: Next Mark still finds that
// mark under it, Go to TM Position goes there and back, and taking the marker off shows the mark.
TEST_F(TimeMarkerCommands, AMarkUnderTheTimeMarkerIsFoundAndShownAgainWhenItGoes) {
  WriteParameterFile();
  Fixture f = StepFixture(400);
  f.displayOptions |= 0x80;  // event marks shown
  f.samples[2 * 100] = static_cast<std::int16_t>((f.samples[2 * 100] & ~3) | 2);
  f.samples[2 * 250] = static_cast<std::int16_t>((f.samples[2 * 250] & ~3) | 2);
  WriteFixture("MARK.KVR", f);
  ASSERT_NE(Start({"MARK.KVR"}), 0u);
  p().selectedSlot = 0;  // channel 0
  GoToSyncPosition(p(), window, 250);
  ASSERT_EQ(CursorScan(p()), 250);
  DoMenuCommand(p(), window, kCmdTimeMarker);
  ASSERT_TRUE(p().timeMarkerOn);
  const TimeMarker& m = p().timeMarker;
  ASSERT_EQ(m.columns, 1);
  const DisplayRings& r = p().display.rings;
  const int at = RingIndexOfColumn(r, m.firstColumn);
  ASSERT_GE(at, 0);
  EXPECT_EQ(r.minOf(0)[at] & 3, 1) << "the marker's flags";
  EXPECT_EQ(m.stash[0] & 3, 2) << "the mark it covers";

  GoToSyncPosition(p(), window, 0);
  DoMenuCommand(p(), window, kCmdNextMark);
  EXPECT_EQ(CursorScan(p()), 100);
  DoMenuCommand(p(), window, kCmdNextMark);
  EXPECT_EQ(CursorScan(p()), 250);
  GoToSyncPosition(p(), window, 30);
  DoMenuCommand(p(), window, kCmdGoToTmPosition);
  EXPECT_EQ(CursorScan(p()), 250);
  DoMenuCommand(p(), window, kCmdGoToTmPosition);
  EXPECT_EQ(CursorScan(p()), 30);

  DoMenuCommand(p(), window, kCmdTimeMarker);
  EXPECT_FALSE(p().timeMarkerOn);
  const int after = RingIndexOfColumn(r, m.firstColumn);  // the view may have been rebuilt meanwhile
  ASSERT_GE(after, 0);
  EXPECT_EQ(r.minOf(0)[after] & 3, 2);
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}


// The display's columns against the file's samples: for every shown column of both channels,
// the min entry's value is the least sample of the column's scans, and its flags are 01 only in
// the time marker's column on the marker's channel (the fixture has no event marks). Returns the
// columns that disagree, as "channel:scan" texts.
std::vector<std::string> ColumnsAgainstTheSamples(PlaybackProgram& p, const std::vector<std::int16_t>& samples,
                                                  int markerChannel, std::int64_t markerScan) {
  const DisplayLayout& l = p.display.layout;
  const DisplayRings& r = p.display.rings;
  const std::int64_t scans = std::int64_t(samples.size()) / l.channels;
  std::vector<std::string> wrong;
  for (int j = 0; j < l.V; ++j) {
    const int i = r.wrap(std::int64_t{r.ringLeft} + j);
    const std::int64_t first = ScanOfColumn(l, r.columnAt(i));
    if (first < 0 || first >= scans) continue;
    const std::int64_t end = std::min(scans, first + (l.E > 1 ? 1 : l.K));
    for (int ch = 0; ch < l.channels; ++ch) {
      int least = 0x7FFF;
      for (std::int64_t s = first; s < end; ++s) least = std::min(least, samples[std::size_t(s * l.channels + ch)] >> 2);
      const bool marker = ch == markerChannel && markerScan >= first && markerScan < end;
      const std::int16_t entry = r.minOf(ch)[i];
      if ((entry >> 2) != least || (entry & 3) != (marker ? 1 : 0))
        wrong.push_back(std::to_string(ch) + ":" + std::to_string(first));
    }
  }
  return wrong;
}

// The time marker set on the strip 1 channel, then the view changed under it (a compression, a
// page scrolled away and back) or the marker stored in the file: while it is on, its own scan's
// column carries it; once off, every column shows the file's samples again, at any compression.
TEST_F(TimeMarkerCommands, TheMarkersColumnFollowsItsScanAndTakingItOffLeavesTheSamples) {
  const struct {
    const char* name;
    bool stored;       // the file was saved with the marker on at scan 1000
    int stripChannel;  // the channel strip 1 shows (typed)
    int compression;   // the view's compression after the marker was set
    bool pageAway;     // a page scrolled away and back
    std::int64_t offAt;  // the scan the view shows when the marker is taken off
  } cases[] = {
      {"set, then compression 2", false, 0, 2, false, 1000},
      {"set, then compression 2, taken off at scan 2000", false, 0, 2, false, 2000},
      {"set, then compression 4", false, 1, 4, false, 1000},
      {"set, a page away and back", false, 1, 1, true, 1000},
      {"stored in the file", true, 0, 1, false, 1000},
      {"stored, then compression 3", true, 0, 3, false, 1000},
  };
  constexpr std::int64_t kMarker = 1000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteParameterFile();
    Fixture f = StepFixture(4000);
    f.displayOptions |= 0x80;  // event marks shown
    if (c.stored) {
      f.displayOptions |= 0x08;  // the time marker on
      f.markerScan = kMarker;
    }
    WriteFixture("MARK.KVR", f);
    ASSERT_NE(Start({"MARK.KVR"}), 0u);
    OnCharInput(p(), window, '1');
    if (c.stripChannel != 0) {
      for (const char typed : {'=', char('1' + c.stripChannel), '\r'}) OnCharInput(p(), window, unsigned(typed));
    }
    ASSERT_EQ(GetSelectedChannel(p().display.strips, 0), c.stripChannel);
    GoToSyncPosition(p(), window, kMarker);
    if (!c.stored) DoMenuCommand(p(), window, kCmdTimeMarker);
    ASSERT_TRUE(p().timeMarkerOn);
    SetViewCompression(p(), window, c.compression, 1);
    if (c.pageAway) {
      ScrollMainView(p(), window, ui::SB_PAGEDOWN, 0);
      ScrollMainView(p(), window, ui::SB_PAGEDOWN, 0);
      GoToSyncPosition(p(), window, kMarker);
    }
    Pump();
    ASSERT_EQ(p().display.layout.K, c.compression);
    EXPECT_EQ(ColumnsAgainstTheSamples(p(), f.samples, c.stripChannel, kMarker), std::vector<std::string>{})
        << "marker on";
    GoToSyncPosition(p(), window, c.offAt);
    const std::int64_t cursor = CursorScan(p());
    DoMenuCommand(p(), window, kCmdTimeMarker);
    ASSERT_FALSE(p().timeMarkerOn);
    EXPECT_EQ(CursorScan(p()), cursor) << "the cursor stays where it was";
    Pump();
    EXPECT_EQ(ColumnsAgainstTheSamples(p(), f.samples, -1, -1), std::vector<std::string>{}) << "marker off";
    // The view built again from the file shows the same.
    SetViewCompression(p(), window, c.compression == 1 ? 2 : 1, 1);
    GoToSyncPosition(p(), window, kMarker);
    EXPECT_EQ(ColumnsAgainstTheSamples(p(), f.samples, -1, -1), std::vector<std::string>{}) << "rebuilt";
    EXPECT_TRUE(host.boxes().empty()) << LastBox();
  }
}


// A mark of the first channel (flags 10) in the time marker's column is still found by Next and
// Previous Mark after the view went to another compression with the marker on: the column's own
// flags are the ones the marker covers now, not those of the scan it was set on.
TEST_F(TimeMarkerCommands, AMarkInTheMarkersColumnIsFoundAtAnotherCompression) {
  WriteParameterFile();
  Fixture f = StepFixture(4000);
  f.displayOptions |= 0x80;  // event marks shown
  // At compression 2 the mark at 1001 shares the marker's column, at the whole-file compression
  // (7) the one at 995 does.
  const std::vector<std::int64_t> marks = {500, 995, 1001, 3000};
  for (const std::int64_t scan : marks) f.samples[std::size_t(2 * scan)] = std::int16_t((f.samples[std::size_t(2 * scan)] & ~3) | 2);
  WriteFixture("MARK.KVR", f);
  ASSERT_NE(Start({"MARK.KVR"}), 0u);
  p().selectedSlot = 0;  // channel 0
  GoToSyncPosition(p(), window, 1000);
  DoMenuCommand(p(), window, kCmdTimeMarker);  // on scan 1000, next to the mark at 1001
  ASSERT_TRUE(p().timeMarkerOn);
  const int whole = static_cast<int>(CountScreens(p().display.layout));
  for (const int k : {2, whole}) {
    SCOPED_TRACE("compression " + std::to_string(k));
    SetViewCompression(p(), window, k, 1);
    GoToSyncPosition(p(), window, 0);
    std::vector<std::int64_t> expected, found;
    for (const std::int64_t scan : marks) expected.push_back(scan / k);
    for (std::size_t i = 0; i < marks.size(); ++i) {
      DoMenuCommand(p(), window, kCmdNextMark);
      found.push_back(CursorScan(p()) / k);
    }
    EXPECT_EQ(found, expected);
    std::vector<std::int64_t> back;
    for (std::size_t i = 1; i < marks.size(); ++i) {
      DoMenuCommand(p(), window, kCmdPreviousMark);
      back.push_back(CursorScan(p()) / k);
    }
    EXPECT_EQ(back, std::vector<std::int64_t>(expected.rbegin() + 1, expected.rend()));
  }
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}


// End on a recording that grew since it was shown: the cursor stands on the new last scan, the
// status line gives that scan's time, and the display's column under the cursor holds the last
// scan written, whether the recording still fits the screen, has outgrown it or never fitted.
class StatusLineTimes : public WindowRig {};

// The status line's time from the start and time from the time marker (at scan 0) against the
// cursor scan's real time, at the first, a middle and the last scan, in seconds and in
// milliseconds, on recordings long enough that a time with too many decimals no longer fits its
// field: each readout tells the scan from its neighbours.
TEST_F(StatusLineTimes, TheTimesShownAreTheCursorScansTime) {
  const struct {
    const char* what;
    double interval;
    int scans;
    bool milliseconds;
  } cases[] = {
      {"1 kHz for 20 s, in ms", 0.001, 20000, true},   {"1 kHz for 1100 s", 0.001, 1100000, false},
      {"300 Hz for 1200 s", 1.0 / 300, 360000, false}, {"10 Hz for 2000 s, in ms", 0.1, 20000, true},
      {"2 s per scan for a day", 2.0, 43200, false},   {"4 ms for 1.6 s", 0.004, 400, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteParameterFile(0x80, c.milliseconds ? 0x04 : 0x00);
    Fixture f;
    f.channels = 1;
    f.sampleInterval = c.interval;
    f.samples.assign(static_cast<std::size_t>(c.scans), 0);
    f.displayOptions = kDisplayLive | kDisplayTimeMarker;
    f.markerScan = 0;
    WriteFixture("LONG.KVR", f);
    ASSERT_NE(Start({"LONG.KVR"}), 0u);
    ASSERT_TRUE(p().timeMarkerOn);
    const double unit = c.milliseconds ? 1000.0 : 1.0;
    for (const int scan : {0, 1, c.scans / 2 + 1, c.scans - 1}) {
      GoToSyncPosition(p(), window, scan);
      ASSERT_EQ(CursorScan(p()), scan);
      const std::string line = StatusLineFor(p());
      const double real = scan * c.interval * unit;
      const double fromStart = std::stod(line.substr(5, 11)), fromMarker = std::stod(line.substr(24, 11));
      EXPECT_LE(std::fabs(fromStart - real), c.interval * unit / 2) << "scan " << scan << ": " << line;
      EXPECT_LE(std::fabs(fromMarker - real), c.interval * unit / 2) << "scan " << scan << ": " << line;
    }
    ui::DestroyWindow(window);
    Pump();
  }
}

class GrowingEnd : public WindowRig {};

TEST_F(GrowingEnd, EndShowsTheLastScanWrittenAndItsTime) {
  const struct {
    const char* what;
    int scans, added;
    bool ctrl;
    const char* clock;  // start 12:26:40 plus the last scan at one second a scan
  } cases[] = {
      {"fits before and after", 200, 100, false, "12:31:39"},
      {"fits before and after, Ctrl+End", 200, 100, true, "12:31:39"},
      {"outgrows the screen", 200, 5000, false, "13:53:19"},
      {"never fitted", 3000, 100, false, "13:18:19"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteParameterFile();
    Fixture f = StepFixture(c.scans);
    f.sampleInterval = 1.0;
    f.unfinished = true;
    f.sideFiles = true;
    WriteFixture("GROW.KVR", f);
    ASSERT_NE(Start({"GROW.KVR"}), 0u);
    const bool fittedBefore = FileFitsScreen(p().display.layout);
    {
      // Channel 0 holds 1234 and channel 1 the scan's number modulo 1000 in every added scan.
      std::ofstream out("GROW.KVR", std::ios::binary | std::ios::app);
      std::vector<std::int16_t> more;
      for (int s = 0; s < c.added; ++s) {
        more.push_back(4 * 1234);
        more.push_back(static_cast<std::int16_t>(4 * (s % 1000)));
      }
      out.write(reinterpret_cast<const char*>(more.data()), static_cast<std::streamsize>(more.size() * 2));
    }
    if (c.ctrl) host.keyDown(ui::VK_CONTROL, window);
    host.pressKey(ui::VK_END, window);
    Pump();
    if (c.ctrl) host.keyUp(ui::VK_CONTROL, window);
    const std::int64_t last = c.scans + c.added - 1;
    ASSERT_EQ(p().display.layout.scans(), last + 1);
    EXPECT_EQ(fittedBefore, c.scans == 200);
    EXPECT_EQ(CursorScan(p()), last);
    EXPECT_NE(ShownStatusLine(p()).find(std::string("C: 09-13-20 ") + c.clock), std::string::npos)
        << ShownStatusLine(p());
    EXPECT_EQ(GetValueAtCursor(p(), 0), 1234);
    EXPECT_EQ(GetValueAtCursor(p(), 1), (c.added - 1) % 1000);
    ui::DestroyWindow(window);
    Pump();
  }
}

}  // namespace
}  // namespace kx::pb::test
