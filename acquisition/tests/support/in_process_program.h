// Test support for runs of the program's start-up inside the test process: a simulated
// instrument on a free port of the session slot, the driver copy of the instance, the parameter
// file for it in a folder of the test's own (the working folder while the test runs) and a main
// window with the program's procedure whose creation leaves the start-up to the test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "acquisition/menu/program_menu.h"
#include "acquisition/program/program_state.h"
#include "acquisition/tests/support/instrument_setup.h"
#include "acquisition/tests/support/program_rig.h"
#include "acquisition/window/main_window.h"
#include "testing/server/acquisition_double.h"
#include "testing/server/server_session.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/tests/support/child_process.h"
#include "sim/family_profile.h"
#include "sim/port_runner.h"
#include "ui/window/message_queue.h"
#include "ui/window/window.h"

namespace kx::acq::test {

class InProcessProgram : public ::testing::Test {
 protected:
  // The instrument of `letter` scanning 50 times a second, `channels` in the parameter file; with
  // `diskWriter` the instance gets the disk writer, so that the program can record. `baudCode` is
  // the parameter file's.
  void StartInstrument(int sessionSlot, unsigned channels, std::uint8_t letter = '-', bool diskWriter = false,
                       std::uint16_t baudCode = 4800) {
    port_ = kx::testing::RunOnFreePort(runner_, kx::testing::SessionPort(sessionSlot), *sim::profileFor(letter));
    ASSERT_GT(port_, 0);
    runner_->with([](sim::Instrument& i) {
      i.setScanRate(50);
      return 0;
    });
    instance_ = kx::testing::PrepareInstance(port_, false);
    const std::string writer = instance_.folder + "KVRDK" + std::string(instance_.code.text());
    if (diskWriter) {
      const char* bin = std::getenv("KX_BIN_DIR");
      plat::CopyFile((bin && *bin ? std::string(bin) + "/" : plat::ProgramFolder()) + "KVRDK100", writer, false);
    } else {
      plat::DeleteFile(writer);  // an earlier test of this process may have left one
    }
    InstrumentSetup setup;
    setup.letter = letter;
    setup.comPort = static_cast<std::uint8_t>(port_);
    setup.channels = channels;
    setup.baudCode = baudCode;
    setup.dataBytes = 1u << 20;  // enough for a second of the fastest family
    kx::test::writeBytes(work_ / "DIZERARO.BIN", ParameterFileFor(setup));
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
    if (!saved_.empty()) (void)::chdir(saved_.c_str());
  }

  // The main window with the program's procedure; its creation leaves the start-up to the test.
  ui::HWND CreateMainWindow(const char* className) {
    RegisterMenuTemplates();
    ui::WNDCLASS wc;
    wc.lpszClassName = className;
    wc.lpszMenuName = "KX361AC";
    wc.lpfnWndProc = [](ui::HWND w, ui::UINT m, ui::WPARAM wp, ui::LPARAM lp) -> ui::LRESULT {
      return m == ui::WM_CREATE ? 0 : MainWindowProc(w, m, wp, lp);
    };
    ui::UnregisterClass(wc.lpszClassName);
    ui::RegisterClass(wc);
    return ui::CreateWindow(wc.lpszClassName, "KX-361 Acquisition", ui::WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, 0, 0);
  }
  // The program's arguments naming this instance's driver.
  std::vector<std::string> DriverArgument() const { return {"-DKX" + std::string(instance_.code.text()) + "NT.DLL"}; }

  MessageRig messages_;
  kxtest::TempFolder work_;
  std::string saved_;
  std::optional<sim::PortRunner> runner_;
  int port_ = 0;
  kx::testing::InstanceFolder instance_;
  ui::HWND window_ = 0;
};

}  // namespace kx::acq::test
