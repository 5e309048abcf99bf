// A reconfiguration of a running acquisition against the real driver copy and server: the
// program's whole start-up runs in this process, then the acquisition is stopped, the server
// lets go of the disk buffer, the configuration is applied again and the scan restarts and
// fills the ring anew; the shutdown after it still ends the server in order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>

#include "acquisition/control/reconfiguration.h"
#include "acquisition/startup/startup.h"
#include "acquisition/tests/support/instrument_setup.h"
#include "acquisition/tests/support/program_rig.h"
#include "acquisition/window/main_window.h"
#include "acquisition/window/program_menu.h"
#include "commserver/testing/acquisition_double.h"
#include "commserver/testing/server_session.h"
#include "common/command_byte.h"
#include "common/control_block.h"
#include "platform/process.h"
#include "platform/tests/support/child_process.h"
#include "sim/family_profile.h"
#include "sim/port_runner.h"
#include "ui/window/message_queue.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

constexpr std::uint32_t kLong = 30000;

class Reconfiguration : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = kx::testing::RunOnFreePort(runner_, kx::testing::SessionPort(11), *sim::profileFor('-'));
    ASSERT_GT(port_, 0);
    runner_->with([](sim::Instrument& i) {
      i.setScanRate(50);
      return 0;
    });
    instance_ = kx::testing::PrepareInstance(port_, false);
    test::InstrumentSetup setup;
    setup.letter = '-';
    setup.comPort = static_cast<std::uint8_t>(port_);
    kx::test::writeBytes(work_ / "DIZERARO.BIN", test::ParameterFileFor(setup));
    char buffer[4096];
    saved_ = ::getcwd(buffer, sizeof buffer) ? buffer : "/";
    ASSERT_EQ(::chdir(work_.path().c_str()), 0);
  }
  void TearDown() override {
    if (ui::IsWindow(window_)) ui::DestroyWindow(window_);
    ui::MSG msg;
    while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) {
    }
    NewProgram();
    (void)::chdir(saved_.c_str());
  }

  // The main window with the program's procedure; its creation leaves the start-up to the test.
  ui::HWND CreateMainWindow() {
    RegisterMenuTemplates();
    ui::WNDCLASS wc;
    wc.lpszClassName = "KX361AC-reconfigure";
    wc.lpszMenuName = "KX361AC";
    wc.lpfnWndProc = [](ui::HWND w, ui::UINT m, ui::WPARAM wp, ui::LPARAM lp) -> ui::LRESULT {
      return m == ui::WM_CREATE ? 0 : MainWindowProc(w, m, wp, lp);
    };
    ui::UnregisterClass(wc.lpszClassName);
    ui::RegisterClass(wc);
    return ui::CreateWindow(wc.lpszClassName, "KX-361 Acquisition", ui::WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, 0, 0);
  }

  test::MessageRig messages_;
  kxtest::TempFolder work_;
  std::string saved_;
  std::optional<sim::PortRunner> runner_;
  int port_ = 0;
  kx::testing::InstanceFolder instance_;
  ui::HWND window_ = 0;
};

TEST_F(Reconfiguration, TheServerLetsGoAndTheScanRestartsIntoTheRing) {
  ProgramState& s = NewProgram();
  s.arguments = {"-DKX" + std::string(instance_.code.text()) + "NT.DLL"};
  window_ = CreateMainWindow();
  ASSERT_EQ(RunStartup(s, window_), 0) << ::testing::PrintToString(messages_.texts());
  AcquisitionControlBlock& cb = *s.controlBlock();
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return atomicWriteIndex(cb).load() > 20; })) << "scanning";
  // The compressor is not installed here: its start was reported.
  const std::size_t before = messages_.texts().size();

  ReconfigureAcquisition(s);
  EXPECT_EQ(cb.commandByte & CommandByte::FAILED, 0) << "the restart was answered";
  EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return atomicWriteIndex(cb).load() > 20; }))
      << "the server fills the ring again";
  EXPECT_EQ(messages_.texts().size(), before) << ::testing::PrintToString(messages_.texts());

  const std::optional<plat::ProcessRef> server = plat::ProcessRefFromPid(s.driver.GetDevProcess(kServerProcessSlot));
  ASSERT_TRUE(server);
  ui::DestroyWindow(window_);
  EXPECT_EQ(plat::WaitForProcess(*server, kLong), plat::WAIT_OBJECT_0) << "the server ended after the shutdown";
}

}  // namespace
}  // namespace kx::acq
