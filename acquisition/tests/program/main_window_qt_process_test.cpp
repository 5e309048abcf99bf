// The main window under the Qt host (offscreen): the program started in this process against
// the simulated instrument, the real driver copy and server; once it scans, its window with the
// menu bar is saved as a PNG, then closed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "acquisition/messages/program_strings.h"
#include "acquisition/tests/support/instrument_setup.h"
#include "acquisition/view/program_display.h"
#include "acquisition/window/main_window.h"
#include "acquisition/window/program_entry.h"
#include "testing/server/acquisition_double.h"
#include "testing/server/server_session.h"
#include "platform/file.h"
#include "platform/tests/support/child_process.h"
#include "sim/family_profile.h"
#include "sim/port_runner.h"
#include "ui/qt/qt_host.h"
#include "ui/qt/testing/dialog_gallery.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/string_table.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

TEST(MainWindowQt, ShowsTheWindowWithItsMenuBar) {
  std::optional<sim::PortRunner> runner;
  const int port = kx::testing::RunOnFreePort(runner, kx::testing::SessionPort(9), *sim::profileFor('-'));
  ASSERT_GT(port, 0);
  const kx::testing::InstanceFolder instance = kx::testing::PrepareInstance(port, false);
  const std::string code(instance.code.text());
  // Stand-ins for the outside helpers that end at once, so no warning box waits for a person.
  for (const char* helper : {"KXCMP", "KVRDK"}) {
    std::filesystem::copy_file("/bin/true", instance.folder + helper + code,
                               std::filesystem::copy_options::overwrite_existing);
  }
  kxtest::TempFolder work;
  test::InstrumentSetup setup;
  setup.comPort = static_cast<std::uint8_t>(port);
  kx::test::writeBytes(work / "DIZERARO.BIN", test::ParameterFileFor(setup));
  char saved[4096];
  ASSERT_TRUE(::getcwd(saved, sizeof saved));
  ASSERT_EQ(::chdir(work.path().c_str()), 0);

  ui::QtHost host;
  RegisterProgramStrings();
  const std::string png = work / "main_window.png";
  bool saved_png = false;
  ui::gallery::Gallery gallery(host, "KX361ANT");
  int clientWidth = 0;
  host.setIdleHook([&](ui::HWND modal) {
    const ProgramState& s = Program();
    // The only dialog after the close is the exit question: a person answers OK.
    if (modal != 0 && saved_png) ui::PostMessage(modal, ui::WM_COMMAND, ui::IDOK, 0);
    if (modal != 0 || saved_png || !s.scanStarted || s.mainWindow == 0) return;
    const auto* cb = s.controlBlock();
    if (cb == nullptr || atomicWriteIndex(*const_cast<AcquisitionControlBlock*>(cb)).load() == 0) return;
    saved_png = host.saveWindowPng(s.mainWindow, png);
    gallery.showWindow(s.mainWindow, "main_window");
    ui::RECT client{};
    ui::GetClientRect(s.mainWindow, &client);
    clientWidth = client.width();
    ui::PostMessage(s.mainWindow, ui::WM_CLOSE, 0, 0);
  });
  const int code_ = RunAcquisitionProgram({"-DKX" + code + "NT.DLL"}, ui::SW_SHOWNORMAL);
  host.setIdleHook({});
  ui::ClearStrings();
  (void)::chdir(saved);
  EXPECT_EQ(code_, 0);
  ASSERT_TRUE(saved_png);
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
  const std::vector<std::uint8_t> bytes = kx::test::readBytes(png);
  ASSERT_GE(bytes.size(), 24u);
  const auto be32 = [&](std::size_t at) {
    return (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
  };
  // The picture is the whole window: wider and taller than the menu bar alone.
  EXPECT_GT(be32(16), 300);
  EXPECT_GT(be32(20), 100);
  for (const auto& f : gallery.findings()) ADD_FAILURE() << f.window << ": " << f.what;
  // At the window's first size the status texts are whole: the panel's frame-rate value ends at
  // character column 79, the status line's alarm text at column 91.
  EXPECT_GE(clientWidth, 91 * StatusCharWidth());
}

}  // namespace
}  // namespace kx::acq
