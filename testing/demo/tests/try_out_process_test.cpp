// The README's try-out lines as a user runs them (scripts/try, headless, the build left out): the
// acquisition program on a simulated instrument with the XY viewer and the toolbox attached beside
// it; the playback program on the demo's recording; the device manager finding the stand-alone
// logger kxsim plays on the loopback network, that logger's status and a card upload, and the
// memory-card edition showing the uploaded copy. Each waits for states, never for time to pass.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "acquisition/window/main_window.h"
#include "addons/zezadod/toolbox.h"
#include "addons/zezadod/toolbox_app.h"
#include "devicemanager/card/card_range.h"
#include "devicemanager/card/status_dialog.h"
#include "devicemanager/card/upload_dialogs.h"
#include "devicemanager/desk/main_form.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/tests/support/child_process.h"
#include "platform/ticks.h"
#include "playback/window/program/program_state.h"
#include "playback/window/file/save_prompts.h"
#include "sim/demo_logger.h"
#include "testing/devicemanager/desk_fixture.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kWaitMs = 60000;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Polls until `done` holds; false after kWaitMs.
template <typename Pred>
bool WaitFor(Pred done) {
  const std::uint64_t end = plat::GetTickCount64() + kWaitMs;
  while (!done()) {
    if (plat::GetTickCount64() > end) return false;
    plat::Sleep(20);
  }
  return true;
}

// The first number after `before` in `text`, or 0.
int NumberAfter(const std::string& text, const std::string& before) {
  const auto at = text.find(before);
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + before.size());
}

// A child of process `parent` running `program`, from /proc; 0 while there is none.
int ChildRunning(int parent, const std::string& program) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;  // not a process
    const std::string stat = Contents(entry.path().string() + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos || stat.substr(stat.find('(') + 1, close - stat.find('(') - 1) != program) continue;
    if (std::atoi(stat.c_str() + close + 4) == parent) return std::atoi(entry.path().filename().c_str());
  }
  return 0;
}

// scripts/try <what> in a folder of the test's own: headless, on the programs the test build made,
// message boxes recorded in boxes.txt there.
class TryOut : public kx::dm::test::DeskFixture {
 protected:
  TryOut() {
    const char* bin = std::getenv("KX_BIN_DIR");
    bin_ = bin && *bin ? std::string(bin) + "/" : plat::ProgramFolder();
    ::setenv("BUILD_DIR", (fs::path(bin_) / "..").lexically_normal().c_str(), 1);
    ::setenv("KX_TRY_BUILT", "1", 1);
    ::setenv("KX_UI_HOST", "script", 1);
    ::setenv("KX_UI_BOX_RECORD", (work_ / "boxes.txt").c_str(), 1);
    ::setenv("KX_CONFIG_DIR", (work_ / "config").c_str(), 1);
    // The playback programs ask whether to save before they close: no.
    ::setenv("KX_UI_DIALOG_ANSWERS", ("EXITSVBOX:" + std::to_string(kx::pb::kNoSave)).c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
  }
  ~TryOut() override {
    if (script_ && plat::IsProcessAlive(*script_)) kxtest::killAndReap(*script_);
  }

  void run(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/bin/bash", std::string(KX_SOURCE_DIR) + "/scripts/try"};
    argv.insert(argv.end(), args.begin(), args.end());
    plat::SpawnOptions options;
    options.workingDir = work_.path();
    options.logFile = work_ / "try.txt";
    script_ = kxtest::spawnTiedToTest(argv, options);
    ASSERT_TRUE(script_);
  }
  std::string said() const { return Contents(work_ / "try.txt"); }
  bool saidLine(const std::string& text) { return WaitFor([&] { return said().find(text) != std::string::npos; }); }
  // The script's end: its exit code, or -1 when it did not end.
  int ended() {
    if (plat::WaitForProcess(*script_, static_cast<plat::DWORD>(kWaitMs)) != plat::WAIT_OBJECT_0) return -1;
    const int code = static_cast<int>(plat::GetExitCodeProcess(*script_));
    script_.reset();
    return code;
  }
  // The top-level window of process `pid` with class `cls` (any class when empty), once shown.
  ui::HWND windowOf(int pid, const std::string& cls) {
    ui::HWND w = 0;
    WaitFor([&] { return (w = ui::FindProcessWindow(pid, cls, "")) != 0 || !plat::ProcessRefFromPid(pid); });
    return w;
  }
  // The message boxes the programs showed (the record's lines that name no dialog).
  std::string boxes() const {
    std::string shown;
    std::istringstream record(Contents(work_ / "boxes.txt"));
    for (std::string line; std::getline(record, line);)
      if (line.rfind("DIALOG|", 0) != 0) shown += line + "\n";
    return shown;
  }
  // Waits until the window's title holds `text` (a program names its file once it opened it).
  bool titleShows(ui::HWND window, const std::string& text) {
    return WaitFor([&] { return ui::GetWindowText(window).find(text) != std::string::npos; });
  }

  kxtest::EnvironmentGuard environment_{"BUILD_DIR",     "KX_TRY_BUILT", "KX_UI_HOST",           "KX_UI_BOX_RECORD",
                                        "KX_CONFIG_DIR", "DISPLAY",      "WAYLAND_DISPLAY",      "KX_UI_DIALOG_ANSWERS"};
  kxtest::TempFolder work_;
  std::string bin_;
  std::optional<plat::ProcessRef> script_;
};

// KX361ANT records from the simulated instrument with PAIRVIEW attached to its driver instance and
// the ZEZADOD it started; closing its window ends the run and both of them.
TEST_F(TryOut, AcquisitionRunsWithTheViewerAndTheToolboxBesideItUntilItsWindowCloses) {
  ASSERT_NO_FATAL_FAILURE(run({"acquisition"}));
  ASSERT_TRUE(saidLine("ZEZADOD started")) << said();
  const int acquisition = NumberAfter(said(), "KX361ANT started (pid ");
  const int viewer = NumberAfter(said(), "PAIRVIEW started (pid ");
  const ui::HWND main = windowOf(acquisition, kx::acq::kMainWindowClass);
  ASSERT_NE(main, 0u) << said();
  // Attached: a viewer that cannot link to the instance says so and ends.
  EXPECT_NE(windowOf(viewer, "PairviewFrame"), 0u) << said();
  const std::string messages = [&] {
    for (const auto& entry : fs::directory_iterator(work_.path()))
      if (entry.path().filename().string().rfind("kxrecord-", 0) == 0) return Contents(entry.path() / "messages.txt");
    return std::string();
  }();
  EXPECT_EQ(messages, "") << "no program had anything to complain about";
  EXPECT_TRUE(plat::ProcessRefFromPid(viewer));
  // By its class: the toolbox's title follows the acquisition window's between its paints.
  EXPECT_NE(ui::FindWindow(kx::zezadod::kFrameClass, ""), 0u);

  ui::PostMessage(main, ui::WM_CLOSE, 0, 0);
  EXPECT_EQ(ended(), 0) << said();
  EXPECT_NE(said().find("KX361ANT ended"), std::string::npos) << said();
  for (const int pid : {acquisition, viewer}) EXPECT_FALSE(plat::ProcessRefFromPid(pid)) << pid;
  EXPECT_TRUE(WaitFor([] { return ui::FindWindow(kx::zezadod::kFrameClass, "") == 0; })) << "the toolbox ended";
}

// The playback program on the newest recording the demo left in the current folder.
TEST_F(TryOut, PlaybackShowsTheDemosRecording) {
  plat::SpawnOptions options;
  options.workingDir = work_.path();
  options.logFile = work_ / "demo.txt";
  const auto demo = plat::SpawnProcess({bin_ + "kxrecord", "3"}, options);
  ASSERT_TRUE(demo);
  ASSERT_EQ(plat::WaitForProcess(*demo, static_cast<plat::DWORD>(kWaitMs)), plat::WAIT_OBJECT_0);
  ASSERT_EQ(plat::GetExitCodeProcess(*demo), 0u) << Contents(work_ / "demo.txt");

  ASSERT_NO_FATAL_FAILURE(run({"playback"}));
  const ui::HWND window = windowOf(script_->pid, kx::pb::kPlaybackClass);  // the script becomes KIVREL32
  ASSERT_NE(window, 0u) << said() << boxes();
  EXPECT_TRUE(titleShows(window, "RUN1.KVR")) << ui::GetWindowText(window);
  ui::PostMessage(window, ui::WM_CLOSE, 0, 0);
  EXPECT_EQ(ended(), 0) << said();
  EXPECT_EQ(boxes(), "");
}

// UnitDesk finds the logger kxsim plays on the loopback network; the logger answers the status
// query and a card upload, and KPVCARD shows the uploaded copy.
TEST_F(TryOut, UnitDeskFindsTheNetworkLoggerWhoseCardUploadKpvcardShows) {
  ASSERT_NO_FATAL_FAILURE(run({"unitdesk"}));
  ASSERT_TRUE(saidLine("UnitDesk in ")) << said();
  const int port = NumberAfter(said(), " on 127.0.0.1:");
  ASSERT_GT(port, 0) << said();
  const std::string folder = work_ / ("unitdesk-" + std::to_string(script_->pid));
  // Discovery found the logger: its device folder, named after its serial number.
  ASSERT_TRUE(WaitFor([&] { return fs::exists(folder + "/" + kx::sim::DemoLoggerConfig().serialNumber); }))
      << said() << boxes();
  int unitDesk = 0;
  ASSERT_TRUE(WaitFor([&] { return (unitDesk = ChildRunning(script_->pid, "UnitDesk")) != 0; }));
  ui::HWND form = 0;
  ASSERT_TRUE(WaitFor([&] { return (form = ui::FindProcessWindow(unitDesk, "", kx::dm::kNormalCaption)) != 0; }));

  // The device functions on that logger, as the device manager runs them for its row.
  using ui::test::Click;
  using ui::test::Script;
  using ui::test::Type;
  state_.SelectedAddress = 0x7F000001;
  state_.TimeoutMs = 5000;
  kx::dm::TMyGlobals entry;
  entry.portType = kx::dm::PORT_TCP;
  entry.address = 0x7F000001;
  entry.tcpPortText = std::to_string(port);
  entry.firmwareRevision = 2.07;
  entry.description = kx::sim::DemoLoggerConfig().description;
  host_.scriptDialog(Script(kx::dm::kStatusTemplate, {"OK"}));
  kx::dm::ShowStatusDialog(0, *transport_, entry);
  const auto& status = host_.dialogs().back().final;
  EXPECT_EQ(status.at(kx::dm::kStatusValue + 1).text, "Standby");
  EXPECT_EQ(status.at(kx::dm::kStatusValue + kx::dm::kStatusFirmwareRow).text, "2.07");

  // Saved where the device manager's Upload Data saves it: its program folder.
  const std::string copy = folder + "/LOG00001.KVD";
  xport_.Host = "127.0.0.1";
  xport_.Port = static_cast<std::uint16_t>(port);
  xport_.ReadTimeout = 5000;
  ASSERT_TRUE(xport_.Connect(5000));
  host_.scriptDialog(Script(kx::dm::kFileListTemplate, {Click(kx::dm::kFileListUpload), "Cancel"}));
  host_.scriptDialog(Script(kx::dm::kSelectFileTemplate, {Type(kx::dm::kRangePathEdit, copy), "OK"}));
  kx::dm::ShowCardFileList(0, *transport_, entry, 1);
  EXPECT_TRUE(host_.boxes().empty()) << host_.boxes().front().request.text;
  // A minute of two channels at 100 scans per second, after its header.
  EXPECT_EQ(fs::file_size(copy), 1536u + 6000u * 2u * 2u);

  xport_.Disconnect();
  ui::PostMessage(form, ui::WM_CLOSE, 0, 0);
  EXPECT_EQ(ended(), 0) << said();

  ASSERT_NO_FATAL_FAILURE(run({"card"}));
  const ui::HWND card = windowOf(script_->pid, kx::pb::kPlaybackClass);
  ASSERT_NE(card, 0u) << said() << boxes();
  EXPECT_TRUE(titleShows(card, "LOG00001.KVD")) << ui::GetWindowText(card);
  ui::PostMessage(card, ui::WM_CLOSE, 0, 0);
  EXPECT_EQ(ended(), 0) << said();
  EXPECT_EQ(boxes(), "");
}

}  // namespace
