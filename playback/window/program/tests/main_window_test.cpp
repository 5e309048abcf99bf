// The playback window in the test process: start-up with a file from the command line (its
// samples on the strips), the Open dialog when none opens, the parameter file missing, the menu
// states of the selected strip, KivrelCmd and KivrelTime, the split line dragged with the mouse,
// the close question of a sync-hidden window, the program's exceptions ending it with their
// codes, context help from a menu, the painting held back during a long operation and the
// status line from the window's left edge, and Sync across a recording's pause.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "common/parameter_file/parameter_patch.h"
#include "playback/display/raster_modes.h"
#include "playback/file/program_exception.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/program/main_window.h"
#include "playback/window/search/mark_commands.h"
#include "playback/window/file/channel_output.h"
#include "playback/window/file/open_data_file.h"
#include "playback/window/program/file_names.h"
#include "playback/window/program/menu_state.h"
#include "playback/window/program/mouse_handlers.h"
#include "playback/window/file/save_prompts.h"
#include "playback/window/program/startup_files.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/tests/support/window_rig.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/help.h"
#include "ui/window/menu.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb::test {
namespace {

using ui::test::Click;
using ui::test::Script;

class PlaybackWindow : public WindowRig {};

// The topmost row in [top, bottom] of column x whose pixel is not the background.
int TopmostTrace(const std::vector<std::uint32_t>& pixels, int width, int x, int top, int bottom, std::uint32_t background) {
  for (int y = top; y <= bottom; ++y)
    if ((pixels[static_cast<std::size_t>(y * width + x)] & 0xFFFFFF) != (background & 0xFFFFFF)) return y;
  return -1;
}

TEST_F(PlaybackWindow, OpensTheFileOfTheCommandLineAndShowsItsSamples) {
  WriteParameterFile();
  WriteFixture("STEP.KVR", StepFixture());
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
  EXPECT_EQ(ui::GetWindowText(window), "KIVREL - STEP.KVR");
  ASSERT_TRUE(p().fileOpen);
  const DisplayLayout& l = p().display.layout;
  ASSERT_GT(l.V, 400) << "the stored width of 512 columns";

  int width = 0, height = 0;
  const std::vector<std::uint32_t> pixels = ClientPixels(window, width, height);
  ASSERT_GE(width, l.readoutWidth + l.V);
  const std::uint32_t background = IndexColour(p().display.modes.background);
  const Strip& strip0 = p().display.strips.strip[0];
  // Scan 100 (value 0) and scan 300 (value 4000) of channel 0, away from the cursor line.
  const int centre = l.readoutWidth + l.halfW;
  const int low = TopmostTrace(pixels, width, centre - 100, strip0.top + 1, strip0.bottom - 1, background);
  const int high = TopmostTrace(pixels, width, centre + 100, strip0.top + 1, strip0.bottom - 1, background);
  ASSERT_GE(low, 0) << "channel 0 is drawn at scan 100";
  ASSERT_GE(high, 0) << "channel 0 is drawn at scan 300";
  EXPECT_NEAR(low, strip0.centre, 2) << "0 counts on the strip's centre line";
  EXPECT_LT(high, low - 10) << "4000 counts well above it";
  // The ramp of channel 1 rises from scan 100 to scan 300.
  const Strip& strip1 = p().display.strips.strip[1];
  const int rampLow = TopmostTrace(pixels, width, centre - 100, strip1.top + 1, strip1.bottom - 1, background);
  const int rampHigh = TopmostTrace(pixels, width, centre + 100, strip1.top + 1, strip1.bottom - 1, background);
  EXPECT_GT(rampLow, rampHigh);
}

TEST_F(PlaybackWindow, WithoutAFileTheOpenDialogRunsAndCancelEndsTheStart) {
  WriteParameterFile();
  WriteFixture("STEP.KVR", StepFixture());
  host.answerFileDialog("");
  EXPECT_EQ(Start({"NOSUCH.KVR"}), 0u);
  ASSERT_EQ(host.fileDialogs().size(), 1u);
  EXPECT_EQ(host.fileDialogs()[0].request.title, "KIVREL Playback Open");

  host.answerFileDialog("STEP.KVR");
  ASSERT_NE(Start({"*.KVR"}), 0u) << "a pattern is the dialog's first pattern";
  EXPECT_EQ(host.fileDialogs().back().request.fileName, "*.KVR");
  EXPECT_EQ(ui::GetWindowText(window), "KIVREL - STEP.KVR");
}

TEST_F(PlaybackWindow, AMissingParameterFileEndsTheStartWithItsMessage) {
  WriteFixture("STEP.KVR", StepFixture());
  EXPECT_EQ(Start({"STEP.KVR"}), 0u);
  EXPECT_EQ(LastBox(), "Cannot open DIZERARO.BIN.");
}

// The device manager prepares an instrument's folder with "Dizeraro.bin": the parameter file's
// name is matched without regard to case.
TEST_F(PlaybackWindow, TheParameterFileIsFoundWhateverTheCaseOfItsName) {
  WriteParameterFile();
  std::filesystem::rename("DIZERARO.BIN", "Dizeraro.bin");
  WriteFixture("STEP.KVR", StepFixture());
  ASSERT_NE(Start({"STEP.KVR"}), 0u) << LastBox();
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}

TEST_F(PlaybackWindow, MenuStatesFollowTheSelectedStrip) {
  WriteParameterFile();
  Fixture f = StepFixture();
  f.strips = 4;  // two strips without a channel
  f.displayOptions |= 0x08;  // time marker
  WriteFixture("STEP.KVR", f);
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  const ui::HMENU menu = ui::GetMenu(window);
  const auto grayed = [&](ui::UINT id) { return (ui::GetMenuState(menu, id, ui::MF_BYCOMMAND) & ui::MF_GRAYED) != 0; };
  // Nothing selected.
  EXPECT_TRUE(grayed(kCmdAssignChannel));
  EXPECT_TRUE(grayed(kCmdEuSettings));
  EXPECT_TRUE(grayed(kCmdGrow));
  EXPECT_EQ(ui::GetMenuState(menu, kCmdLowCalibration, ui::MF_BYCOMMAND), ui::kMenuFailed)
      << "the three calibration items are taken off the menu";

  struct Case {
    int slot;
    bool euDialogOpen;
    bool strip, calibration, scaling, realChannel;
  };
  const Case cases[] = {
      {0, false, true, true, true, true},    // a real channel
      {3, false, true, false, false, false}, // a strip without a channel
      {1, true, true, false, true, true},    // the engineering-unit dialog open
  };
  for (const Case& c : cases) {
    p().selectedSlot = c.slot;
    p().engineeringDialogOpen = c.euDialogOpen;
    p().menu = MenuStates{};  // every state applied afresh
    UpdateMenuState(p());
    EXPECT_EQ(!grayed(kCmdAssignChannel), c.strip) << c.slot;
    EXPECT_EQ(!grayed(kCmdAssignRange), c.strip) << c.slot;
    EXPECT_EQ(!grayed(kCmdEuSettings), c.calibration) << c.slot;
    EXPECT_EQ(!grayed(kCmdResetEu), c.calibration) << c.slot;
    EXPECT_EQ(!grayed(kCmdGrow), c.scaling) << c.slot;
    EXPECT_EQ(!grayed(kCmdNextMark), c.realChannel) << c.slot;
    EXPECT_EQ(!grayed(kCmdChannelSettings), c.realChannel && !c.euDialogOpen) << c.slot;
  }
  // A click in a strip's label margin selects it.
  p().engineeringDialogOpen = false;
  p().menu = MenuStates{};
  const Strip& first = p().display.strips.strip[0];
  host.mouse(window, ui::WM_LBUTTONDOWN, 2, (first.top + first.bottom) / 2);
  host.mouse(window, ui::WM_LBUTTONUP, 2, (first.top + first.bottom) / 2);
  Pump();
  EXPECT_EQ(p().selectedSlot, 0);
  EXPECT_FALSE(grayed(kCmdEuSettings));
}

TEST_F(PlaybackWindow, KivrelCmdRunsOnlyAvailableItemsAndFollowSyncAlways) {
  WriteParameterFile();
  WriteFixture("STEP.KVR", StepFixture());
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  ASSERT_NE(p().msgCmd, 0u);
  // 504 Grow is grayed with no strip selected: nothing happens (no box of any kind).
  const std::size_t boxes = host.boxes().size();
  ui::SendMessage(window, p().msgCmd, 504, 0);
  EXPECT_EQ(host.boxes().size(), boxes);
  ui::SendMessage(window, p().msgCmd, 701, 0);  // DFT is enabled with strip 1 on a channel: it runs
  EXPECT_TRUE(SpectrumShown(p())) << LastBox();
  // 940 and 941 have no menu item and always run.
  ui::SendMessage(window, p().msgCmd, 941, 0);
  EXPECT_TRUE(p().followSync);
  ui::SendMessage(window, p().msgCmd, 940, 0);
  EXPECT_FALSE(p().followSync);
  // Nested in a dialog or box: ignored.
  p().nestingDepth = 1;
  ui::SendMessage(window, p().msgCmd, 941, 0);
  p().nestingDepth = 0;
  EXPECT_FALSE(p().followSync);
}

TEST_F(PlaybackWindow, KivrelTimeAnswersTheTimeOrTheCompression) {
  WriteParameterFile();
  Fixture f = StepFixture(4000);
  f.compression = 3;
  f.cursorScan = 1200;  // on a column boundary at compression 3
  WriteFixture("STEP.KVR", f);
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  struct Answer {
    ui::WPARAM w;
    ui::LPARAM l;
  };
  std::vector<Answer> answers;
  ui::WNDCLASS wc;
  wc.lpszClassName = "TimeRequester";
  const ui::UINT msgTime = p().msgTime;
  wc.lpfnWndProc = [&](ui::HWND w, ui::UINT m, ui::WPARAM wp, ui::LPARAM lp) -> ui::LRESULT {
    if (m == msgTime) answers.push_back({wp, lp});
    return ui::DefWindowProc(w, m, wp, lp);
  };
  ui::UnregisterClass(wc.lpszClassName);
  ui::RegisterClass(wc);
  const ui::HWND requester = ui::CreateWindow("TimeRequester", "", 0, 0, 0, 10, 10, 0, 0);
  ui::PostMessage(window, msgTime, requester, -1);
  ui::PostMessage(window, msgTime, requester, 0);
  ui::PostMessage(window, msgTime, requester, 5);  // any other kind: no answer
  Pump();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].w, static_cast<ui::WPARAM>(p().display.layout.K));
  EXPECT_EQ(answers[0].l, -1);
  const std::uint64_t time = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(answers[1].l)) << 32) |
                             static_cast<std::uint32_t>(answers[1].w);
  EXPECT_EQ(time >> 32, 1600000000u + 120u) << "scan 1200 at 0.1 s per scan";
  ui::DestroyWindow(requester);
}

// Sync on a file recorded in two runs (a stamped mark at scan 2000 dates the second run 100 s
// after the first ended): a window that receives a time puts its cursor on the scan of that time,
// and KivrelTime (the cursor's time, as Sync sends it) then answers that scan's time; first and last scan, both sides of the pause, a time
// in the pause (the first scan after it) and times outside the data (the nearest end).
TEST_F(PlaybackWindow, SyncTimesAreTheScansCalendarTimesAcrossARecordingsPause) {
  constexpr std::int64_t kScans = 4000, kResumed = 2000;
  constexpr double kPause = 100.0;
  const auto secondsOf = [&](std::int64_t scan) {  // after the start, by the recording's own rule
    return scan < kResumed ? scan * 0.1 : kResumed * 0.1 + kPause + (scan - kResumed) * 0.1;
  };
  const auto fixed = [](double seconds) {  // 32.32 fixed point after the start time
    const double whole = std::floor(seconds);
    return ((1600000000ull + static_cast<std::uint64_t>(whole)) << 32) +
           static_cast<std::uint64_t>(std::llround((seconds - whole) * 4294967296.0));
  };
  // A window that takes the KivrelTime answers.
  std::vector<std::uint64_t> answers;
  ui::UINT msgTime = 0;
  ui::WNDCLASS wc;
  wc.lpszClassName = "SyncPeer";
  wc.lpfnWndProc = [&](ui::HWND w, ui::UINT m, ui::WPARAM wp, ui::LPARAM lp) -> ui::LRESULT {
    const std::uint64_t time = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(lp)) << 32) | static_cast<std::uint32_t>(wp);
    if (m == msgTime && lp != -1) answers.push_back(time);
    return ui::DefWindowProc(w, m, wp, lp);
  };
  ui::UnregisterClass(wc.lpszClassName);
  ui::RegisterClass(wc);
  const ui::HWND peer = ui::CreateWindow("SyncPeer", "", 0, 0, 0, 10, 10, 0, 0);
  const auto near = [](std::uint64_t got, double seconds) {
    return std::abs(static_cast<double>(static_cast<std::int64_t>(got - (1600000000ull << 32))) / 4294967296.0 - seconds) < 1e-6;
  };
  struct Case {
    const char* what;
    double seconds;      // the time received
    std::int64_t scan;   // the scan of that time
  };
  const Case cases[] = {
      {"last scan", secondsOf(kScans - 1), kScans - 1},
      {"first scan", 0.0, 0},
      {"first scan after the pause", secondsOf(kResumed), kResumed},
      {"last scan before the pause", secondsOf(kResumed - 1), kResumed - 1},
      {"in the pause", secondsOf(kResumed - 1) + kPause / 2, kResumed},
      {"inside a scan after the pause", secondsOf(kResumed + 9) + 0.05, kResumed + 9},
      {"back to the pause", secondsOf(kResumed), kResumed},
      {"before the data", -30.0, 0},
      {"after the data", secondsOf(kScans - 1) + 500.0, kScans - 1},
  };
  WriteParameterFile();
  for (const std::int32_t compression : {1, 4}) {
    SCOPED_TRACE(compression);
    Fixture f = StepFixture(static_cast<int>(kScans));
    f.compression = compression;
    f.entries = {0, 0, static_cast<std::int32_t>(kResumed), static_cast<std::int32_t>(kResumed * 0.1 + kPause)};
    WriteFixture("RUNS.KVR", f);
    ASSERT_NE(Start({"RUNS.KVR"}), 0u);
    msgTime = p().msgTime;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      ui::SendMessage(window, p().msgSync, static_cast<ui::WPARAM>(fixed(c.seconds) & 0xFFFFFFFFu),
                      static_cast<ui::LPARAM>(fixed(c.seconds) >> 32));
      Pump();
      // The cursor's column holds the scan of the time.
      const std::int64_t cursor = CursorScan(p());
      EXPECT_LE(cursor, c.scan);
      EXPECT_GT(cursor + compression, c.scan);
      answers.clear();
      ui::PostMessage(window, msgTime, peer, 0);
      Pump();
      ASSERT_EQ(answers.size(), 1u);
      EXPECT_TRUE(near(answers[0], secondsOf(cursor))) << "KivrelTime answers the cursor scan's time";
    }
    ui::DestroyWindow(window);
    Pump();
  }
  ui::DestroyWindow(peer);
}

TEST_F(PlaybackWindow, TheSplitLineDraggedToTheBottomAndToTheTop) {
  WriteParameterFile();
  WriteFixture("STEP.KVR", StepFixture());
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  for (const bool toBottom : {true, false}) {
    const DisplayLayout& l = p().display.layout;
    const int gripY = l.H + l.textHeight + 1;
    host.mouse(window, ui::WM_LBUTTONDOWN, 2, gripY);
    Pump();
    ASSERT_TRUE(p().mouse.splitDrag);
    const int y = toBottom ? l.clientHeight - 1 : 0;
    host.mouse(window, ui::WM_MOUSEMOVE, 2, y);
    host.mouse(window, ui::WM_LBUTTONUP, 2, y);
    Pump();
    EXPECT_FALSE(p().mouse.splitDrag);
    EXPECT_EQ(p().display.layout.paneSixteenths, toBottom ? 0 : 16);
  }
}

TEST_F(PlaybackWindow, AShiftLineShiftsTheWaveformOnlyWhenLetGoOverItsStrip) {
  WriteParameterFile();
  WriteFixture("STEP.KVR", StepFixture());
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  const DisplayLayout& l = p().display.layout;
  const Strip first = p().display.strips.strip[0];
  const Strip second = p().display.strips.strip[1];
  host.mouse(window, ui::WM_LBUTTONDOWN, 2, first.centre);
  host.mouse(window, ui::WM_LBUTTONUP, 2, first.centre);
  Pump();
  ASSERT_EQ(p().selectedSlot, 0);
  const int x = l.readoutWidth + 100;
  const struct {
    const char* where;
    int x, y;
    bool shifted;
  } releases[] = {{"over the strip", x, first.centre - 10, true},
                  {"over the next strip", x, second.centre, false},
                  {"in the label column", 2, first.centre - 10, false}};
  for (const auto& r : releases) {
    SCOPED_TRACE(r.where);
    const double before = p().records()[0].displayOffset;
    host.keyDown(ui::VK_SHIFT, window);
    host.mouse(window, ui::WM_LBUTTONDOWN, x, first.centre);
    host.mouse(window, ui::WM_MOUSEMOVE, r.x, r.y);
    host.mouse(window, ui::WM_LBUTTONUP, r.x, r.y);
    host.keyUp(ui::VK_SHIFT, window);
    Pump();
    EXPECT_EQ(p().mouse.dragKind, 0);
    EXPECT_EQ(p().records()[0].displayOffset != before, r.shifted) << before << " became " << p().records()[0].displayOffset;
  }
}

TEST_F(PlaybackWindow, ASyncHiddenWindowAsksTheCloseQuestionToo) {
  WriteParameterFile();
  WriteFixture("STEP.KVR", StepFixture());
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  int asked = 0;
  bool answer = false;
  p().closeQuestion = [&](ui::HWND) {
    ++asked;
    return answer;
  };
  for (const bool hidden : {false, true}) {
    p().syncHidden = hidden;
    ui::SendMessage(window, ui::WM_CLOSE, 0, 0);
    EXPECT_TRUE(ui::IsWindow(window)) << "Cancel keeps the window, hidden " << hidden;
  }
  EXPECT_EQ(asked, 2);
  answer = true;
  ui::SendMessage(window, ui::WM_CLOSE, 0, 0);
  EXPECT_FALSE(ui::IsWindow(window));
  window = 0;
}

TEST_F(PlaybackWindow, ProgramExceptionsEndTheProgramWithTheirCode) {
  for (const std::uint32_t code : {kExceptionFileLost, kExceptionOutOfMemory}) {
    WriteParameterFile();
    WriteFixture("STEP.KVR", StepFixture());
    ASSERT_NE(Start({"STEP.KVR"}), 0u);
    RunInExceptionFrame(p(), window, ui::WM_COMMAND, [&]() -> ui::LRESULT { RaiseProgramException(code); });
    EXPECT_FALSE(ui::IsWindow(window));
    ui::MSG msg;
    bool quit = false;
    while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) {
      if (msg.message == ui::WM_QUIT) {
        quit = true;
        EXPECT_EQ(msg.wParam, code);
      }
    }
    EXPECT_TRUE(quit) << code;
    window = 0;
  }
  // Another exception code passes through the frame.
  WriteParameterFile();
  WriteFixture("STEP.KVR", StepFixture());
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  RunInExceptionFrame(p(), window, ui::WM_COMMAND, [&]() -> ui::LRESULT { RaiseProgramException(5); });
  EXPECT_TRUE(ui::IsWindow(window));
}


TEST_F(PlaybackWindow, F1InAMenuShowsTheItemsHelpAndFallsBackToTheOlderHelp) {
  WriteParameterFile();
  WriteFixture("STEP.KVR", StepFixture());
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  ui::ClearRecordedHelpRequests();
  const int format = p().display.strips.formatIndex;
  p().helpMode = true;
  ui::SendMessage(window, ui::WM_COMMAND, kCmdFormat2Overlapped, 0);  // a screen format: the topic of them all
  EXPECT_FALSE(p().helpMode);
  const std::vector<ui::HelpRecord> requests = ui::RecordedHelpRequests();
  const auto find = [&](bool html, ui::UINT command) {
    for (const ui::HelpRecord& r : requests)
      if (r.html == html && r.command == command) return &r;
    return static_cast<const ui::HelpRecord*>(nullptr);
  };
  const ui::HelpRecord* htmlHelp = find(true, ui::HH_HELP_CONTEXT);
  ASSERT_NE(htmlHelp, nullptr);
  EXPECT_EQ(htmlHelp->data, 302u);
  EXPECT_NE(htmlHelp->file.find("KIVRELEX.CHM>MyWindow"), std::string::npos) << htmlHelp->file;
  const ui::HelpRecord* older = find(false, ui::HELP_CONTEXT);
  ASSERT_NE(older, nullptr) << "no viewer and no .CHM: the older help";
  EXPECT_EQ(older->data, 302u);
  EXPECT_NE(older->file.find("KIVRELEX.HLP"), std::string::npos);
  EXPECT_EQ(p().display.strips.formatIndex, format) << "the command itself did not run";
}


TEST_F(PlaybackWindow, ALongOperationDefersPaintingUntilItEnds) {
  WriteParameterFile();
  WriteFixture("STEP.KVR", StepFixture(4000));
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  const int ringLeft = p().display.rings.ringLeft;
  const std::int64_t front = p().display.rings.frontColumn;
  SaveViewState(p());
  // The operation reads elsewhere with the display's reader.
  p().display.rings.ringLeft = (ringLeft + 7) % p().display.rings.ringSize;
  p().display.rings.frontColumn = front + 1000;
  const ui::RECT exposed{200, 10, 260, 60};
  ui::InvalidateRect(window, &exposed, false);
  ui::UpdateWindow(window);
  ui::RECT pending{};
  EXPECT_FALSE(ui::GetUpdateRect(window, &pending, false)) << "the exposed part is taken";
  EXPECT_EQ(p().collected.left, 200);
  EXPECT_EQ(p().collected.bottom, 60);
  RestoreViewState(p(), window);
  EXPECT_FALSE(p().busy);
  EXPECT_EQ(p().display.rings.ringLeft, ringLeft);
  EXPECT_EQ(p().display.rings.frontColumn, front);
  ASSERT_TRUE(ui::GetUpdateRect(window, &pending, false)) << "repainted once the operation ended";
  EXPECT_EQ(pending.left, 200);
  EXPECT_EQ(pending.right, 260);
}

TEST_F(PlaybackWindow, CtrlEndWithoutShiftIsRefusedWhenConfiguredSo) {
  WriteParameterFile(0x80, 0x02);  // parameter byte 782 bit 1: (Ctrl+)Home/End need Shift
  WriteFixture("STEP.KVR", StepFixture(4000));
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  const std::int64_t before = CursorScan(p());
  host.keyDown(ui::VK_CONTROL, window);
  host.pressKey(ui::VK_END, window);
  Pump();
  EXPECT_EQ(LastBox(), "KIVREL was configured to ignore (Ctrl+)End without Shift.");
  EXPECT_EQ(CursorScan(p()), before);
  host.keyDown(ui::VK_SHIFT, window);
  host.pressKey(ui::VK_END, window);
  Pump();
  EXPECT_GT(CursorScan(p()), 3900) << "with Shift it goes to the end";
  host.pressKey(ui::VK_HOME, window);
  Pump();
  EXPECT_LT(CursorScan(p()), 100);
  host.keyUp(ui::VK_SHIFT, window);
  host.keyUp(ui::VK_CONTROL, window);
}

// The whole file on the screen at 4 scans a column, its last column full or holding fewer scans:
// Home, Next Mark and Ctrl+End put the cursor on the column of the scan they go to, so that the
// time shown is that scan's; the data's columns (Autoscale, peak search) are the ones drawn.
TEST_F(PlaybackWindow, TheWholeFileViewPutsTheCursorOnTheColumnOfItsScan) {
  const struct {
    int scans;
    std::int64_t endScan;  // the start of the last column
    const char* endClock;  // start 12:26:40 plus that scan at one second a scan
  } cases[] = {{2000, 1996, "12:59:56"}, {2005, 2004, "13:00:04"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scans);
    WriteParameterFile();
    Fixture f = StepFixture(c.scans);
    f.sampleInterval = 1.0;
    f.displayOptions |= 0x80;  // event marks shown
    f.samples[2 * 1000 + 1] |= 3;
    WriteFixture("WHOLE.KVR", f);
    ASSERT_NE(Start({"WHOLE.KVR"}), 0u);
    const DisplayLayout& l = p().display.layout;
    SetViewCompression(p(), window, static_cast<int>(CountScreens(l)), 1);
    ASSERT_EQ(l.K, 4);
    ASSERT_TRUE(FileFitsScreen(l));
    p().selectedSlot = 1;
    const auto shows = [&](const char* clock) {
      return ShownStatusLine(p()).find(std::string("C: 09-13-20 ") + clock) != std::string::npos;
    };

    host.pressKey(ui::VK_HOME, window);
    Pump();
    EXPECT_EQ(CursorScan(p()), 0);
    EXPECT_TRUE(shows("12:26:40")) << ShownStatusLine(p());
    const ColumnRange data = GetSelectionColumns(p());
    EXPECT_EQ(data.first, p().display.cursor.cursorColumn + l.halfW) << "the first data column";

    DoMenuCommand(p(), window, kCmdNextMark);
    EXPECT_EQ(CursorScan(p()), 1000);
    EXPECT_TRUE(shows("12:43:20")) << ShownStatusLine(p());

    host.keyDown(ui::VK_CONTROL, window);
    host.pressKey(ui::VK_END, window);
    Pump();
    host.keyUp(ui::VK_CONTROL, window);
    EXPECT_EQ(CursorScan(p()), c.endScan);
    EXPECT_TRUE(shows(c.endClock)) << ShownStatusLine(p());
    EXPECT_EQ(data.end, p().display.cursor.cursorColumn + l.halfW + 1) << "the last data column";
    ui::DestroyWindow(window);
    Pump();
  }
}

TEST_F(PlaybackWindow, AutoRecordIniNamesOfAnyLengthAndItsFailures) {
  WriteParameterFile();
  // A name longer than any fixed buffer: a long folder chain beside the parameter file.
  std::string folder;
  for (int i = 0; i < 30; ++i) folder += std::string(40, static_cast<char>('a' + i % 26)) + "/";
  std::filesystem::create_directories(folder);
  WriteFixture(folder + "RUN7.KVR", StepFixture());
  std::ofstream("AUTORCRD.INI", std::ios::binary) << folder << "RUN7.KVR\r\n";
  const std::string parameterPath = std::filesystem::absolute("DIZERARO.BIN").string();
  const auto name = ReadAutoRecordName(0, parameterPath);
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, FolderOf(parameterPath) + folder + "RUN7.KVR");
  ASSERT_NE(Start({"-A", "*"}), 0u);
  EXPECT_EQ(ui::GetWindowText(window), "KIVREL - RUN7.KVR");
  EXPECT_TRUE(p().followMode);

  std::ofstream("AUTORCRD.INI", std::ios::binary) << "RUN7.KVR";  // no line end
  EXPECT_FALSE(ReadAutoRecordName(0, parameterPath));
  EXPECT_EQ(LastBox(), "Cannot read " + FolderOf(parameterPath) + "AUTORCRD.INI.");
}

TEST_F(PlaybackWindow, TheFirstPlacementTakesTheStoredLayoutAndPosition) {
  WriteParameterFile(0x80, 0, 40, 30);
  Fixture f = StepFixture();
  f.plotWidth = 800;  // wider than the status line needs
  WriteFixture("STEP.KVR", f);
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  ui::RECT frame{}, client{};
  ui::GetWindowRect(window, &frame);
  ui::GetClientRect(window, &client);
  EXPECT_EQ(frame.left, 40);
  EXPECT_EQ(frame.top, 30);
  const DisplayLayout& l = p().display.layout;
  EXPECT_EQ(client.width(), l.readoutWidth + 800) << "the stored waveform width beside the label column";
  EXPECT_EQ(l.W, 800);
  // A later open keeps the window where it is.
  ui::SetWindowPos(window, 0, 100, 90, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
  host.answerFileDialog("STEP.KVR");
  host.scriptDialog(Script("SWFILEBOX", {Click(kNoSave)}));
  ui::SendMessage(window, ui::WM_COMMAND, kCmdOpen, 0);
  Pump();
  ui::GetWindowRect(window, &frame);
  EXPECT_EQ(frame.left, 100);
  EXPECT_EQ(frame.top, 90);
}

// The status line runs from the window's left edge, a character cell per column: at the width a
// recording that stores none is shown at, and in a window just wide enough for its cells, the
// time field, the date and time with the time per division after it, is whole in the window.
TEST_F(PlaybackWindow, TheStatusLineRunsFromTheLeftEdgeAndItsTimeFieldFits) {
  WriteParameterFile();
  Fixture f = StepFixture();
  // 10 scans a second, and the acquisition program's 120, whose time per division needs more
  // digits ("T: 0.166667 SEC/DIV").
  for (const double interval : {0.1, 1.0 / 120}) {
    SCOPED_TRACE(interval);
    f.sampleInterval = interval;
    f.plotWidth = 600;
    WriteFixture("STEP.KVR", f);
    ASSERT_NE(Start({"STEP.KVR"}), 0u);
    ui::SendMessage(window, ui::WM_COMMAND, kCmdCursorTime, 0);
    Pump();
    // The stored width that gives the status line's cells, in whole groups of 16 columns.
    const int cells = static_cast<int>(StatusLineFor(p()).find_last_not_of(' ') + 1);
    const int need = cells * p().display.layout.charWidth - p().display.layout.readoutWidth;
    const std::uint16_t justWideEnough = static_cast<std::uint16_t>((need + 15) / 16 * 16);
    for (const std::uint16_t width : {std::uint16_t{0}, justWideEnough}) {
      SCOPED_TRACE(width);
      f.plotWidth = width;
      WriteFixture("STEP.KVR", f);
      ASSERT_NE(Start({"STEP.KVR"}), 0u);
      const DisplayLayout& l = p().display.layout;
      if (width == justWideEnough) {
        ASSERT_LT(l.clientWidth, l.readoutWidth + cells * l.charWidth) << "too narrow to start after the label column";
      }
      const std::uint32_t text = IndexColour(p().display.modes.statusText) & 0xFFFFFF;
      const std::uint32_t background = IndexColour(p().display.modes.background) & 0xFFFFFF;
      for (ui::UINT field : {kCmdCursorTime, kCmdStartTime}) {
        SCOPED_TRACE(field);
        ui::SendMessage(window, ui::WM_COMMAND, field, 0);
        Pump();
        const std::string line = StatusLineFor(p());
        const std::size_t last = line.find_last_not_of(' ');
        ASSERT_NE(last, std::string::npos);
        EXPECT_LE(static_cast<int>(last + 1) * l.charWidth, l.clientWidth) << line;
        int w = 0, height = 0;
        const std::vector<std::uint32_t> pixels = ClientPixels(window, w, height);
        // A cell holds a character when it shows both the text and the background colour.
        const auto drawn = [&](std::size_t column) {
          bool ink = false, paper = false;
          for (int y = l.H + 1; y < l.H + l.textHeight; ++y)
            for (int x = static_cast<int>(column) * l.charWidth; x < static_cast<int>(column + 1) * l.charWidth && x < w; ++x) {
              const std::uint32_t px = pixels[static_cast<std::size_t>(y * w + x)] & 0xFFFFFF;
              ink = ink || px == text;
              paper = paper || px == background;
            }
          return ink && paper;
        };
        EXPECT_TRUE(drawn(0)) << "the mode field's first character at the left edge";
        EXPECT_TRUE(drawn(last)) << "the time field's last character";
      }
    }
  }
}

// Whatever width a file stores (a narrow recording, or an older-layout file that stores none and
// opens at the host's default), every text of the status line's time field is whole in the
// window, also when the user makes the window as narrow as it goes, down to the stored width.
TEST_F(PlaybackWindow, EveryFileOpensWideEnoughForItsWholeStatusLine) {
  WriteParameterFile();
  Fixture narrow = StepFixture();
  narrow.sampleInterval = 1.0 / 120;  // the widest time per division: "T: 0.166667 SEC/DIV"
  narrow.plotWidth = 320;
  WriteFixture("NARROW.KVR", narrow);
  WriteBytes("OLD.DAT", OlderHeaderBytes(2, {}, RampSamples(2, 300)));
  for (const char* file : {"NARROW.KVR", "OLD.DAT"}) {
    SCOPED_TRACE(file);
    ASSERT_NE(Start({file}), 0u);
    ASSERT_TRUE(p().fileOpen) << LastBox();
    const auto everyTimeFieldFits = [&](const char* when) {
      SCOPED_TRACE(when);
      for (const ui::UINT field : {kCmdCursorTime, kCmdStartTime, kCmdEndTime, kCmdTimePerDivision}) {
        ui::SendMessage(window, ui::WM_COMMAND, field, 0);
        Pump();
        const std::string line = ShownStatusLine(p());
        const std::size_t last = line.find_last_not_of(' ');
        ASSERT_NE(last, std::string::npos);
        ui::RECT client{};
        ui::GetClientRect(window, &client);
        EXPECT_LE(static_cast<int>(last + 1) * p().display.layout.charWidth, client.width()) << field << " " << line;
      }
    };
    everyTimeFieldFits("as opened");
    // The user narrows the window to the stored plot width: it goes no narrower than its
    // smallest tracking width.
    ui::MINMAXINFO info{};
    ui::SendMessage(window, ui::WM_GETMINMAXINFO, 0, reinterpret_cast<ui::LPARAM>(&info));
    ui::RECT frame{}, client{};
    ui::GetWindowRect(window, &frame);
    ui::GetClientRect(window, &client);
    const int stored = p().file.newHeader ? narrow.plotWidth + p().display.layout.readoutWidth : 0;
    const int narrowed = std::max<int>(stored + frame.width() - client.width(), info.ptMinTrackSize.x);
    ui::SetWindowPos(window, 0, 0, 0, narrowed, frame.height(), ui::SWP_NOMOVE | ui::SWP_NOZORDER);
    Pump();
    everyTimeFieldFits("narrowed");
    ui::DestroyWindow(window);
    Pump();
    window = 0;
  }
}

TEST_F(PlaybackWindow, LimitLinesOnTheEdgesStayOnTheEdgesWhenTheWindowIsResized) {
  WriteParameterFile();
  WriteFixture("STEP.KVR", StepFixture(4000));
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  // A lower pane shows the limit lines: the left one on the left edge, the right one inside.
  p().display.layout.paneSixteenths = 4;
  ResizeView(p(), window);
  CursorState& c = p().display.cursor;
  c.leftLimit = -p().display.layout.halfW;
  c.rightLimit = 10;
  const int halfBefore = p().display.layout.halfW;
  ui::RECT frame{};
  ui::GetWindowRect(window, &frame);
  ui::SetWindowPos(window, 0, 0, 0, frame.width() + 160, frame.height(), ui::SWP_NOMOVE | ui::SWP_NOZORDER);
  Pump();
  ASSERT_GT(p().display.layout.halfW, halfBefore);
  EXPECT_EQ(c.leftLimit, -p().display.layout.halfW) << "on the new left edge";
  EXPECT_EQ(c.rightLimit, 10) << "a line inside stays where it was";
}

TEST_F(PlaybackWindow, AScaleGrownInALowWindowSpansItsLabelsRangeAfterTheWindowGrows) {
  WriteParameterFile();
  WriteFixture("STEP.KVR", StepFixture(400, 4));  // channel 0: 0 counts, then 4 from scan 200
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  ui::RECT frame{};
  ui::GetWindowRect(window, &frame);
  const int tall = frame.height();
  for (const int height : {130, 180}) {
    SCOPED_TRACE(height);
    ui::SetWindowPos(window, 0, 0, 0, frame.width(), height, ui::SWP_NOMOVE | ui::SWP_NOZORDER);
    Pump();
    // Grow and Invert until the largest scale of the low window.
    p().selectedSlot = 0;
    for (int i = 0; i < 16; ++i) DoMenuCommand(p(), window, kCmdGrow);
    DoMenuCommand(p(), window, kCmdInvert);
    const float grown = p().records()[0].displayScale;
    ASSERT_LE(grown, -256.0f) << "far beyond the largest scale of the tall window";
    ui::SetWindowPos(window, 0, 0, 0, frame.width(), tall, ui::SWP_NOMOVE | ui::SWP_NOZORDER);
    Pump();
    ui::UpdateWindow(window);

    // The strip's labels span (±0.5 / scale - offset) x 16384 counts: a sample is drawn where
    // that range puts it, whichever scale the taller window left the channel.
    const DisplayLayout& l = p().display.layout;
    const ChannelRecord r = p().records()[0];
    EXPECT_LE(std::fabs(r.displayScale), GetMaxScale(l.H));
    EXPECT_LT(r.displayScale, 0.0f) << "inverted still";
    const Strip& strip = p().display.strips.strip[0];
    const int h = p().display.strips.stripHeight;
    int width = 0, pixelsHeight = 0;
    const std::vector<std::uint32_t> pixels = ClientPixels(window, width, pixelsHeight);
    const std::uint32_t background = IndexColour(p().display.modes.background);
    const int centre = l.readoutWidth + l.halfW;
    for (const auto& [x, word] : {std::pair{centre - 100, 0}, std::pair{centre + 100, 16}}) {
      const double ideal = strip.centre - (word / 65536.0 + r.displayOffset) * h * r.displayScale;
      // Inverted: the trace's lowest row is its value.
      int lowest = -1;
      for (int y = strip.top + 1; y <= strip.bottom - 1; ++y)
        if ((pixels[static_cast<std::size_t>(y * width + x)] & 0xFFFFFF) != (background & 0xFFFFFF)) lowest = y;
      ASSERT_GE(lowest, 0) << "word " << word;
      EXPECT_NEAR(lowest, ideal, 1.5) << "word " << word;
    }
    DoMenuCommand(p(), window, kCmdShowDynamicRange);
  }
}

TEST_F(PlaybackWindow, PagesAndLinesScrollTheViewAndStopAtTheEnds) {
  WriteParameterFile();
  Fixture f = StepFixture(4000);
  f.displayOptions = 0;  // Data Cursor off: the arrows scroll
  WriteFixture("STEP.KVR", f);
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  ASSERT_FALSE(FileFitsScreen(p().display.layout));
  const int page = p().display.layout.V - 16;
  const std::int64_t start = CursorScan(p());
  host.pressKey(ui::VK_NEXT, window);
  Pump();
  EXPECT_EQ(CursorScan(p()), start + page) << "a page is the visible columns less the 16 kept in view";
  host.pressKey(ui::VK_RIGHT, window);
  Pump();
  EXPECT_EQ(CursorScan(p()), start + page + 16) << "a line is 16 columns";
  host.keyDown(ui::VK_SHIFT, window);
  host.pressKey(ui::VK_LEFT, window);
  Pump();
  host.keyUp(ui::VK_SHIFT, window);
  Pump();
  EXPECT_EQ(CursorScan(p()), start + page + 15) << "one column with Shift held";
  for (int i = 0; i < 20; ++i) host.pressKey(ui::VK_NEXT, window);
  Pump();
  const std::int64_t end = CursorScan(p());
  EXPECT_EQ(end, p().display.layout.lastScan) << "the cursor stops on the last scan";
  host.pressKey(ui::VK_NEXT, window);
  Pump();
  EXPECT_EQ(CursorScan(p()), end) << "no further past the end";
  for (int i = 0; i < 30; ++i) host.pressKey(ui::VK_PRIOR, window);
  Pump();
  EXPECT_EQ(CursorScan(p()), 0) << "and on the first one going back";
}

TEST_F(PlaybackWindow, ChannelOutputFilesStepThroughTheChannelsOrTheVisibleSlots) {
  struct Case {
    bool visibleOnly;
    std::vector<int> slots;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {false, {}, {"OUT.L01", "OUT.L02", "OUT.L03"}},
      // Slots show channel 2, the transform (3 = the channel count) in the second slot, an empty
      // slot, and channel 0.
      {true, {2, 3, 40, 0}, {"OUT.L03", "OUT.L04", "OUT.L01"}},
  };
  for (const Case& c : cases) {
    ChannelOutput out;
    out.baseName = "OUT.LST";
    out.channels = 3;
    out.transformRecord = 3;
    out.visibleOnly = c.visibleOnly;
    out.slotChannels = c.slots;
    std::vector<std::string> made;
    for (int channel; (channel = NextChannelOutputFile(out, 0)) >= 0;) made.push_back(out.fileName);
    EXPECT_EQ(made, c.files);
    for (const std::string& name : made) EXPECT_TRUE(std::filesystem::exists(name)) << name;
  }
  // A file that cannot be made: message 0 and no channel.
  ChannelOutput out;
  out.baseName = "no/such/folder/OUT.LST";
  out.channels = 1;
  EXPECT_EQ(NextChannelOutputFile(out, 0), kNoChannelLeft);
  EXPECT_EQ(LastBox(), "Cannot open no/such/folder/OUT.L01.");
}

}  // namespace
}  // namespace kx::pb::test

namespace kx::pb::test {
namespace {

// The Open and Notepad dialogs are the program's file dialog of their kind: the kind's filter
// ("Input Files", "Notepad Files") with the extension last used for it, which the parameter file
// keeps at 910 + 4 x kind and which a chosen name of another extension replaces there.
TEST_F(PlaybackWindow, OpenAndNotepadDialogsOfferTheirKindWithTheRememberedExtension) {
  WriteParameterFile();
  ASSERT_EQ(writeParameterPatches("DIZERARO.BIN", {{910, {'D', 'A', 'T', 0}}, {918, {'L', 'O', 'G', 0}}}),
            ParameterFileError::none);
  WriteFixture("STEP.KVR", StepFixture());
  WriteFixture("NEXT.ABC", StepFixture());
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  const auto filters = [&] { return host.fileDialogs().back().request.filters; };
  const auto offered = [&](const std::string& description, const std::string& pattern) {
    const auto f = filters();
    return std::find(f.begin(), f.end(), std::make_pair(description, pattern)) != f.end();
  };
  const auto slot = [](std::size_t kind) {
    std::ifstream in("DIZERARO.BIN", std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return b.substr(910 + 4 * kind, 3);
  };

  host.answerFileDialog("NEXT.ABC");
  ASSERT_EQ(DoMenuCommand(p(), window, kCmdNoSaveOpenNext), 1) << LastBox();
  ASSERT_EQ(host.fileDialogs().size(), 1u);
  EXPECT_TRUE(offered("Input Files (*.DAT)", "*.DAT")) << ::testing::PrintToString(filters());
  EXPECT_EQ(FilePartOf(p().currentName), "NEXT.ABC");
  EXPECT_EQ(slot(0), "ABC") << "the extension opened is remembered";
  host.answerFileDialog("");
  DoMenuCommand(p(), window, kCmdNoSaveOpenNext);
  EXPECT_TRUE(offered("Input Files (*.ABC)", "*.ABC")) << ::testing::PrintToString(filters());

  host.answerFileDialog(std::filesystem::absolute("NOTES.TXT").string());
  DoMenuCommand(p(), window, kCmdNote);
  EXPECT_EQ(host.fileDialogs().back().request.title, "Open Notepad File");
  EXPECT_TRUE(offered("Notepad Files (*.LOG)", "*.LOG")) << ::testing::PrintToString(filters());
  EXPECT_EQ(slot(2), "TXT");
  EXPECT_TRUE(std::filesystem::exists("NOTES.TXT"));
}

}  // namespace
}  // namespace kx::pb::test

namespace kx::pb::test {
namespace {

// A command-line name whose extension is longer than three characters opens the file it names
// (RUN.KVR beside it is another file), and its extension becomes the one the Open dialog offers,
// written to the parameter file as far as the slot's three characters go.
TEST_F(PlaybackWindow, ANameWithALongExtensionOpensThatFileAndItsExtensionIsRemembered) {
  WriteParameterFile();
  ASSERT_EQ(writeParameterPatches("DIZERARO.BIN", {{910, {'D', 'A', 'T', 0}}}), ParameterFileError::none);
  WriteFixture("RUN.KVRX", StepFixture());
  WriteFixture("RUN.KVR", StepFixture(4000));
  ASSERT_NE(Start({"RUN.KVRX"}), 0u);
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
  EXPECT_EQ(FilePartOf(p().currentName), "RUN.KVRX");
  EXPECT_EQ(p().display.layout.scans(), 400) << "the named file's samples";
  std::ifstream in("DIZERARO.BIN", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.substr(910, 4), std::string("KVR\0", 4));

  host.answerFileDialog("");
  DoMenuCommand(p(), window, kCmdNoSaveOpenNext);
  ASSERT_FALSE(host.fileDialogs().empty());
  const auto filters = host.fileDialogs().back().request.filters;
  EXPECT_TRUE(std::any_of(filters.begin(), filters.end(), [](const auto& f) { return f.second == "*.KVRX"; }))
      << ::testing::PrintToString(filters);
}

}  // namespace
}  // namespace kx::pb::test

namespace kx::pb::test {
namespace {

class EmptyWindow : public WindowRig {};

// Once the file is closed the window is filled with the background of the palette it showed
// (black for palette 1, white for palette 0), the scroll bar hidden.
TEST_F(EmptyWindow, AClosedFileLeavesTheWindowInItsPalettesBackground) {
  WriteParameterFile();
  for (const std::uint8_t palette : {std::uint8_t{1}, std::uint8_t{0}}) {
    Fixture f = StepFixture(4000);
    f.paletteOptions = palette;
    WriteFixture("STEP.KVR", f);
    ASSERT_NE(Start({"STEP.KVR"}), 0u);
    const std::uint32_t background = IndexColour(palette == 1 ? 0 : 15) & 0xFFFFFF;
    ASSERT_EQ(IndexColour(p().display.modes.background) & 0xFFFFFF, background);
    CloseDataFile(p());
    ui::InvalidateRect(window, nullptr, true);
    Pump();
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = ClientPixels(window, width, height);
    ASSERT_GT(width * height, 0);
    const long other = std::count_if(pixels.begin(), pixels.end(),
                                     [&](std::uint32_t px) { return (px & 0xFFFFFF) != background; });
    EXPECT_EQ(other, 0) << "palette " << int{palette};
    EXPECT_FALSE(ui::IsWindowVisible(p().scrollBar)) << "palette " << int{palette};
    ui::DestroyWindow(window);
    Pump();
    window = 0;
  }
}

}  // namespace
}  // namespace kx::pb::test
