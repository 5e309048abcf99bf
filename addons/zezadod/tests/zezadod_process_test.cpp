// ZEZADOD beside the acquisition program recording from the simulated instrument. The program
// starts the real toolbox, found beside it (View > ZezaDod), whose Start/Stop button records and stops, and which
// ends on the program's close request; then a toolbox in this process, bound to the same driver
// instance, shows the program's states: file open, recording (held for four ticks after Start),
// idle after Open/Close, and all buttons grey once the program has ended. The recordings it
// started and stopped must be in the data file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include <signal.h>

#include "acquisition/ids/command_ids.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/running_acquisition.h"
#include "acquisition/tests/support/started_window.h"
#include "addons/zezadod/tests/support/button_states.h"
#include "addons/zezadod/toolbox_app.h"
#include "ui/host/scripted_host.h"
#include "ui/window/controls.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"

namespace kx::zezadod {
namespace {

using acq::test::kLong;
using acq::test::RunningAcquisition;

void Pump() {
  ui::MSG msg;
  while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) ui::DispatchMessage(&msg);
}

class ZezadodProcess : public ::testing::Test {
 protected:
  ZezadodProcess() { ui::SetHost(&host_); }
  ~ZezadodProcess() override {
    app_.reset();
    // A toolbox outlives its program; one left by a failed test is closed.
    if (const ui::HWND toolbox = startedToolbox_.find()) {
      ui::PostMessage(toolbox, ui::WM_CLOSE, 0, 0);
      kx::testing::WaitUntil(kLong, [this] { return startedToolbox_.find() == 0; });
    }
    acq_.reset();
    ui::SetHost(nullptr);
  }

  ui::HWND button(ui::UINT id) const { return test::Button(*app_, id); }
  std::set<ui::UINT> enabled() const { return test::EnabledButtons(*app_); }
  std::set<ui::UINT> pressed() const { return test::PressedButtons(*app_); }
  // Waits until the recording has grown the data file by some samples.
  void WaitForSamples() {
    const auto size = [&] {
      std::error_code ec;
      const auto bytes = std::filesystem::file_size(acq_->dataFile(), ec);
      return ec ? std::uintmax_t{0} : bytes;
    };
    const std::uintmax_t before = size();
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return size() >= before + 4096; }));
  }
  // The program started with room for two recordings, and the toolbox it starts (View > ZezaDod).
  void StartWithToolbox(ui::HWND& toolbox) {
    acq_.emplace(19, work_.path());
    ASSERT_TRUE(acq_->ready());
    acq_->setFileSize("8192");
    ASSERT_NO_FATAL_FAILURE(acq_->start());
    acq_->command(acq::kCmdToolbar);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return (toolbox = startedToolbox_.find()) != 0; })) << acq_->boxes();
  }
  // Ticks the toolbox until `done` holds.
  template <typename Done>
  bool TicksUntil(Done done) {
    return kx::testing::WaitUntil(kLong, [&] {
      OnToolboxTimer(*app_);
      Pump();
      return done();
    });
  }

  ui::ScriptedHost host_;
  kxtest::TempFolder work_;
  std::optional<RunningAcquisition> acq_;
  std::unique_ptr<ToolboxApp> app_;
  // The toolbox the program starts (another process), 0 when none is open.
  acq::test::StartedWindow startedToolbox_{[this] { return acq_ ? acq_->pid() : 0; }, kFrameClass};
};

const std::set<ui::UINT> kIdle = {101, 102, 105, 202, 203, 204, 205, 208, 209, 307, 502, 505, 508, 510, 1065, 1067, 1068, 1069};
const std::set<ui::UINT> kFileOpen = {101, 105, 205, 208, 209, 307, 502, 505, 508, 510, 1065, 1067, 1068};
const std::set<ui::UINT> kRecording = {105, 205, 208, 209, 307, 502, 505, 508, 510, 1065, 1067, 1068};

TEST_F(ZezadodProcess, RemoteControlsARecordingAcquisitionAndFollowsItsState) {
  acq_.emplace(19, work_.path());
  ASSERT_TRUE(acq_->ready());
  acq_->setFileSize("8192");  // room for both recordings: a full file would stop them
  ASSERT_NO_FATAL_FAILURE(acq_->start());

  // The program starts the real toolbox with its library; it connects and takes the title.
  acq_->command(acq::kCmdToolbar);
  ui::HWND toolbox = 0;
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return (toolbox = startedToolbox_.find()) != 0; })) << acq_->boxes();
  // It reads the program's state as it starts: its Start/Stop button works at once.
  ASSERT_TRUE(ui::PostMessage(toolbox, ui::WM_COMMAND, ID_START_STOP, 0));
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return acq_->storing(); }));
  const std::string title = ui::GetWindowText(acq_->window()).substr(0, 31);
  EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return ui::GetWindowText(toolbox) == title; })) << "a poll takes its title";
  ASSERT_NO_FATAL_FAILURE(WaitForSamples());
  ASSERT_NO_FATAL_FAILURE(acq_->waitIdle());
  ASSERT_TRUE(ui::PostMessage(toolbox, ui::WM_COMMAND, ID_START_STOP, 0));
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !acq_->recording(); }));
  ASSERT_NO_FATAL_FAILURE(acq_->waitIdle());
  acq_->command(acq::kCmdToolbar);  // off: the program's close request ends the toolbox
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return startedToolbox_.find() == 0; }));

  // A toolbox in this process on the same instance, named as the program names it (found in
  // the system folder): the file is still open.
  const char* before = std::getenv("KX_SYSTEM_DIR");
  const std::string saved = before ? before : "";
  ::setenv("KX_SYSTEM_DIR", acq_->instance().folder.c_str(), 1);
  app_ = std::make_unique<ToolboxApp>();
  const bool started = ToolboxInitInstance(*app_, {acq_->libraryName()});
  if (saved.empty()) {
    ::unsetenv("KX_SYSTEM_DIR");
  } else {
    ::setenv("KX_SYSTEM_DIR", saved.c_str(), 1);
  }
  ASSERT_TRUE(started);
  ASSERT_TRUE(app_->driver.library) << "the instance's library loads by its name";
  ASSERT_TRUE(TicksUntil([&] { return enabled() == kFileOpen; })) << ::testing::PrintToString(enabled());
  EXPECT_TRUE(pressed().count(101));
  EXPECT_FALSE(pressed().count(105));
  const std::size_t modes = pressed().count(1067) + pressed().count(1068) + pressed().count(1069);
  EXPECT_EQ(modes, 1u) << "one display mode shows pressed";

  ui::UserClick(button(ID_START_STOP));  // Record, appended to the same file
  EXPECT_TRUE(pressed().count(105)) << "shown recording at once";
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return acq_->storing(); }));
  ASSERT_TRUE(TicksUntil([&] { return enabled() == kRecording && pressed().count(105) == 1; }))
      << ::testing::PrintToString(enabled()) << " recording " << acq_->recording() << " storing " << acq_->storing()
      << " file " << recordingPathText(acq_->cb()) << " " << acq_->boxes();
  ASSERT_NO_FATAL_FAILURE(WaitForSamples());
  ASSERT_NO_FATAL_FAILURE(acq_->waitIdle());
  ui::UserClick(button(ID_START_STOP));  // Stop: held as stopped for four ticks, whatever the program does
  for (int tick = 0; tick < kSkipTicksAfterCommand; ++tick) {
    OnToolboxTimer(*app_);
    EXPECT_FALSE(pressed().count(105));
  }
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !acq_->recording(); }));
  ASSERT_NO_FATAL_FAILURE(acq_->waitIdle());
  ASSERT_TRUE(TicksUntil([&] { return enabled() == kFileOpen && pressed().count(105) == 0; }));

  ui::UserClick(button(ID_OPEN_CLOSE));  // Close
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(acq_->cb()).empty(); }));
  ASSERT_TRUE(TicksUntil([&] { return enabled() == kIdle; }));
  EXPECT_FALSE(pressed().count(101));

  const acq::test::ReadDataFile f = acq::test::ReadDataFileAt(acq_->dataFile());
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  EXPECT_GT(f.scans.size(), 0u);
  std::size_t starts = 0;
  for (const acq::test::ReadMark& m : f.marks) starts += m.stamp ? 1 : 0;
  EXPECT_EQ(starts, 2u) << "one recording from each toolbox";

  acq_->exit();
  acq_.reset();  // this test's own view of the disk buffer goes too: no process holds it now
  ASSERT_TRUE(TicksUntil([&] { return enabled().empty(); })) << "disconnected: every button grey";
  EXPECT_TRUE(ui::IsWindow(app_->frame->hwnd())) << "the toolbox stays open";
}

// The program killed while its toolbox runs: the toolbox keeps the driver instance loaded, and
// with it the device the killed program had opened. The next start opens the device without
// asking the user to end another program (none runs) and records as before.
TEST_F(ZezadodProcess, TheProgramStartedAgainAfterItWasKilledOpensTheDeviceWithoutAQuestion) {
  ui::HWND toolbox = 0;
  ASSERT_NO_FATAL_FAILURE(StartWithToolbox(toolbox));
  const std::string title = ui::GetWindowText(acq_->window()).substr(0, 31);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return ui::GetWindowText(toolbox) == title; })) << "it serves the program";
  ASSERT_NO_FATAL_FAILURE(acq_->kill());
  // The killed program's helpers end by themselves; the toolbox stays, holding the instance.
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return acq_->killedProgramsHelpersEnded(); }));
  ASSERT_EQ(startedToolbox_.find(), toolbox);

  acq_->setBoxAnswers("2");  // a question to end another program would be cancelled: the start fails
  ASSERT_NO_FATAL_FAILURE(acq_->start());
  EXPECT_EQ(acq_->boxes(), "");
  ASSERT_TRUE(ui::PostMessage(toolbox, ui::WM_COMMAND, ID_START_STOP, 0));  // it serves the new program
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return acq_->storing(); }));
  ASSERT_NO_FATAL_FAILURE(WaitForSamples());
  ASSERT_NO_FATAL_FAILURE(acq_->waitIdle());
  acq_->exit();
  const acq::test::ReadDataFile f = acq::test::ReadDataFileAt(acq_->dataFile());
  EXPECT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  EXPECT_GT(f.scans.size(), 0u);
}

// The toolbox killed while the program records: View > ZezaDod starts a new one without a
// message, it takes the program's title, and its Start/Stop button stops the recording, which is
// in the file whole.
TEST_F(ZezadodProcess, AToolboxKilledWhileTheProgramRecordsIsStartedAgainAndServesIt) {
  ui::HWND toolbox = 0;
  ASSERT_NO_FATAL_FAILURE(StartWithToolbox(toolbox));
  ASSERT_TRUE(ui::PostMessage(toolbox, ui::WM_COMMAND, ID_START_STOP, 0));
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return acq_->storing(); }));
  ASSERT_NO_FATAL_FAILURE(WaitForSamples());

  std::optional<plat::ProcessRef> killed;
  for (const std::int32_t child : acq::test::ChildProcessIds(acq_->pid()))
    if (ui::FindProcessWindow(child, kFrameClass, "") == toolbox) killed = plat::ProcessRefFromPid(child);
  ASSERT_TRUE(killed);
  ASSERT_EQ(::kill(killed->pid, SIGKILL), 0);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !plat::IsProcessAlive(*killed); }));

  acq_->command(acq::kCmdToolbar);
  // A new toolbox process (its window may take the killed one's handle again).
  ui::HWND again = 0;
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
    for (const std::int32_t child : acq::test::ChildProcessIds(acq_->pid()))
      if (child != killed->pid && (again = ui::FindProcessWindow(child, kFrameClass, "")) != 0) return true;
    return false;
  })) << acq_->boxes();
  const std::string title = ui::GetWindowText(acq_->window()).substr(0, 31);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return ui::GetWindowText(again) == title; })) << "it serves the program";
  ASSERT_TRUE(acq_->storing()) << "the recording went on";
  ASSERT_TRUE(ui::PostMessage(again, ui::WM_COMMAND, ID_START_STOP, 0));
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !acq_->recording(); }));
  EXPECT_EQ(acq_->boxes(), "");
  ASSERT_NO_FATAL_FAILURE(acq_->waitIdle());
  acq_->exit();
  const acq::test::ReadDataFile f = acq::test::ReadDataFileAt(acq_->dataFile());
  EXPECT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  EXPECT_GT(f.scans.size(), 0u);
}

}  // namespace
}  // namespace kx::zezadod
