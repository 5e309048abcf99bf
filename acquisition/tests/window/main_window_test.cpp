// The main window procedure without a device: the commands other processes send (which ones
// run when, the dialog-text slot), the shutdown that runs once whichever session-end message
// comes first, the exception frame, the exit that "-A" with "-S" refuses, the exit question,
// the wheel, the smallest window size and the first placement.
#include "acquisition/window/main_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "acquisition/dialogs/recording_dialogs.h"
#include "acquisition/menu/program_menu.h"
#include "acquisition/messages/program_exception.h"
#include "acquisition/recording/recording_commands.h"
#include "acquisition/tests/support/live_window_rig.h"
#include "acquisition/tests/support/program_rig.h"
#include "acquisition/view/window_fit.h"
#include "acquisition/window/window_layout.h"
#include "common/display_colours/drawing_colours.h"
#include "common/parameter_block.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/menu.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/system_metrics.h"
#include "ui/window/input_state.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

using ui::test::Expect;
using ui::test::Script;

// The driver's dialog-text slot 0 and what the shutdown calls, as a fake driver keeps them.
struct FakeDriver {
  // The state is static because the driver entries are assigned plain functions that carry no
  // object, so it outlives each test and has to be cleared through Reset.
  static inline std::string slot;
  static inline int headerCalls = 0;
  static inline int closeCalls = 0;
  // An empty slot reports 0, and a filled one reports its length plus the terminator, so "pump
  // started" gives 13. strncpy fills the rest of the caller's buffer with zeros, up to max bytes.
  static std::uint32_t CopyText(char* out, std::uint32_t, std::uint32_t max) {
    std::strncpy(out, slot.c_str(), max);
    return static_cast<std::uint32_t>(slot.empty() ? 0 : slot.size() + 1);
  }
  // Replaces the whole slot and ignores the length argument, so the text must end with a zero
  // byte. A test sees the slot emptied when the program hands over an empty text here.
  static void SetText(const char* text, std::uint32_t) { slot = text; }
  // Counts the call without looking at the header, so the same counter serves the withdrawal at
  // shutdown and the publishing of a minimized window.
  static std::uint32_t SetHeader(const void*, std::uint32_t) {
    ++headerCalls;
    return 0;
  }
  static std::int32_t Close() {
    ++closeCalls;
    return 0;
  }
  static void Reset() {
    slot.clear();
    headerCalls = closeCalls = 0;
  }
};

// Gives each test a fresh program state, a real window and four driver entries that lead to
// FakeDriver. The tests then send messages to the window or call its handlers directly, and read
// the outcome from the state, the counters and the message queue.
class MainWindow : public ::testing::Test {
 protected:
  // Also called by hand in the middle of the exit-question test, so it must build everything from
  // nothing: counters first, then the state, then the window and the driver entries written into
  // that state.
  void SetUp() override {
    FakeDriver::Reset();
    state_ = &NewProgram();
    // The placement test relies on this size of 400 by 300 when it works out where a window pushed
    // back onto the screen must end.
    window_ = test::CreateProgramWindow("KX361AC-test", 400, 300);
    state_->mainWindow = window_;
    state_->driver.kx_copy_dlg_text = FakeDriver::CopyText;
    state_->driver.kx_set_dlg_text = FakeDriver::SetText;
    state_->driver.set_acq_header = FakeDriver::SetHeader;
    state_->driver.kx_close = FakeDriver::Close;
  }
  // Several tests destroy the window themselves, hence the check. The window goes while the state
  // it was made with is still in place, and NewProgram comes last.
  void TearDown() override {
    if (ui::IsWindow(window_)) ui::DestroyWindow(window_);
    // Destroying the window leaves a WM_QUIT in the queue. Emptying the queue without dispatching
    // keeps that and other leftovers from the next test.
    ui::MSG msg;
    while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) {
    }
    NewProgram();
  }
  std::vector<ui::UINT> PostedCommands() { return test::TakePostedCommands(); }

  // As a member it is built before SetUp and outlives TearDown, so its list of shown dialogs keeps
  // growing when a test rebuilds the window.
  test::MessageRig messages_;
  ProgramState* state_ = nullptr;
  ui::HWND window_ = 0;
};

TEST_F(MainWindow, CommandsFromOtherProcessesRunByTheRules) {
  // One command as it arrives from another process: what the slot holds, how deep the program is
  // nested, whether Record's menu item is grayed, and which commands must run as a result.
  struct Case {
    const char* what;
    std::string slotText;
    ui::UINT command;
    int nesting;
    bool grayed;
    std::vector<ui::UINT> ran;
    ui::LPARAM sender = 0;          // the instance whose sync broadcast it is
    ui::HWND runsForSender = 0;     // syncSender while it runs
  };
  constexpr ui::HWND kOtherInstance = 0x4711;
  // With an empty slot, an open dialog (depth 2) or a grayed item stops Record, and the
  // engineering units command is translated. With a text in the slot the same commands run
  // unchanged in spite of depth and graying. A broadcast that comes back to its own sender is
  // dropped in both cases.
  const Case cases[] = {
      {"Record at the top level", "", kCmdRecord, 1, false, {kCmdRecord}},
      {"Record while a dialog is open", "", kCmdRecord, 2, false, {}},
      {"Record while its item is grayed", "", kCmdRecord, 1, true, {}},
      {"the toolbar's end while a dialog is open", "", kCmdToolbarEnded, 2, false, {kCmdToolbarEnded}},
      {"engineering units become their settings", "", kCmdEngineeringUnits, 1, false, {kCmdEngineeringUnitSettings}},
      {"a commented mark with its text", "pump started", kCmdInsertCommentedMark, 2, false, {kCmdInsertCommentedMark}},
      {"another command with a text", "pump started", kCmdRecord, 1, false, {kCmdRecord}},
      {"another command with a text while a dialog is open", "pump started", kCmdRecord, 2, false, {kCmdRecord}},
      {"another command with a text while its item is grayed", "pump started", kCmdRecord, 1, true, {kCmdRecord}},
      {"engineering units with a text", "pump started", kCmdEngineeringUnits, 1, false, {kCmdEngineeringUnits}},
      {"its own broadcast coming back with a text", "pump started", kCmdRecord, 1, false, {}, 1},
      {"Record another instance broadcast", "", kCmdRecord, 1, false, {kCmdRecord}, kOtherInstance, kOtherInstance},
      {"Stop another instance broadcast", "", kCmdStop, 1, false, {kCmdStop}, kOtherInstance, kOtherInstance},
      {"its own broadcast coming back", "", kCmdRecord, 1, false, {}, 1},  // sender: the window, below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDriver::slot = c.slotText;
    // All rows share one state, so the slot, the kept comments, the depth and the menu item are
    // set again for each row. A grayed item would otherwise carry over to the next one.
    state_->recording.slotComments.clear();
    state_->nestingDepth = c.nesting;
    EnableMenuCommand(*state_, kCmdRecord, !c.grayed);
    std::vector<ui::UINT> ran;
    // The 1 in the table is a mark for this program's own window, whose handle is filled in here;
    // other values go through as they are.
    const ui::LPARAM sender = c.sender == 1 ? static_cast<ui::LPARAM>(window_) : c.sender;
    // The callback records the command instead of carrying it out. The sender has to be checked
    // inside it, because syncSender is back to 0 once the call returns.
    HandleSlaveCommand(*state_, c.command, [&](ui::UINT command) {
      ran.push_back(command);
      EXPECT_EQ(state_->syncSender, c.runsForSender) << "a broadcast command is not broadcast again";
    }, sender);
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(state_->syncSender, 0u);
    // The commented mark takes the text; any other command leaves it in the slot for the
    // commented mark that follows it.
    const bool mark = c.command == kCmdInsertCommentedMark;
    EXPECT_EQ(FakeDriver::slot, mark ? "" : c.slotText);
    EXPECT_EQ(state_->recording.slotComments, mark ? std::deque<std::string>{c.slotText} : std::deque<std::string>{});
  }
  // The last row may leave a depth behind; it goes back to 0 before TearDown destroys the window.
  state_->nestingDepth = 0;
}

// Another process sends a comment, then Record and the commented mark: Record runs, and the
// mark gets the comment, also while a dialog of the program is open.
TEST_F(MainWindow, ACommentSentBeforeAnotherCommandReachesTheCommentedMark) {
  FakeDriver::slot = "valve closed";
  // At this depth Record with an empty slot would not run, as the table above shows. It passes
  // here because the comment is still waiting in the slot.
  state_->nestingDepth = 2;
  std::vector<ui::UINT> ran;
  const auto dispatch = [&](ui::UINT command) { ran.push_back(command); };
  HandleSlaveCommand(*state_, kCmdRecord, dispatch, 0);
  HandleSlaveCommand(*state_, kCmdInsertCommentedMark, dispatch, 0);
  state_->nestingDepth = 0;
  EXPECT_EQ(ran, (std::vector<ui::UINT>{kCmdRecord, kCmdInsertCommentedMark}));
  EXPECT_EQ(state_->recording.slotComments, std::deque<std::string>{"valve closed"});
  EXPECT_TRUE(FakeDriver::slot.empty());
}

TEST_F(MainWindow, TheShutdownRunsOnceWhicheverSessionMessageComesFirst) {
  state_->driverOpen = true;
  // A wParam of 1 says the session really is ending. The message is handled before SendMessage
  // returns, so the counters can be read at once.
  ui::SendMessage(window_, ui::WM_ENDSESSION, 1, 0);
  EXPECT_EQ(FakeDriver::headerCalls, 1) << "the published header is withdrawn";
  EXPECT_EQ(FakeDriver::closeCalls, 1) << "the device is closed";
  ui::DestroyWindow(window_);
  EXPECT_EQ(FakeDriver::headerCalls, 1) << "WM_DESTROY after WM_ENDSESSION does not shut down again";
  EXPECT_EQ(FakeDriver::closeCalls, 1);
  ui::MSG msg;
  // The flag stays set once WM_QUIT is seen, while the loop goes on to empty the queue, so
  // messages before or after it do not matter.
  bool quit = false;
  while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) quit = quit || msg.message == ui::WM_QUIT;
  EXPECT_TRUE(quit) << "the message loop still ends";
}

TEST_F(MainWindow, AProgramExceptionEndsTheProgramInOrderWithItsCode) {
  state_->driverOpen = true;
  // raise(5) yields a handler body that raises code 5 instead of returning a result. The code is
  // captured by value because the inner lambda is run after raise has returned.
  const auto raise = [](std::uint32_t code) {
    return [code]() -> ui::LRESULT { RaiseProgramException(code); };
  };
  // Inside a dialog the end waits until the dialog has unwound.
  state_->nestingDepth = 1;
  // Depth 1 counts as inside a dialog here, although the command table uses 1 for the top level.
  // The frame is called directly, and the next test reaches the immediate end without setting a
  // depth.
  RunInExceptionFrame(*state_, window_, ui::WM_COMMAND, raise(5));
  state_->nestingDepth = 0;
  EXPECT_TRUE(ui::IsWindow(window_));
  EXPECT_EQ(state_->exitCode, 5u);
  // A second exception during that exit does not replace the first code.
  RunInExceptionFrame(*state_, window_, ui::WM_COMMAND, raise(8));
  EXPECT_EQ(state_->exitCode, 5u);
  // The messages are dispatched, not just removed as in TearDown, so that the window can act on
  // what was posted to it before the check that it is gone.
  ui::MSG msg;
  while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) ui::DispatchMessage(&msg);
  EXPECT_FALSE(ui::IsWindow(window_)) << "destroyed once the dialog unwound";
  EXPECT_EQ(FakeDriver::closeCalls, 1) << "after the ordered shutdown";
}

TEST_F(MainWindow, AnExceptionAtTheTopLevelDestroysTheWindowAtOnce) {
  // No message is dispatched between the raise and the checks, so the window must already be gone
  // when the frame returns.
  RunInExceptionFrame(*state_, window_, ui::WM_TIMER, []() -> ui::LRESULT { RaiseProgramException(8); });
  EXPECT_FALSE(ui::IsWindow(window_));
  EXPECT_EQ(state_->exitCode, 8u);
  EXPECT_EQ(FakeDriver::headerCalls, 1);
}

TEST_F(MainWindow, CloseEndsAProgramRunByAnotherOneWithoutTheExitQuestion) {
  state_->data.recordAtStart = true;
  // Together with recordAtStart this is the state of a program started by another one. No dialog
  // is scripted, so both messages have to be answered without a question, and the first must leave
  // the window for WM_CLOSE.
  state_->data.slaveMode = true;
  EXPECT_EQ(ui::SendMessage(window_, ui::WM_QUERYENDSESSION, 0, 0), 1) << "the session may end";
  ui::SendMessage(window_, ui::WM_CLOSE, 0, 0);
  EXPECT_FALSE(ui::IsWindow(window_));
}

TEST_F(MainWindow, TheFirstPlacementTakesTheParameterFilesPositionOnTheScreen) {
  // The expected corner is worked out from the real screen size: on a screen of 1024 by 768, a
  // kept position of 30000, 30000 must end at 624, 468.
  const int screenWidth = ui::GetSystemMetrics(ui::SM_CXSCREEN);
  const int screenHeight = ui::GetSystemMetrics(ui::SM_CYSCREEN);
  struct Case {
    const char* what;
    int showCommand;
    std::int16_t x, y;
    ui::POINT placed;
  };
  // A kept position of 0, 0 means that nothing was kept, so the window stays at 7, 9. A position
  // of -50, -20 is a real one and is moved to 0, 0.
  const Case cases[] = {
      {"the kept position", ui::SW_SHOWNORMAL, 120, 64, {120, 64}},
      {"beyond the screen: the whole window stays on it", ui::SW_SHOWNORMAL, 30000, 30000,
       {screenWidth - 400, screenHeight - 300}},
      {"left of and above the screen", ui::SW_SHOWNORMAL, -50, -20, {0, 0}},
      {"nothing kept: the system's place", ui::SW_SHOWNORMAL, 0, 0, {7, 9}},
      {"minimized: not moved", ui::SW_SHOWMINIMIZED, 120, 64, {7, 9}},
  };
  state_->header.savedPlotWidth = 500;
  state_->header.savedPlotHeight = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts at 7, 9, which is no row's kept position, so a window left alone can be told
    // from one that was moved.
    ui::SetWindowPos(window_, 0, 7, 9, 400, 300, ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
    state_->parameterFile.block.acquisitionWindowOrigin[0] = c.x;
    state_->parameterFile.block.acquisitionWindowOrigin[1] = c.y;
    // The count is per row, since just the minimized start is expected to publish the header.
    FakeDriver::headerCalls = 0;
    PlaceMainWindow(*state_, window_, c.showCommand);
    ui::RECT r{};
    ui::GetWindowRect(window_, &r);
    EXPECT_EQ(r.left, c.placed.x);
    EXPECT_EQ(r.top, c.placed.y);
    EXPECT_EQ(r.width(), 400) << "the size is kept";
    const bool minimized = c.showCommand == ui::SW_SHOWMINIMIZED;
    EXPECT_EQ(FakeDriver::headerCalls, minimized ? 1 : 0) << "minimized, the header is published";
  }
  // The header's size was set before the loop and is checked after its last row. It must have
  // reached the state's own fields while the window kept its 400 by 300.
  EXPECT_EQ(state_->savedPlotWidth, 500) << "the header's plot size waits for the restore";
  EXPECT_EQ(state_->savedPlotHeight, 200);
}

// Closing the window and the end of the session ask whether to exit (no file is open here);
// "-A" and Exit on Full answer OK at once.
TEST_F(MainWindow, TheExitQuestionDecidesTheCloseAndTheSessionEnd) {
  // answer is the button the scripted user presses. For WM_CLOSE, closes tells whether the window
  // goes; for the session query, it tells whether the reply is 1 or 0.
  struct Case {
    const char* what;
    ui::UINT message;
    const char* answer;  // nullptr: nobody is asked
    bool recordAtStart;
    std::uint16_t acquisitionFlags;
    bool closes;
  };
  const Case cases[] = {
      {"close, OK", ui::WM_CLOSE, "OK", false, 0, true},
      {"close, Cancel", ui::WM_CLOSE, "Cancel", false, 0, false},
      {"session end, OK", ui::WM_QUERYENDSESSION, "OK", false, 0, true},
      {"session end, Cancel", ui::WM_QUERYENDSESSION, "Cancel", false, 0, false},
      {"close with -A", ui::WM_CLOSE, nullptr, true, 0, true},
      {"close with Exit on Full", ui::WM_CLOSE, nullptr, false, AcquisitionFlag::exitOnFull, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state_->data.recordAtStart = c.recordAtStart;
    state_->settings.acquisitionFlags = c.acquisitionFlags;
    // The host's list of dialogs lives through the rebuilding of the window below, so the check
    // compares with the count before this row, not with a fixed number.
    const std::size_t shown = messages_.host.dialogs().size();
    // The script has to be in place before the message is sent, because the question is asked and
    // answered inside SendMessage.
    if (c.answer) {
      messages_.host.scriptDialog(Script("EXITSVBOX", {Expect(kExitText, "Do you want to exit?"), c.answer}));
    }
    const ui::LRESULT result = ui::SendMessage(window_, c.message, 0, 0);
    if (c.answer) {
      ASSERT_EQ(messages_.host.dialogs().size(), shown + 1) << "the question is shown";
    }
    // The query just collects an answer: even after OK the window must still exist.
    if (c.message == ui::WM_QUERYENDSESSION) {
      EXPECT_EQ(result, c.closes ? 1 : 0) << "the session may end";
      EXPECT_TRUE(ui::IsWindow(window_)) << "the window stays until the session ends";
    } else {
      EXPECT_EQ(ui::IsWindow(window_) == 0, c.closes);
    }
    // A row that closed the window would leave the next one without a target, so the fixture is
    // taken down and built again by hand. state_ and window_ then refer to the new program.
    if (!ui::IsWindow(window_)) {
      TearDown();
      SetUp();
    }
  }
}

TEST_F(MainWindow, CtrlAndTheWheelGrowAndShrinkOneNotchAtATime) {
  // Ctrl is made known by its key message; the wheel messages below carry no key flags in their
  // low word.
  ui::SendMessage(window_, ui::WM_KEYDOWN, ui::VK_CONTROL, 0);
  // The distance sits in the high word of wParam. Going through 16 bits keeps a negative value
  // inside that word: -120 becomes 0xFF88 and the wParam 0xFF880000.
  const auto wheel = [&](int delta) {
    ui::SendMessage(window_, ui::WM_MOUSEWHEEL, static_cast<ui::WPARAM>(static_cast<std::uint16_t>(delta)) << 16, 0);
  };
  wheel(-120);  // towards the user
  EXPECT_EQ(PostedCommands(), std::vector<ui::UINT>{kCmdShrink});
  // A notch is 120, so 60 must post nothing and the next 60 completes it. The earlier -120 was
  // used up whole and leaves no remainder to count against these.
  wheel(60);
  EXPECT_TRUE(PostedCommands().empty()) << "half a notch waits";
  wheel(60);
  EXPECT_EQ(PostedCommands(), std::vector<ui::UINT>{kCmdGrow});
  ui::SendMessage(window_, ui::WM_KEYUP, ui::VK_CONTROL, 0);
  wheel(-120);
  EXPECT_TRUE(PostedCommands().empty()) << "without Ctrl the wheel sends nothing";
}

TEST_F(MainWindow, TheSmallestSizeKeepsTheLabelsAndSevenLines) {
  // Fixed character sizes make the expected numbers independent of the font. With a frame 4 wide,
  // the least width is 2 * (4 + 99) + 32 = 238; seven lines of 15 give 105 of the height.
  state_->fontMaxCharWidth = 9;
  state_->charHeight = 15;
  ui::MINMAXINFO info;
  ui::SendMessage(window_, ui::WM_GETMINMAXINFO, 0, reinterpret_cast<ui::LPARAM>(&info));
  const int frameWidth = ui::GetSystemMetrics(ui::SM_CXFRAME);
  const int frameHeight = ui::GetSystemMetrics(ui::SM_CYFRAME);
  EXPECT_EQ(info.ptMinTrackSize.x, 2 * (frameWidth + 11 * 9) + 32);
  EXPECT_EQ(info.ptMinTrackSize.y, 7 * 15 + ui::GetSystemMetrics(ui::SM_CYMENU) + 2 * frameHeight + 2 +
                                       ui::GetSystemMetrics(ui::SM_CYCAPTION));
}

// The caret of a typed channel list or of a channel assignment leaves with the focus and comes
// back with it, where it was and as wide as it was; without channel work no caret comes.
TEST(MainWindowFocus, TheChannelCaretGoesAndComesBackWithTheFocus) {
  struct Case {
    const char* name;
    ui::UINT command;  // 0: no channel work
    bool selectFirst;
  };
  const Case cases[] = {{"typed channel list", kCmdChannels, false},
                        {"channel assignment", kCmdAssignChannel, true},
                        {"no channel work", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each row keeps channel work begun in one row out of the next.
    test::LiveWindowRig rig;
    if (c.selectFirst) rig.Select(0);
    if (c.command != 0) ui::SendMessage(rig.window, ui::WM_COMMAND, c.command, 0);
    // Taken after the command has put up its caret and before the focus goes, as the reference for
    // position and size.
    const ui::CaretState before = ui::GetCaretState();
    ui::SendMessage(rig.window, ui::WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(ui::GetCaretState().owner, ui::HWND{0});
    ui::SendMessage(rig.window, ui::WM_SETFOCUS, 0, 0);
    const ui::CaretState after = ui::GetCaretState();
    // Without channel work there is no earlier caret to compare with, so the row ends once it is
    // clear that the returning focus made none.
    if (c.command == 0) {
      EXPECT_EQ(after.owner, ui::HWND{0});
      continue;
    }
    ASSERT_EQ(before.owner, rig.window);
    EXPECT_EQ(before.hideCount, 0);
    EXPECT_EQ(after.owner, rig.window);
    // A newly created caret starts hidden, so a count of 0 shows that it was also made visible
    // again.
    EXPECT_EQ(after.hideCount, 0) << "shown";
    EXPECT_EQ(after.pos, before.pos);
    EXPECT_EQ(after.size.cx, before.size.cx);
    EXPECT_EQ(after.size.cy, before.size.cy);
    // The caret state is read without naming a window, so a caret left here could be seen by the
    // next row.
    ui::DestroyCaret();
  }
}

// The window's background is erased with the display's background colour of the palette shown,
// and the erase is reported done.
TEST(MainWindowErase, TheBackgroundIsTheDisplaysBackgroundColour) {
  test::LiveWindowRig rig;
  for (std::uint8_t palette : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(palette));
    rig.s->header.paletteOptions = palette;
    ui::Surface surface(64, 32);
    // A marker colour fills the surface first, so pixels the erase misses stay recognizable.
    surface.clear(0x123456);
    ui::DC dc(surface);
    EXPECT_EQ(ui::SendMessage(rig.window, ui::WM_ERASEBKGND, reinterpret_cast<ui::WPARAM>(&dc), 0), 1);
    // The expected colour is derived from the palette settings for this palette number; the low
    // four bits of its background entry then select the colour in the table.
    const DrawingColours colours =
        DeriveDrawingColours(ApplyPaletteColours(rig.s->settings.palettes, palette, false), false, false);
    // A ColorRef keeps red in its lowest byte while the surface's pixels keep it in the highest of
    // the three, so the value is converted before comparing.
    const std::uint32_t background =
        ui::xrgbFromColorRef(DisplayColourTable()[static_cast<std::size_t>(colours.palette.background & 15)]);
    // If the background happened to equal the marker colour, an erase that did nothing would pass,
    // so the test stops here.
    ASSERT_NE(background, 0x123456u);
    int other = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x) other += (surface.pixel(x, y) & 0xFFFFFF) != background;
    EXPECT_EQ(other, 0);
  }
}

}  // namespace
}  // namespace kx::acq

namespace kx::acq {
namespace {

// The window takes the size that lays out the plot the header keeps, whatever size it had (a
// maximized one is restored first); a plot larger than the screen maximizes it, a header that
// keeps no plot size leaves it alone.
TEST(MainWindowFit, TheWindowLaysOutThePlotTheHeaderKeeps) {
  test::LiveWindowRig rig;
  struct Case {
    const char* what;
    std::uint16_t width, height;
    std::uint8_t perStrip;
    bool fromMaximized;
    bool maximized;  // else the plot is the header's
  };
  const Case cases[] = {
      {"one waveform per strip", 500, 300, 1, false, false},
      {"two per strip: a label column each side", 420, 260, 2, false, false},
      {"from a maximized window", 300, 200, 1, true, false},
      {"larger than the screen", 30000, 30000, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The row before may have left the window maximized, and the size set next has to apply to a
    // normal window.
    ui::ShowWindow(rig.window, ui::SW_RESTORE);
    ui::SetWindowPos(rig.window, 0, 20, 30, 640, 480, ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
    if (c.fromMaximized) ui::ShowWindow(rig.window, ui::SW_MAXIMIZE);
    rig.Paint();
    // The header is filled after the window has its starting size and has been painted, so nothing
    // in those steps can replace the values the fit is to read.
    rig.s->header.screenFormat = c.perStrip;
    rig.s->header.savedPlotWidth = c.width;
    rig.s->header.savedPlotHeight = c.height;
    FitWindowToHeader(*rig.s, rig.window);
    // The window is painted again before the layout is read, so that the sizes compared belong to
    // the new window size.
    rig.Paint();
    EXPECT_EQ(ui::IsZoomed(rig.window) != 0, c.maximized);
    // A plot of 30000 by 30000 cannot be reached on the screen, so its size is not compared.
    if (c.maximized) continue;
    EXPECT_EQ(rig.layout().plotWidth, c.width);
    // The layout's height is one more than the header's: a kept height of 300 gives a plotHeight
    // of 301.
    EXPECT_EQ(rig.layout().plotHeight - 1, c.height);
    EXPECT_EQ(rig.s->header.savedPlotWidth, c.width) << "the header keeps what is shown";
    EXPECT_EQ(rig.s->header.savedPlotHeight, c.height);
  }

  ui::ShowWindow(rig.window, ui::SW_RESTORE);
  ui::SetWindowPos(rig.window, 0, 20, 30, 640, 480, ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
  // A width of 0 alone counts as no size kept; the height is left as the last row had it.
  rig.s->header.savedPlotWidth = 0;
  FitWindowToHeader(*rig.s, rig.window);
  ui::RECT r{};
  ui::GetWindowRect(rig.window, &r);
  EXPECT_EQ(r.width(), 640) << "no plot size kept: the window stays";
  EXPECT_EQ(r.height(), 480);
}

}  // namespace
}  // namespace kx::acq
