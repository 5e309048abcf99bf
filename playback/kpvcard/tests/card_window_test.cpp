// KPVCARD's window in the test process: a card recording the instrument is still writing follows
// KivrelAlarm (code 259 in the low word, lParam 0) with its new scans, also while a dialog of the
// window is open; other codes are ignored; the synchronisation of playback windows is not there;
// "-A" and autoscrolling follow a recording by its data-byte count and recording state; the
// cursor time has no fraction of a second, and in a ring still wrapping the older scans after the
// write position show, are listed with their marks and are found at their times before the
// newest part; a recording the instrument completes as a ring reads in its new order and keeps the
// marker and the cursor on their scans, whether the alarm or a command (Refresh, Go to Recent,
// Save) finds it complete.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>

#include "playback/card/card_edition.h"
#include "playback/file/sample_reader.h"
#include "playback/kpvcard/card_program.h"
#include "playback/kpvcard/tests/support/card_window_rig.h"
#include "playback/marks/readout_text.h"
#include "playback/measure/go_time_dialog.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/search/mark_commands.h"
#include "playback/window/view/event_dialog.h"
#include "playback/window/program/view_calls.h"
#include "playback/display/display_layout.h"
#include "ui/bus/message_bus.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/clipboard.h"
#include "ui/window/controls.h"
#include "ui/window/menu.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb::card::test {
namespace {

using ui::test::Click;
using ui::test::Script;
using ui::test::Type;

class CardWindow : public CardWindowRig {
 protected:
  // A recording in state 0x40 whose header says `written` scans of the 400 in the file.
  static void WriteGrowing(std::uint32_t written) { Write({.state = 0x40, .dataBytes = 0u, .writePosition = written}); }
  std::uint64_t ScansShown() { return p().file.totalScans(); }
  ui::LRESULT Alarm(ui::WPARAM wParam, ui::LPARAM lParam) {
    const ui::LRESULT r = ui::SendMessage(window, ui::RegisterWindowMessage(kAlarmMessageName), wParam, lParam);
    Pump();
    return r;
  }
};

TEST_F(CardWindow, AGrowingRecordingFollowsTheAlarmOnlyForCode259WithLParam0) {
  WriteGrowing(100);
  Open();
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
  ASSERT_TRUE(p().fileOpen);
  ASSERT_EQ(ScansShown(), 100u);
  WriteGrowing(300);

  struct Case {
    const char* what;
    ui::WPARAM wParam;
    ui::LPARAM lParam;
  };
  const std::vector<Case> ignored = {
      {"lParam 1", 259, 1}, {"code 256", 256, 0}, {"code 257", 257, 0}, {"code 258", 258, 0}};
  for (const Case& c : ignored) {
    SCOPED_TRACE(c.what);
    Alarm(c.wParam, c.lParam);
    EXPECT_EQ(ScansShown(), 100u);
  }
  // Only the low word is compared.
  EXPECT_EQ(Alarm(0x10000 | 259, 0), 0);
  EXPECT_EQ(ScansShown(), 300u);
  const DisplayLayout& l = p().display.layout;
  EXPECT_EQ(l.dataBytes, static_cast<std::int64_t>(300 * kScanBytes)) << "the view follows the new length";
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}

// A ring whose header holds no length yet (0x80, or 0xC0, with a data-byte count of 0) is the
// whole file: whichever road reads its header again (the alarm, Refresh, Go to Recent, Save
// answered "complete" with the cursor on the write position), every scan stays in the view with
// its samples and its recording time; a save makes the cursor's scan the oldest of the ring.
TEST_F(CardWindow, ARingWhoseHeaderHoldsNoLengthKeepsEveryScanWhicheverRoadReadsItAgain) {
  constexpr std::int64_t kScans = 400, kWrite = 300;
  struct Road {
    const char* what;
    std::function<void()> run;
    bool saves = false;
  };
  const std::vector<Road> roads = {
      {"the alarm", [&] { Alarm(259, 0); }},
      {"Refresh", [&] { ui::SendMessage(window, ui::WM_COMMAND, kCmdRefresh, 0); }},
      {"Go to Recent", [&] { ui::SendMessage(window, ui::WM_COMMAND, 412, 0); }},
      {"Save", [&] {
         GoToSyncPosition(p(), window, kWrite);
         host.answerBox(ui::IDYES);  // "Is acquisition complete on this file?"
         ui::SendMessage(window, ui::WM_COMMAND, kCmdSave, 0);
       }, true},
  };
  const CardCase<bool> rings[] = {
      {"wrapping", {.state = 0x80, .dataBytes = 0u, .writePosition = kWrite}, true},
      {"circular", {.state = 0xC0, .dataBytes = 0u, .writePosition = kWrite}, false},
  };
  const std::int64_t stored[] = {0, 1, kWrite - 1, kWrite, kWrite + 1, kScans - 1};
  for (const auto& ring : rings) {
    for (const Road& road : roads) {
      SCOPED_TRACE(std::string(ring.what) + ", " + road.what);
      Write(ring.recording);
      Open();
      ASSERT_EQ(ScansShown(), static_cast<std::uint64_t>(kScans));
      std::vector<std::pair<std::int16_t, std::string>> shown;
      for (const std::int64_t scan : stored) {
        GoToSyncPosition(p(), window, scan);
        shown.emplace_back(ScanWords(scan * kN)[1], CursorTimeShown());
      }
      const std::size_t boxes = host.boxes().size();
      road.run();
      Pump();
      EXPECT_EQ(host.boxes().size(), boxes + (road.saves ? 1 : 0)) << "only the question: " << LastBox();
      EXPECT_EQ(ScansShown(), static_cast<std::uint64_t>(kScans));
      // A wrapping ring saved complete reads from the cursor's scan on.
      const bool rotated = road.saves && ring.expected;
      EXPECT_EQ(RecordingState(p().file), road.saves ? 0xC0 : ring.recording.state);
      for (std::size_t i = 0; i < std::size(stored); ++i) {
        const std::int64_t at = rotated ? (stored[i] - kWrite + kScans) % kScans : stored[i];
        SCOPED_TRACE(stored[i]);
        GoToSyncPosition(p(), window, at);
        EXPECT_EQ(ScanWords(at * kN)[1], shown[i].first);
        EXPECT_EQ(CursorTimeShown(), shown[i].second);
      }
      Close();
    }
  }
}

// A ring the window shows while the instrument writes on round it from the write position 100:
// on to 250 (scans 100-249 written anew), or past its end on to 50 (scans 100-399 and 0-49 written
// anew, stored scan 0 now recorded 400 s after the start time before). Whichever road reads the
// header again (the alarm, Refresh, Go to Recent, Save of a recording not complete), the view, the
// samples read and the cursor time are those of a window that opens the ring as it is now, at
// the same scan.
TEST_F(CardWindow, ARingWrittenOnRoundIsShownAsTheInstrumentHasWrittenIt) {
  const std::vector<std::pair<const char*, std::function<void()>>> roads = {
      {"the alarm", [&] { Alarm(259, 0); }},
      {"Refresh", [&] { ui::SendMessage(window, ui::WM_COMMAND, kCmdRefresh, 0); }},
      {"Go to Recent", [&] { ui::SendMessage(window, ui::WM_COMMAND, 412, 0); }},
      {"Save, not complete", [&] {
         host.answerBox(ui::IDNO);  // "Is acquisition complete on this file?"
         ui::SendMessage(window, ui::WM_COMMAND, kCmdSave, 0);
       }},
  };
  struct Later {
    const char* what;
    std::uint32_t writePosition, startAfter;  // the start time later than the one opened by
  };
  const Later laters[] = {{"on to 250", 250, 0}, {"past the end on to 50", 50, 400}};
  // What a window shows at scan `at`: channel 1's columns by their column number, the samples
  // read and the cursor time.
  struct Shown {
    std::map<std::int64_t, std::int16_t> columns;
    std::vector<std::int16_t> scan;
    std::string time;
    bool operator==(const Shown&) const = default;
  };
  const auto look = [&](std::int64_t at) {
    GoToSyncPosition(p(), window, at);
    Pump();
    Shown s;
    const DisplayRings& r = p().display.rings;
    for (int i = 0; i < r.filledColumns(); ++i) {
      const int index = r.wrap(std::int64_t{r.fillBack} + 1 + i);
      s.columns[r.columnAt(index)] = r.maxOf(1)[index];
    }
    s.scan = ScanWords(at * kN);
    s.time = CursorTimeShown();
    return s;
  };
  for (const Later& l : laters) {
    CardFixture later;
    later.channelNumbers = {1, 2, 3, 0x49};
    later.recordingState = 0x80;
    later.dataBytes = 400 * kScanBytes;
    later.samples = CardSamples(kN, 400);
    for (unsigned k = 0; k < (l.writePosition + 300) % 400; ++k) {
      const unsigned s = (100 + k) % 400;
      for (unsigned c = 0; c < kN; ++c) later.samples[kN * s + c] = static_cast<std::int16_t>(4 * (s + 7 * c) - 8000);
    }
    later.writePosition = l.writePosition;
    later.startTime += l.startAfter;
    for (const std::int64_t at : {std::int64_t{20}, std::int64_t{120}, std::int64_t{245}, std::int64_t{300}}) {
      WriteCardFixture("CARD0001.KVD", later);
      Open();
      const Shown now = look(at);
      Close();
      for (const auto& [what, run] : roads) {
        SCOPED_TRACE(std::string(l.what) + ", " + what + ", scan " + std::to_string(at));
        Write({.state = 0x80, .writePosition = 100});
        Open();
        look(at);
        WriteCardFixture("CARD0001.KVD", later);
        run();
        Pump();
        EXPECT_EQ(WritePosition(p().file), l.writePosition);
        const Shown refreshed = look(at);
        EXPECT_EQ(refreshed.scan, now.scan);
        EXPECT_EQ(refreshed.time, now.time);
        EXPECT_EQ(refreshed.columns, now.columns);
        Close();
      }
    }
  }
}

// The instrument completes a recording the window shows in storage order (a ring still wrapping,
// also one whose write position moved on since, or a growing recording) as a complete circular
// one: the alarm shows it from its oldest scan on, and the time marker and the cursor stay on the
// stored scans the user had them on.
TEST_F(CardWindow, ARecordingTheInstrumentCompletesAsARingKeepsTheMarkerAndCursorOnTheirScans) {
  const CardCase<CardRecording> cases[] = {
      {"a ring still wrapping", {.state = 0x80, .writePosition = 120}, {.state = 0xC0, .writePosition = 120}},
      {"a ring written on since", {.state = 0x80, .writePosition = 120}, {.state = 0xC0, .writePosition = 200}},
      {"a growing recording", {.state = 0x40, .dataBytes = 0u, .writePosition = 400}, {.state = 0xC0, .writePosition = 150}},
  };
  constexpr std::int64_t kMarker = 50, kCursor = 300;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.recording);
    Open();
    SetMarkerThenCursor(kMarker, kCursor);
    ASSERT_TRUE(p().timeMarkerOn);
    const auto markerScan = ScanWords(p().file.view.markerSample), cursorScan = ScanWords(CursorScan(p()) * kN);
    Write(c.expected);
    Alarm(259, 0);
    ASSERT_EQ(RecordingState(p().file), 0xC0) << LastBox();
    EXPECT_EQ(ScanWords(p().file.view.markerSample), markerScan) << "the marker on scan " << p().file.view.markerSample / kN;
    EXPECT_EQ(p().timeMarker.markerSample, p().file.view.markerSample) << "the marker the display flags";
    EXPECT_EQ(ScanWords(CursorScan(p()) * kN), cursorScan) << "the cursor on scan " << CursorScan(p());
    EXPECT_TRUE(host.boxes().empty()) << LastBox();
    Close();
  }
  // An ordinary data file is no ring, whatever its byte 65 (the column method) and its bytes 56-59
  // (trigger counts) hold: an alarm moves neither the marker nor the cursor.
  kx::pb::test::Fixture plain = StepFixture(400);
  plain.displayOptions2 = 0xC0;
  std::string bytes = kx::pb::test::FixtureBytes(plain);
  bytes[56] = 100;
  kx::pb::test::WriteBytes("CARD0001.KVD", bytes);
  Open();
  SetMarkerThenCursor(kMarker, kCursor);
  ASSERT_TRUE(p().timeMarkerOn);
  Alarm(259, 0);
  EXPECT_EQ(p().file.view.markerSample, kMarker * 2) << "an ordinary file's marker";
  EXPECT_EQ(CursorScan(p()), kCursor) << "an ordinary file's cursor";
  Close();
}

// The window may learn that the instrument completed the ring it shows (also one whose header held
// no length, or held the complete state before its length) from the alarm, or from a command that
// reads the header again first (Refresh, Go to Recent, Save): whichever, the window reads the
// complete ring from its oldest scan on, and the time marker and the cursor stay on the
// stored scans the user had them on (Go to Recent then moves the cursor to the last scan), also in
// the view a save stores.
TEST_F(CardWindow, ARingTheInstrumentCompletedReadsInItsNewOrderWhicheverCommandFindsIt) {
  struct Road {
    const char* what;
    std::function<void()> run;
    bool movesCursor = false;  // to the last scan
    bool storesView = false;
  };
  const std::vector<Road> roads = {
      {"the alarm", [&] { Alarm(259, 0); }},
      {"Refresh", [&] { ui::SendMessage(window, ui::WM_COMMAND, kCmdRefresh, 0); }},
      {"Go to Recent", [&] { ui::SendMessage(window, ui::WM_COMMAND, 412, 0); }, true},
      {"Save", [&] { ui::SendMessage(window, ui::WM_COMMAND, kCmdSave, 0); }, false, true},
  };
  const CardCase<CardRecording> starts[] = {
      {"a ring still wrapping", {.state = 0x80, .writePosition = 120}, {.state = 0xC0, .writePosition = 120}},
      {"a growing recording", {.state = 0x40, .dataBytes = 0u, .writePosition = 400}, {.state = 0xC0, .writePosition = 150}},
      {"a ring without a length", {.state = 0x80, .dataBytes = 0u, .writePosition = 120},
       {.state = 0xC0, .writePosition = 120}},
      // Read in its stored order until its length tells where its ring ends.
      {"a ring complete before its length", {.state = 0xC0, .dataBytes = 0u, .writePosition = 120},
       {.state = 0xC0, .writePosition = 120}},
  };
  constexpr std::int64_t kMarker = 50, kCursor = 300;
  for (const auto& start : starts) {
    for (const Road& road : roads) {
      SCOPED_TRACE(std::string(start.what) + ", " + road.what);
      const std::int64_t oldest = start.expected.writePosition;
      Write(start.recording);
      Open();
      SetMarkerThenCursor(kMarker, kCursor);
      const auto markerScan = ScanWords(p().file.view.markerSample), cursorScan = ScanWords(CursorScan(p()) * kN);
      ASSERT_EQ(ScanWords(0)[0], CardSample(kN, 0, 0)) << "storage order while it is written";
      Write(start.expected);
      road.run();
      Pump();
      ASSERT_EQ(RecordingState(p().file), 0xC0) << LastBox();
      for (const std::int64_t logical : {0, 249, 250, 279, 280, 399}) {
        SCOPED_TRACE(logical);
        EXPECT_EQ(ScanWords(logical * kN)[1], CardSample(kN, (logical + oldest) % 400, 1));
      }
      EXPECT_EQ(ScanWords(p().file.view.markerSample), markerScan) << "the marker on scan " << p().file.view.markerSample / kN;
      if (!road.movesCursor) {
        EXPECT_EQ(ScanWords(CursorScan(p()) * kN), cursorScan) << "the cursor on scan " << CursorScan(p());
      }
      EXPECT_TRUE(host.boxes().empty()) << LastBox();
      Close();
      if (!road.storesView) continue;
      Open();
      EXPECT_EQ(ScanWords(p().file.view.markerSample), markerScan) << "reopened: the marker on scan " << p().file.view.markerSample / kN;
      EXPECT_EQ(ScanWords(CursorScan(p()) * kN), cursorScan) << "reopened: the cursor on scan " << CursorScan(p());
      Close();
    }
  }
}

// A short growing recording shown whole on the screen: the scans the alarm or Refresh brings in
// move the data across the screen, and the cursor stays on the scan it was on, with its time.
TEST_F(CardWindow, TheCursorStaysOnItsScanWhenTheRecordingGrows) {
  const std::vector<std::pair<const char*, std::function<void()>>> roads = {
      {"the alarm", [&] { Alarm(259, 0); }},
      {"Refresh", [&] { ui::SendMessage(window, ui::WM_COMMAND, kCmdRefresh, 0); }},
  };
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> growths = {{100, 250}, {300, 400}, {100, 399}};
  for (const auto& [what, run] : roads) {
    for (const auto& [from, to] : growths) {
      for (const std::int64_t at : {std::int64_t{0}, std::int64_t{20}, std::int64_t{from / 2}, std::int64_t{from - 1}}) {
        SCOPED_TRACE(std::string(what) + ", " + std::to_string(from) + " to " + std::to_string(to) + " scans, cursor on " +
                     std::to_string(at));
        WriteGrowing(from);
        Open();
        GoToSyncPosition(p(), window, at);
        Pump();
        ASSERT_EQ(CursorScan(p()), at);
        const std::string time = CursorTimeShown();
        WriteGrowing(to);
        run();
        Pump();
        ASSERT_EQ(ScansShown(), to);
        EXPECT_EQ(CursorScan(p()), at);
        EXPECT_EQ(CursorTimeShown(), time);
        Close();
      }
    }
  }
}

TEST_F(CardWindow, TheAlarmIsHandledWhileADialogOfTheWindowIsOpen) {
  WriteGrowing(100);
  Open();
  ASSERT_EQ(ScansShown(), 100u);
  WriteGrowing(250);
  std::uint64_t seenInDialog = 0;
  int depthInDialog = 0;
  host.queueAction([&] { ui::PostMessage(window, ui::RegisterWindowMessage(kAlarmMessageName), 259, 0); });
  host.queueAction([&] {
    seenInDialog = ScansShown();
    depthInDialog = p().nestingDepth;
    ui::SendMessage(host.dialogs().back().hwnd, ui::WM_COMMAND, ui::IDCANCEL, 0);
  });
  host.scriptDialog("EVENTBOX:");  // the queued actions are the person at the dialog
  ui::SendMessage(window, ui::WM_COMMAND, kCmdEventMarkers, 0);
  Pump();
  ASSERT_EQ(host.dialogs().size(), 1u);
  EXPECT_EQ(depthInDialog, 1) << "the actions ran inside the command's dialog";
  EXPECT_EQ(seenInDialog, 250u);
}

TEST_F(CardWindow, TakesNoPartInTheSynchronisationOfPlaybackWindows) {
  WriteGrowing(300);
  Open();
  EXPECT_EQ(p().msgSync, 0u);
  EXPECT_EQ(p().msgCmd, 0u);
  EXPECT_EQ(p().msgTime, 0u);
  EXPECT_EQ(ui::GetMenuState(ui::GetMenu(window), 114, ui::MF_BYCOMMAND), ui::kMenuFailed) << "no Sync item";
  const std::int64_t cursor = p().display.cursor.cursorSample;
  // A playback program's Sync to a time 200 s into the recording.
  EXPECT_EQ(ui::SendMessage(window, ui::RegisterWindowMessage("KivrelSync"), 1600000200u, 0), 0);
  Pump();
  EXPECT_EQ(p().display.cursor.cursorSample, cursor);
  // Ctrl+F4's command does nothing either.
  ui::SendMessage(window, ui::WM_COMMAND, kCmdSync, 0);
  Pump();
  EXPECT_EQ(p().display.cursor.cursorSample, cursor);
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}

TEST_F(CardWindow, OptionAStartsFollowingOnlyARecordingWhoseLengthIsNotFinal) {
  kx::pb::test::Fixture data = StepFixture(400);
  data.unfinished = true;  // dataBytes 1: the acquisition program is still recording it
  WriteFixture("RUN.KVR", data);
  WriteGrowing(300);
  // An older header has no data-byte count: its length is final.
  kx::pb::test::WriteBytes("OLD.DAT", kx::pb::test::OlderHeaderBytes(2, {}, kx::pb::test::RampSamples(2, 300)));
  struct Case {
    const char* file;
    int autoscroll;
  };
  for (const Case& c : {Case{"RUN.KVR", 0}, Case{"CARD0001.KVD", 1}, Case{"OLD.DAT", 0}}) {
    SCOPED_TRACE(c.file);
    ASSERT_NE(Start({"-A", c.file}, CardProgramEdition()), 0u);
    ASSERT_TRUE(p().fileOpen) << LastBox();
    EXPECT_EQ(p().autoscroll, c.autoscroll);
    if (c.autoscroll == 0) {
      // Scrolled by the user, a finished file's autoscroll stops at its end.
      ui::SendMessage(window, ui::WM_COMMAND, kCmdAutoscrollRight, 0);
      for (int i = 0; i < 2000 && p().autoscroll != 0; ++i) {
        host.advance(static_cast<ui::DWORD>(p().autoscrollInterval));
        Pump();
      }
      EXPECT_EQ(p().autoscroll, 0);
      EXPECT_TRUE(p().fileOpen);
    }
    Close();
  }
}

// Follow mode leaves a card recording the instrument completed for the next recording without a
// question when the user changed nothing there: the recording state the instrument keeps in the
// header (byte 65) is not one of the user's settings. A scale the user grew is asked about.
TEST_F(CardWindow, FollowModeAsksBeforeLeavingACompletedRecordingOnlyAboutTheUsersChanges) {
  kx::pb::test::Fixture next = StepFixture(300);
  next.startTime = 4000000000u;  // after the card recording's
  for (const bool grown : {false, true}) {
    SCOPED_TRACE(grown ? "a channel grown" : "nothing changed");
    WriteFixture("NEXT.KVR", next);
    std::ofstream("AUTORCRD.INI", std::ios::binary) << "NEXT.KVR\r\n";
    WriteGrowing(300);
    Open({"-A"});
    ASSERT_TRUE(p().fileOpen) << LastBox();
    ASSERT_EQ(p().autoscroll, 1);
    if (grown) {
      p().selectedSlot = 0;
      ui::SendMessage(window, ui::WM_COMMAND, kCmdGrow, 0);
      ui::SendMessage(window, ui::WM_COMMAND, kCmdAutoscrollRight, 0);
      host.scriptDialog(Script("SWFILEBOX", {Click(1202)}));  // Proceed with No Save
    }
    const std::size_t dialogs = host.dialogs().size();
    Write({.state = 0x00, .writePosition = 400});  // the instrument completes the recording
    for (int i = 0; i < 400 && p().autoscroll != 0; ++i) {
      host.advance(static_cast<ui::DWORD>(p().autoscrollInterval));
      Pump();
    }
    EXPECT_EQ(host.dialogs().size(), dialogs + (grown ? 1 : 0));
    host.advance(1000);
    Pump();
    EXPECT_TRUE(ui::GetWindowText(window).ends_with("NEXT.KVR")) << ui::GetWindowText(window);
    Close();
  }
}

TEST_F(CardWindow, AutoscrollingRightFollowsAtTheEndOnlyWhileTheInstrumentAddsScans) {
  using Case = CardCase<int>;
  const std::vector<Case> cases = {
      {"growing", {0x40, 0u, 20000, 20000}, 1},
      {"growing with a length", {0x40, 20000 * kScanBytes, 20000, 20000}, 1},
      {"wrapping with its length", {0x80, 20000 * kScanBytes, 100, 20000}, 0},
      {"complete", {0x00, {}, 20000, 20000}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.recording);
    Open();
    ASSERT_FALSE(FileFitsScreen(p().display.layout));
    GoToSyncPosition(p(), window, p().display.layout.lastScan);
    ui::SendMessage(window, ui::WM_COMMAND, kCmdAutoscrollRight, 0);  // Autoscroll Right: its first step at the end
    ScrollMainView(p(), window, ui::SB_LINEDOWN, 0);
    EXPECT_EQ(p().autoscroll, c.expected);
    Close();
  }
}

// Save (102) in this edition completes a card recording as a card recording: a wrapping ring
// answered "complete" becomes a complete circular recording (state 0xC0), where the playback
// program's own save would have treated it as an ordinary data file.
TEST_F(CardWindow, SaveCompletesAWrappingRingAsACircularCardRecording) {
  Write({.state = 0x80, .dataBytes = 3200u, .writePosition = 120});
  Open();
  ASSERT_TRUE(p().fileOpen) << LastBox();
  host.answerBox(ui::IDYES);  // "Is acquisition complete on this file?"
  ui::SendMessage(window, ui::WM_COMMAND, kCmdSave, 0);
  Pump();
  Close();
  std::ifstream in("CARD0001.KVD", std::ios::binary);
  in.seekg(65);
  const int state = in.get();
  EXPECT_EQ(state & 0xC0, 0xC0) << LastBox();
}

// Save answered "not complete" keeps the instrument's progress in the header as the instrument
// wrote it: its write position and recording state, also where the window reads the ring in its
// stored order (complete before its length) or the header says more scans than the file holds.
TEST_F(CardWindow, SaveOfARecordingNotCompleteKeepsItsWritePosition) {
  const CardCase<int> cases[] = {
      {"a ring without a length", {.state = 0x80, .dataBytes = 0u, .writePosition = 120}, 0},
      {"a ring complete before its length", {.state = 0xC0, .dataBytes = 0u, .writePosition = 120}, 0},
      {"a ring", {.state = 0x80, .writePosition = 120}, 0},
      {"growing, its header ahead of the file", {.state = 0x40, .dataBytes = 0u, .writePosition = 450}, 0},
  };
  const auto header = [] {
    std::ifstream in("CARD0001.KVD", std::ios::binary);
    std::string bytes(66, '\0');
    in.read(bytes.data(), 66);
    std::uint32_t writePosition = 0;
    std::memcpy(&writePosition, bytes.data() + 56, 4);
    return std::make_pair(writePosition, static_cast<std::uint8_t>(bytes[65]) & 0xC0);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.recording);
    Open();
    GoToSyncPosition(p(), window, 200);
    host.answerBox(ui::IDNO);  // "Is acquisition complete on this file?"
    ui::SendMessage(window, ui::WM_COMMAND, kCmdSave, 0);
    Pump();
    Close();
    EXPECT_EQ(header(), std::make_pair(c.recording.writePosition, static_cast<int>(c.recording.state))) << LastBox();
  }
}

// A ring saved complete with the cursor on its oldest scan (the one after the newest data) keeps
// the time of every scan, at one scan a second and at one a minute: the scans before and after
// the write position show the same times in the complete circular recording.
TEST_F(CardWindow, ARingSavedCompleteKeepsTheTimeOfEveryScan) {
  constexpr std::int64_t kScans = 400, kWrite = 300;
  for (const double interval : {1.0, 60.0}) {
    SCOPED_TRACE(interval);
    Write({.state = 0x80, .writePosition = kWrite, .interval = interval});
    Open();
    const std::int64_t physical[] = {kWrite, kWrite + 1, kScans - 1, 0, 1, kWrite - 1};
    std::vector<std::string> before;
    for (const std::int64_t scan : physical) {
      GoToSyncPosition(p(), window, scan);
      before.push_back(CursorTimeShown());
    }
    GoToSyncPosition(p(), window, kWrite);
    host.answerBox(ui::IDYES);  // "Is acquisition complete on this file?"
    ui::SendMessage(window, ui::WM_COMMAND, kCmdSave, 0);
    Pump();
    ASSERT_EQ(RecordingState(p().file), 0xC0) << LastBox();
    for (std::size_t i = 0; i < std::size(physical); ++i) {
      const std::int64_t logical = (physical[i] - kWrite + kScans) % kScans;
      SCOPED_TRACE(physical[i]);
      GoToSyncPosition(p(), window, logical);
      EXPECT_EQ(CursorTimeShown(), before[i]);
    }
    Close();
  }
}

// The ring saved complete reads from the cursor's scan on: the view starts there, at logical scan
// 0, and reads the new order rather than blocks of the old one.
TEST_F(CardWindow, AfterARingWasSavedCompleteTheViewStartsAtItsNewOldestScan) {
  Write({.state = 0x80, .dataBytes = 3200u, .writePosition = 120});
  Open();
  GoToSyncPosition(p(), window, 100);
  Pump();
  ASSERT_EQ(CursorScan(p()), 100);
  ASSERT_EQ(SampleWordAt(p().file, p().buffer, 0), CardSample(kN, 0, 0)) << "physical order while it wraps";
  host.answerBox(ui::IDYES);  // "Is acquisition complete on this file?"
  ui::SendMessage(window, ui::WM_COMMAND, kCmdSave, 0);
  Pump();
  ASSERT_EQ(RecordingState(p().file), 0xC0) << LastBox();
  EXPECT_EQ(WritePosition(p().file), 100u);
  EXPECT_EQ(CursorScan(p()), 0);
  EXPECT_EQ(SampleWordAt(p().file, p().buffer, 0), CardSample(kN, 100, 0));
  EXPECT_EQ(SampleWordAt(p().file, p().buffer, kN * 300), CardSample(kN, 0, 0));
}

// Event Markers reads the trailer while no one may write the file, then goes back to shared
// reading: the file stays open for the display's reads after it.
TEST_F(CardWindow, AfterEventMarkersTheFileStaysReadable) {
  CardFixture f = UnmarkedRecording();
  MarkScan(f, 40, 1);
  WriteCardFixture("CARD0001.KVD", f);
  Open();
  host.scriptDialog(Script("EVENTBOX", {Click(ui::IDOK)}));
  ui::SendMessage(window, ui::WM_COMMAND, kCmdEventMarkers, 0);
  Pump();
  ASSERT_EQ(host.dialogs().size(), 1u);
  EXPECT_EQ(CursorScan(p()), 40);
  EXPECT_EQ(p().file.accessMode, kModeSharedRead);
  SampleBlockBuffer fresh;
  EXPECT_EQ(SampleWordAt(p().file, fresh, kN * 399 + 1), CardSample(kN, 399, 1));
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}

// A card header stores no plot size: the window opens at the default plot size, not a few
// pixels high.
TEST_F(CardWindow, ARecordingWithoutAStoredPlotSizeOpensAtTheDefaultSize) {
  Write(CardRecording{});  // complete (state 0)
  Open();
  ASSERT_TRUE(p().fileOpen) << LastBox();
  EXPECT_EQ(p().header().savedPlotHeight, 0);
  EXPECT_GE(p().display.layout.H + p().display.layout.paneHeight, 300);
  Close();
}

TEST_F(CardWindow, TheCursorTimeNeverShowsMicroseconds) {
  WriteParameterFile(0x80, 0x80);  // byte 782 bit 7: fractions of seconds in the playback program
  WriteGrowing(300);
  Open();
  p().file.view.timeReadout = 0;  // the cursor time
  GoToSyncPosition(p(), window, 100);
  const std::string line = StatusLineFor(p());
  const std::size_t at = line.find("C: ");
  ASSERT_NE(at, std::string::npos) << line;
  const std::size_t perDivision = line.find(" T: ", at);
  ASSERT_NE(perDivision, std::string::npos) << line;
  EXPECT_EQ(line.substr(at, perDivision - at), "C: 09-13-20 12:28:20") << line;
}

// A ring the instrument still writes round (state 0x80, 400 scans, the write position at 300):
// scans 0-299 are the newest part from the start time on, scans 300-399 the older part that was
// recorded before it, scan 399 one interval before scan 0. At every interval the cursor time shows
// the whole second each scan was recorded in, at the first and last scan of both parts, and Go to
// Time on that time puts the cursor on a scan of that second (on the scan itself when no two scans
// share a second). An ordinary data file whose byte 65 has its top bit set (its column method) is
// no ring: every scan lies after its start time.
TEST_F(CardWindow, EveryScanIsShownAndFoundAtItsRecordingTime) {
  constexpr std::int64_t kStart = 1600000000, kScans = 400, kWrite = 300;
  kx::pb::test::Fixture data = StepFixture(kScans);
  data.sampleInterval = 1.0;
  data.displayOptions2 = 0x80;
  WriteFixture("PLAIN.KVR", data);
  struct Case {
    const char* file;
    double interval;
  };
  const Case cases[] = {{"CARD0001.KVD", 1.0},     {"CARD0001.KVD", 0.5},      {"CARD0001.KVD", 2.5},
                        {"CARD0001.KVD", 60.0},    {"CARD0001.KVD", 1.0 / 3},  {"CARD0001.KVD", 1.0 / 7},
                        {"CARD0001.KVD", 1.0 / 30}, {"CARD0001.KVD", 1.0 / 120}, {"PLAIN.KVR", 1.0}};
  const std::int64_t scans[] = {0, 10, kWrite - 1, kWrite, kWrite + 50, kWrite + 51, kScans - 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.interval) + " s");
    const bool ring = std::string(c.file) == "CARD0001.KVD";
    if (ring) Write({.state = 0x80, .writePosition = kWrite, .interval = c.interval});
    // The whole second the scan was recorded in.
    const auto timeOf = [&](std::int64_t scan) {
      const double recorded = ring && scan >= kWrite ? kStart - (kScans - scan) * c.interval
                                                     : kStart + scan * c.interval;
      return static_cast<std::uint32_t>(std::floor(recorded));
    };
    ASSERT_NE(Start({c.file}, CardProgramEdition()), 0u);
    ASSERT_TRUE(p().fileOpen) << LastBox();
    for (const std::int64_t scan : scans) {
      SCOPED_TRACE(scan);
      GoToSyncPosition(p(), window, scan);
      ASSERT_EQ(CursorScan(p()), scan);
      EXPECT_EQ(CursorTimeShown(), "C: " + FormatDateTime(timeOf(scan)));
    }
    for (const std::int64_t scan : scans) {
      SCOPED_TRACE(scan);
      GoToSyncPosition(p(), window, 200);
      const std::size_t boxes = host.boxes().size();
      host.scriptDialog(Script("GOTIMEBOX", {Type(kGoTimeEdit, FormatDateTime(timeOf(scan)).substr(9)), "OK"}));
      ui::SendMessage(window, ui::WM_COMMAND, kCmdGoToTime, 0);
      Pump();
      EXPECT_EQ(host.boxes().size(), boxes) << LastBox();
      EXPECT_EQ(CursorTimeShown(), "C: " + FormatDateTime(timeOf(scan)));
      if (c.interval >= 1.0) { EXPECT_EQ(CursorScan(p()), scan); }
    }
    Close();
  }
}

// The event list of a ring still wrapping (state 0x80, write position 300) whose marks lie in both
// parts: unstamped marks at scans 10, 200 (after a 50 s pause the stamped mark at 100 tells),
// 310 and 390 (the older part, before the start time). Every listed mark and the cursor's date
// and time show the scan's recording time, whether the cursor lies in the newest or the older part.
TEST_F(CardWindow, EveryListedMarkAndTheCursorShowTheirRecordingTime) {
  constexpr std::int64_t kStart = 1600000000, kScans = 400, kWrite = 300;
  CardFixture f = UnmarkedRecording();
  f.recordingState = 0x80;
  f.writePosition = kWrite;
  f.stopTime = 0;
  MarkScan(f, 10, 1);
  MarkScan(f, 100, 2, 150);
  MarkScan(f, 200, 1);
  MarkScan(f, 310, 1);
  MarkScan(f, 390, 1);
  WriteCardFixture("CARD0001.KVD", f);
  const auto timeOf = [](std::int64_t scan) {
    if (scan >= kWrite) return static_cast<std::uint32_t>(kStart - (kScans - scan - 1) - 1);
    return static_cast<std::uint32_t>(scan < 100 ? kStart + scan : kStart + 50 + scan);
  };
  Open();
  constexpr int kCursorDateTime = 1800;
  for (const std::int64_t cursor : {std::int64_t{0}, std::int64_t{150}, kWrite - 1, kWrite, std::int64_t{350}, kScans - 1}) {
    SCOPED_TRACE(cursor);
    GoToSyncPosition(p(), window, cursor);
    host.scriptDialog(Script("EVENTBOX", {Click(kEventToClipboard), Click(ui::IDCANCEL)}));
    ui::SendMessage(window, ui::WM_COMMAND, kCmdEventMarkers, 0);
    Pump();
    ASSERT_FALSE(host.dialogs().empty());
    EXPECT_EQ(host.dialogs().back().final.at(kCursorDateTime).text,
              "Cursor Date and Time = " + FormatDateTime(timeOf(cursor)));
    ASSERT_TRUE(ui::OpenClipboard(window));
    const auto copied = ui::GetClipboardData(ui::CF_OEMTEXT);
    ui::CloseClipboard();
    ASSERT_TRUE(copied) << LastBox();
    const std::string text(reinterpret_cast<const char*>(copied->bytes.data()));
    std::size_t at = 0;
    for (const std::int64_t mark : {10, 100, 200, 310, 390}) {
      SCOPED_TRACE(mark);
      const std::size_t end = text.find("\r\n", at);
      ASSERT_NE(end, std::string::npos) << text;
      const std::string line = text.substr(at, end - at);
      EXPECT_NE(line.find(FormatDateTime(timeOf(mark))), std::string::npos) << line;
      at = end + 2;
    }
    EXPECT_EQ(at, text.size()) << text;
    EXPECT_EQ(CursorScan(p()), cursor);
  }
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}

}  // namespace
}  // namespace kx::pb::card::test
