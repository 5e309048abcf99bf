// The toolbox on a disk buffer and published header of the test's own: buttons enabled and
// pressed by the acquisition state; Start/Stop and Open/Close post their commands and hold the
// state they assume for four ticks; no command is sent when the control block names no window;
// the close request 1300 only from its acquisition window; hiding both bars tells the
// acquisition program 1301 and ends; the frame sized to 0, 1 and 2 docked bars; one toolbox
// per desktop; the title taken from the acquisition window.
#include "addons/zezadod/toolbox_app.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "addons/zezadod/tests/support/button_states.h"
#include "addons/zezadod/tests/support/fake_acquisition.h"
#include "common/control_block.h"
#include "common/registered_messages.h"
#include "ui/bus/message_bus.h"
#include "ui/host/scripted_host.h"
#include "ui/window/controls.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/system_metrics.h"

namespace kx::zezadod {
namespace {

using test::FakeAcquisition;

// Runs a real toolbox against the fake acquisition on a scripted host, with no real timer: tick()
// calls the timer handler directly. A test sets the control block or header, ticks so that the
// toolbox reads them, clicks, and then compares the button states or the commands returned by
// take(). Posted messages are delivered only while take() pumps the queue, so a test that posts to
// the frame must call it before checking the effect.
class ToolboxTest : public ::testing::Test {
 protected:
  ToolboxTest() { ui::SetHost(&host_); }
  ~ToolboxTest() override {
    // The toolbox goes first because its driver callbacks point into acq_, and the host goes last
    // because both destroy windows.
    app_.reset();
    acq_.reset();
    ui::SetHost(nullptr);
  }
  void SetUp() override {
    acq_.emplace();
    start();
  }
  void start() {
    app_ = std::make_unique<ToolboxApp>();
    ASSERT_TRUE(ToolboxInitInstance(*app_, {}, acq_->driver()));
  }
  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) OnToolboxTimer(*app_);
  }
  ui::HWND button(ui::UINT id) const { return test::Button(*app_, id); }
  std::set<ui::UINT> enabled() const { return test::EnabledButtons(*app_); }
  std::set<ui::UINT> pressed() const { return test::PressedButtons(*app_); }
  void click(ui::UINT id) { ui::UserClick(button(id)); }
  ui::SIZE frameSize() const {
    ui::RECT r{};
    ui::GetWindowRect(app_->frame->hwnd(), &r);
    return {r.right - r.left, r.bottom - r.top};
  }

  ui::ScriptedHost host_;
  std::optional<FakeAcquisition> acq_;
  std::unique_ptr<ToolboxApp> app_;
};

// Buttons are named by the command they post (the first one of the two-way buttons).
const std::set<ui::UINT> kAll = {AcqCommand::Open, AcqCommand::OpenReferenceFile, AcqCommand::Record,
    AcqCommand::SampleRate, AcqCommand::Channels, AcqCommand::ChannelSettings, AcqCommand::FixedCalibration,
    AcqCommand::InsertCommentedMark, AcqCommand::Compression, AcqCommand::UserPalette, AcqCommand::Grow,
    AcqCommand::Shrink, AcqCommand::WaveformDown10, AcqCommand::WaveformUp10, AcqCommand::Grids, AcqCommand::ScrollMode,
    AcqCommand::OscilloscopeMode, AcqCommand::Command1069};
// The commands still offered once a file is open: kAll without OpenReferenceFile, SampleRate,
// Channels, ChannelSettings and Command1069.
const std::set<ui::UINT> kNotIdle = {AcqCommand::Open, AcqCommand::Record, AcqCommand::FixedCalibration,
    AcqCommand::InsertCommentedMark, AcqCommand::Compression, AcqCommand::UserPalette, AcqCommand::Grow,
    AcqCommand::Shrink, AcqCommand::WaveformDown10, AcqCommand::WaveformUp10, AcqCommand::Grids, AcqCommand::ScrollMode,
    AcqCommand::OscilloscopeMode};

TEST_F(ToolboxTest, ButtonsFollowTheAcquisitionState) {
  struct Case {
    const char* name;
    bool connected, fileOpen, recording, grid, scrolling, triggered;
    std::set<ui::UINT> enabled, pressed;
  };
  std::set<ui::UINT> recordingEnabled = kNotIdle;
  // While recording, Open is disabled as well, yet it still shows pressed because the file is
  // open.
  recordingEnabled.erase(AcqCommand::Open);
  for (const Case& c : {
           Case{"disconnected", false, true, true, true, true, false, {}, {}},
           Case{"idle", true, false, false, false, true, false, kAll, {AcqCommand::ScrollMode}},
           Case{"file open",
                true,
                true,
                false,
                true,
                false,
                false,
                kNotIdle,
                {AcqCommand::Open, AcqCommand::Grids, AcqCommand::OscilloscopeMode}},
           Case{"recording",
                true,
                true,
                true,
                false,
                false,
                true,
                recordingEnabled,
                {AcqCommand::Open, AcqCommand::Record, AcqCommand::Command1069}},
       }) {
    SCOPED_TRACE(c.name);
    acq_->connected = c.connected;
    acq_->set(c.fileOpen, c.recording);
    // With scrolling off, the triggered flag decides which mode button is pressed:
    // OscilloscopeMode when it is clear, Command1069 when it is set.
    acq_->setDisplay(c.grid, c.scrolling, c.triggered);
    tick();
    EXPECT_EQ(enabled(), c.enabled);
    // A disconnected toolbox keeps the pressed states it last read.
    if (c.connected) {
      EXPECT_EQ(pressed(), c.pressed);
    }
  }
  // One of the four cases is disconnected and gets a single tick, so exactly one attempt is
  // counted in maps without an unmap.
  EXPECT_EQ(acq_->maps, acq_->unmaps + 1) << "every mapping is released; the failed one maps nothing";
  EXPECT_TRUE(acq_->take().empty()) << "polls post nothing";
}

// The fake never reacts to a command, so the control block keeps contradicting the state the
// toolbox assumed. That makes the end of the hold visible as a button flipping back.
TEST_F(ToolboxTest, StartStopAndOpenClosePostAndHoldTheirStateForFourTicks) {
  acq_->set(true, false);
  tick();
  click(ID_START_STOP);
  EXPECT_EQ(acq_->take(), (std::vector<std::pair<ui::HWND, ui::UINT>>{{acq_->window, AcqCommand::Record}}));
  EXPECT_TRUE(pressed().count(AcqCommand::Record));
  tick(4);  // the acquisition program has not acted yet: the pressed state holds
  EXPECT_TRUE(pressed().count(AcqCommand::Record));
  tick();
  EXPECT_FALSE(pressed().count(AcqCommand::Record)) << "the fifth tick reads the control block again";

  // The previous hold has run out, so a single tick is enough to read the recording flag, and the
  // same button now posts Stop.
  acq_->set(true, true);
  tick();
  click(ID_START_STOP);
  EXPECT_EQ(acq_->take(), (std::vector<std::pair<ui::HWND, ui::UINT>>{{acq_->window, AcqCommand::Stop}}));
  EXPECT_FALSE(pressed().count(AcqCommand::Record));
  EXPECT_TRUE(enabled().count(AcqCommand::Record)) << "Stop greys nothing";
  tick(4);
  EXPECT_FALSE(pressed().count(AcqCommand::Record));
  tick();
  // The fifth tick reads the flag, which is still set, and the button is pressed again.
  EXPECT_TRUE(pressed().count(AcqCommand::Record));

  acq_->set(true, false);
  tick();
  click(ID_OPEN_CLOSE);
  // The file is closed in the control block right after the click, and the one tick that follows
  // still falls within the hold. Both sources agree on closed, so the second click must post Open.
  acq_->set(false, false);
  tick();
  click(ID_OPEN_CLOSE);  // held as closed: the next click opens
  EXPECT_EQ(acq_->take(), (std::vector<std::pair<ui::HWND, ui::UINT>>{{acq_->window, AcqCommand::Close},
                                                                      {acq_->window, AcqCommand::Open}}));
}

TEST_F(ToolboxTest, OtherButtonsPostTheirCommands) {
  acq_->set(false, false);
  acq_->setDisplay(false, false, false);
  tick();
  std::vector<std::pair<ui::HWND, ui::UINT>> expected;
  for (const ToolboxButton& b : ToolboxButtons()) {
    // These two choose their command by the current state, so b.posts alone does not tell what a
    // click sends.
    if (b.id == ID_OPEN_CLOSE || b.id == ID_START_STOP) continue;
    click(b.id);
    expected.emplace_back(acq_->window, b.posts);
  }
  // Comparing whole vectors also checks the order and that each click posts exactly one command.
  EXPECT_EQ(acq_->take(), expected);
  EXPECT_TRUE(pressed().count(AcqCommand::Grids)) << "Grid assumes the grid shown";
  EXPECT_TRUE(pressed().count(AcqCommand::ScrollMode)) << "Scroll Mode assumes scrolling";
  EXPECT_FALSE(pressed().count(AcqCommand::OscilloscopeMode));
}

// The acquisition program started again (a new window) since the last poll: a click goes to the
// window its control block names now, not to the old one, where it would be lost.
TEST_F(ToolboxTest, AClickBeforeThePollReachesTheProgramStartedAgain) {
  acq_->set(false, false);
  tick();
  // No tick follows, so a window handle remembered from the last poll would still name the old
  // window.
  acq_->setWindow(acq_->other);
  for (const ui::UINT id : {ID_OPEN_CLOSE, ID_START_STOP, ID_CALIBRATION, ID_GRID, ID_SCROLL}) {
    click(id);
    const std::vector<std::pair<ui::HWND, ui::UINT>> posted = acq_->take();
    // Both windows record into the same list, so a size of one also rules out a second copy sent
    // to the old window.
    ASSERT_EQ(posted.size(), 1u) << id;
    EXPECT_EQ(posted[0].first, acq_->other) << id;
  }
}

TEST_F(ToolboxTest, WithoutANamedWindowNoCommandIsSentAnywhere) {
  // Only the window handle is cleared; mapping the buffer still succeeds, which is why the buttons
  // stay enabled.
  acq_->setWindow(0);
  acq_->set(true, false);
  tick();
  EXPECT_TRUE(enabled().count(AcqCommand::Record)) << "still connected";
  click(ID_START_STOP);
  click(ID_CALIBRATION);
  EXPECT_TRUE(acq_->take().empty()) << "no broadcast to every window";
}

TEST_F(ToolboxTest, CloseRequestOnlyFromItsAcquisitionWindow) {
  tick();
  const ui::UINT slave = ui::RegisterWindowMessage(std::string(kKivrelSlaveMessage));
  const ui::HWND frame = app_->frame->hwnd();
  // The sender is identified by lParam, here the second window, which the control block does not
  // name.
  ui::PostMessage(frame, slave, AcqCommand::AcquisitionClosing, static_cast<ui::LPARAM>(acq_->other));
  ui::PostMessage(frame, slave, AcqCommand::ToolbarClosing, 0);
  // Called only to deliver the two posted messages; without it the check below would pass before
  // the frame had seen them.
  acq_->take();
  EXPECT_TRUE(ui::IsWindow(frame)) << "a close request from another window and other commands are ignored";
  ui::PostMessage(frame, slave, AcqCommand::AcquisitionClosing, static_cast<ui::LPARAM>(acq_->window));
  // The same take() delivers the request and collects the answer it causes, because it pumps until
  // the queue is empty.
  EXPECT_EQ(acq_->take(), (std::vector<std::pair<ui::HWND, ui::UINT>>{{acq_->window, AcqCommand::ToolbarClosing}}));
  EXPECT_FALSE(ui::IsWindow(frame));
}

TEST_F(ToolboxTest, HidingBothBarsTellsTheAcquisitionAndEnds) {
  tick();
  // With the format bar still visible, the tick must neither report nor end anything.
  app_->control->Show(false);
  tick();
  EXPECT_TRUE(acq_->take().empty());
  app_->format->Float(100, 100);
  ui::SendMessage(app_->format->hwnd(), ui::WM_CLOSE, 0, 0);  // the floating bar's close box hides it
  EXPECT_FALSE(app_->format->visible());
  // Hiding alone does not end the toolbox; the next tick finds both bars hidden and closes the
  // frame.
  tick();
  EXPECT_EQ(acq_->take(), (std::vector<std::pair<ui::HWND, ui::UINT>>{{acq_->window, AcqCommand::ToolbarClosing},
                                                                      {acq_->window, AcqCommand::ToolbarClosing}}))
      << "once on hiding, once from the frame's end";
  EXPECT_FALSE(ui::IsWindow(app_->frame->hwnd()));
}

TEST_F(ToolboxTest, FrameFitsTheDockedBars) {
  const int fx = ui::GetSystemMetrics(ui::SM_CXFRAME), fy = ui::GetSystemMetrics(ui::SM_CYFRAME);
  const int caption = ui::GetSystemMetrics(ui::SM_CYCAPTION);
  struct Case { bool floatControl, floatFormat; int width, height; };
  // Each docked bar adds 40 to the height: 80 for two, 40 for one, 0 for none. The width is 258
  // with a bar docked and 150 with none. The last case repeats the first to check that docking
  // again restores the size.
  for (const Case& c : {Case{false, false, 258 + 2 * fx, caption + 80 + 2 * fy + 1},
                        Case{false, true, 258 + 2 * fx, caption + 40 + 2 * fy + 1},
                        Case{true, true, 150 + 2 * fx, caption + 2 * fy + 1},
                        Case{false, false, 258 + 2 * fx, caption + 80 + 2 * fy + 1}}) {
    if (c.floatControl) app_->control->Float(0, 0); else app_->control->Dock();
    if (c.floatFormat) app_->format->Float(0, 50); else app_->format->Dock();
    // The frame is measured after a tick, once the timer handler has run with the new docking
    // state.
    tick();
    EXPECT_EQ(frameSize().cx, c.width);
    EXPECT_EQ(frameSize().cy, c.height);
    ui::MINMAXINFO info;
    ui::SendMessage(app_->frame->hwnd(), ui::WM_GETMINMAXINFO, 0, reinterpret_cast<ui::LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.y, c.height) << "the user cannot resize it";
    EXPECT_EQ(info.ptMaxTrackSize.x, c.width);
  }
  EXPECT_TRUE(ui::IsTopmost(app_->frame->hwnd()));
}

TEST_F(ToolboxTest, OneToolboxPerDesktopAndTheTitleOfTheAcquisition) {
  ToolboxApp second;
  // Tried before the first tick, while the running toolbox still has its starting title; the tick
  // below replaces that title with the acquisition window's.
  EXPECT_FALSE(ToolboxInitInstance(second, {}, acq_->driver())) << "a toolbox titled \"Kivrel ZezaDod\" is on screen";
  tick();
  EXPECT_EQ(ui::GetWindowText(app_->frame->hwnd()), "KX-913 COM3");
}

TEST(ToolboxCommandLine, TheLibraryNamedByTheTail) {
  EXPECT_EQ(LibraryFromCommandLine(""), "kx2s32.dll");
  EXPECT_EQ(LibraryFromCommandLine("KX103NT.DLL"), "KX103NT.DLL");
  // 31 characters is the longest plain name accepted; one more yields an empty string.
  EXPECT_EQ(LibraryFromCommandLine(std::string(31, 'a')), std::string(31, 'a'));
  EXPECT_EQ(LibraryFromCommandLine(std::string(32, 'a')), "") << "a name that does not fit loads nothing";
  const std::string copy = "/run/user/1000/kxsuite/instances/libkx105nt.so";
  // This path has 46 characters and is still returned whole, so the limit of 31 does not apply to
  // it.
  EXPECT_EQ(LibraryFromCommandLine(copy), copy) << "the acquisition program's driver copy of a USB instance";
}

}  // namespace
}  // namespace kx::zezadod
