// KX361ANT as a real process with the process script host, against the simulated instrument on
// a COM port, the real driver copy and the real server: the server identifies the instrument,
// the ring fills, the published header reaches another process; the helpers that are not
// installed are reported and the program goes on; WM_CLOSE and SIGTERM both end it in order:
// the server quits with 0 and no object of the instance is left.
#include <dirent.h>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "acquisition/tests/support/instrument_setup.h"
#include "commserver/testing/acquisition_double.h"
#include "commserver/testing/server_session.h"
#include "common/control_block.h"
#include "common/object_names.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/sync_objects.h"
#include "platform/termination_signals.h"
#include "platform/tests/support/child_process.h"
#include "sim/family_profile.h"
#include "sim/port_runner.h"
#include "ui/bus/message_bus.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

constexpr std::uint32_t kLong = 30000;

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Processes whose program file lies in `folder` (the instance's helper copies).
std::vector<int> ProcessesFrom(const std::string& folder) {
  std::vector<int> pids;
  DIR* proc = ::opendir("/proc");
  while (dirent* e = proc ? ::readdir(proc) : nullptr) {
    const int pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream cmdline("/proc/" + std::string(e->d_name) + "/cmdline");
    std::string first;
    std::getline(cmdline, first, '\0');
    if (first.rfind(folder, 0) == 0) pids.push_back(pid);
  }
  if (proc) ::closedir(proc);
  return pids;
}

// A window of this process that counts the KivrelUpdate broadcasts.
class UpdateProbe {
 public:
  UpdateProbe() {
    message_ = ui::RegisterWindowMessage("KivrelUpdate");
    ui::WNDCLASS wc;
    wc.lpszClassName = "UpdateProbe";
    wc.lpfnWndProc = [this](ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
      if (m == message_ && message_ != 0) ++updates_;
      return ui::DefWindowProc(h, m, w, l);
    };
    ui::UnregisterClass("UpdateProbe");
    ui::RegisterClass(wc);
    window_ = ui::CreateWindow("UpdateProbe", "probe", 0, 0, 0, 10, 10, 0, 0);
  }
  ~UpdateProbe() { ui::DestroyWindow(window_); }
  int updates() {
    ui::MSG msg;
    while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) ui::DispatchMessage(&msg);
    return updates_;
  }

 private:
  ui::UINT message_ = 0;
  ui::HWND window_ = 0;
  int updates_ = 0;
};

class ProgramProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = kx::testing::RunOnFreePort(runner_, kx::testing::SessionPort(7), *sim::profileFor('-'));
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
  }
  void TearDown() override {
    if (program_ && plat::IsProcessAlive(*program_)) kxtest::killAndReap(*program_);
    for (int pid : ProcessesFrom(instance_.folder)) {
      if (auto p = plat::ProcessRefFromPid(pid)) kxtest::killAndReap(*p);
    }
  }

  std::string library() const { return "KX" + std::string(instance_.code.text()) + "NT.DLL"; }
  std::string name(std::string_view base) const { return objectName(base, instance_.code); }

  void startProgram() {
    const char* bin = std::getenv("KX_BIN_DIR");
    const std::string program = (bin && *bin ? std::string(bin) + "/" : plat::ProgramFolder()) + "KX361ANT";
    ::setenv("KX_UI_HOST", "script", 1);
    ::setenv("KX_UI_BOX_RECORD", record().c_str(), 1);
    plat::SpawnOptions options = kxtest::attachedChild();
    options.workingDir = work_.path();
    program_ = plat::SpawnProcess({program, "-D" + library()}, options);
    ::unsetenv("KX_UI_HOST");
    ASSERT_TRUE(program_);
  }
  std::string record() const { return work_ / "boxes.txt"; }

  // Waits until the program's disk buffer shows an identified instrument whose ring advances.
  void expectScanning() {
    plat::SharedMapping disk;
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
      disk = plat::SharedMapping::openExisting(name(kDiskBufferName));
      return static_cast<bool>(disk);
    })) << "the program made its disk buffer";
    AcquisitionControlBlock& cb = *controlBlockOf(disk.data());
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return (cb.deviceCode & kDeviceCodeIdentified) != 0; }));
    EXPECT_EQ(cb.deviceCode & 0x7F, '-') << "the server identified the instrument";
    std::uint16_t first = 0;
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return (first = atomicWriteIndex(cb).load()) > 0; }))
        << "writeIndex advances";
    EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return atomicWriteIndex(cb).load() != first; }));
    window_ = cb.acqWindow;
    EXPECT_NE(window_, 0u);
  }

  // After the end: the server quit by itself with 0 and no object of the instance is left.
  void expectCleanEnd() {
    EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return ProcessesFrom(instance_.folder).empty(); }))
        << "the server and the helpers ended";
    for (std::string_view base : {kDiskBufferName, kScreenBufferName}) {
      EXPECT_FALSE(plat::SharedMapping::openExisting(name(base))) << base;
    }
    for (std::string_view base : {kCommSem1Name, kCommSem2Name, kCmprSem1Name, kCmprSem2Name, kKivrelSemName}) {
      EXPECT_EQ(plat::OpenSemaphore(name(base).c_str()), 0u) << base;
    }
  }

  kxtest::TempFolder work_;
  std::optional<sim::PortRunner> runner_;
  int port_ = 0;
  kx::testing::InstanceFolder instance_;
  std::optional<plat::ProcessRef> program_;
  std::uint32_t window_ = 0;
};

TEST_F(ProgramProcess, ScansPublishesAndClosesInOrder) {
  UpdateProbe probe;
  startProgram();
  expectScanning();
  EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return probe.updates() > 0; }))
      << "the published header reached this process";
  // The compressor and the disk writer are not installed in the instance folder: each is
  // reported and the program goes on scanning.
  const std::string code(instance_.code.text());
  const std::vector<std::string> boxes = Lines(record());
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("|Kivrel Serial Acquisition|Cannot create process KXCMP" + code + ", error code = 00000002."),
            std::string::npos) << boxes[0];
  EXPECT_NE(boxes[1].find("Cannot create process KVRDK" + code + ", error code = 00000002."), std::string::npos)
      << boxes[1];

  ASSERT_TRUE(ui::PostMessage(window_, ui::WM_CLOSE, 0, 0));
  ASSERT_EQ(plat::WaitForProcess(*program_, kLong), plat::WAIT_OBJECT_0);
  EXPECT_EQ(plat::GetExitCodeProcess(*program_), 0u);
  expectCleanEnd();
}

TEST_F(ProgramProcess, SessionEndWhileScanningShutsDownInOrder) {
  startProgram();
  expectScanning();
  ASSERT_TRUE(plat::SendTerminationSignal(*program_, plat::TerminationSignal::Terminate));
  ASSERT_EQ(plat::WaitForProcess(*program_, kLong), plat::WAIT_OBJECT_0);
  EXPECT_EQ(plat::GetExitCodeProcess(*program_), 128u + 15) << "ended by the signal after the shutdown";
  expectCleanEnd();
}

}  // namespace
}  // namespace kx::acq
