// KX361ANT as a real process with the process script host, against the simulated instrument on
// a COM port, the real driver copy and the real server: the server identifies the instrument,
// the ring fills, the published header reaches another process; the helpers that are not
// installed are reported and the program goes on; the real compressor produces display columns;
// WM_CLOSE and SIGTERM both end it in order after the exit question (Cancel keeps it running),
// and so does the close button under the Qt host: the server and the compressor end and no
// object or instance copy is left. A size word the file cannot use is decided by the File Size
// dialog: OK goes on, Cancel or no answer ends the start.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "acquisition/dialogs/file_size_dialog.h"
#include "acquisition/ids/command_ids.h"
#include "acquisition/tests/support/dialog_answers.h"
#include "acquisition/tests/support/ethernet_program.h"
#include "acquisition/tests/support/instrument_setup.h"
#include "testing/server/acquisition_double.h"
#include "testing/server/server_session.h"
#include "common/control_block.h"
#include "common/object_names.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/serial_port.h"
#include "platform/socket.h"
#include "platform/shared_memory.h"
#include "platform/sync_objects.h"
#include "platform/termination_signals.h"
#include "platform/tests/support/child_process.h"
#include "sim/family_profile.h"
#include "sim/port_runner.h"
#include "sim/tcp_instrument.h"
#include "ui/bus/message_bus.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

using test::Answer;
using test::Answers;
using test::ExitOk;
using ui::test::Click;
using ui::test::Type;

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

// After the program's end: the helpers started from the instance's folder ended and no mapping
// or semaphore of the instance is left. An ended helper may still wait to be reaped by its new
// parent (it no longer shows its program, but still holds its objects): each object is awaited
// until it is gone.
void ExpectNothingLeft(const std::string& folder, const InstanceCode& code) {
  EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return ProcessesFrom(folder).empty(); }))
      << "the server and the helpers ended";
  for (std::string_view base : {kDiskBufferName, kScreenBufferName}) {
    EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !plat::SharedMapping::openExisting(objectName(base, code)); }))
        << base;
  }
  for (std::string_view base : {kCommSem1Name, kCommSem2Name, kCmprSem1Name, kCmprSem2Name, kKivrelSemName}) {
    EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] {
      const plat::HANDLE32 left = plat::OpenSemaphore(objectName(base, code).c_str());
      if (left != 0) plat::CloseHandle(left);
      return left == 0;
    })) << base;
  }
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
    // The real compressor beside the server; the disk writer is not installed.
    const char* bin = std::getenv("KX_BIN_DIR");
    const std::string built = (bin && *bin ? std::string(bin) + "/" : plat::ProgramFolder()) + "KXCMP100";
    ASSERT_TRUE(plat::CopyFile(built, instance_.folder + "KXCMP" + std::string(instance_.code.text()), false));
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

  // Starts KX361ANT with `arguments` after "-D" (without it when `withLibrary` is false); its
  // dialogs are answered with `dialogAnswers_`. Under the Qt host (`qt`, offscreen) nobody
  // answers them: the test finds them.
  void startProgram(bool withLibrary = true, const std::vector<std::string>& arguments = {}, bool qt = false) {
    const char* bin = std::getenv("KX_BIN_DIR");
    const std::string program = (bin && *bin ? std::string(bin) + "/" : plat::ProgramFolder()) + "KX361ANT";
    ::setenv("KX_UI_HOST", qt ? "" : "script", 1);
    if (qt) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("KX_UI_BOX_RECORD", record().c_str(), 1);
    ::setenv("KX_UI_DIALOG_ANSWERS", dialogAnswers_.c_str(), 1);
    plat::SpawnOptions options = kxtest::attachedChild();
    options.workingDir = work_.path();
    std::vector<std::string> command{program};
    if (withLibrary) command.push_back("-D" + library());
    command.insert(command.end(), arguments.begin(), arguments.end());
    program_ = kxtest::spawnTiedToTest(command, options);
    ::unsetenv("KX_UI_HOST");
    ::unsetenv("KX_UI_DIALOG_ANSWERS");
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
    EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return cb.columnsProduced > 0; }))
        << "the compressor produces display columns once the window has painted";
  }

  // After the end: the server quit by itself with 0 and no object of the instance is left.
  void expectCleanEnd() { ExpectNothingLeft(instance_.folder, instance_.code); }

  // Each exit question is answered OK unless a test says otherwise.
  std::string dialogAnswers_ = Answers({ExitOk(), ExitOk()});
  kxtest::TempFolder work_;
  std::optional<sim::PortRunner> runner_;
  int port_ = 0;
  kx::testing::InstanceFolder instance_;
  std::optional<plat::ProcessRef> program_;
  std::uint32_t window_ = 0;
};

TEST_F(ProgramProcess, ScansPublishesAndClosesInOrder) {
  UpdateProbe probe;
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_NO_FATAL_FAILURE(expectScanning());
  EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return probe.updates() > 0; }))
      << "the published header reached this process";
  // The disk writer is not installed in the instance folder: it is reported and the program
  // goes on scanning.
  const std::string code(instance_.code.text());
  const std::vector<std::string> boxes = Lines(record());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("|Kivrel Serial Acquisition|Cannot create process KVRDK" + code + ", error code = 00000002."),
            std::string::npos) << boxes[0];

  ASSERT_TRUE(ui::PostMessage(window_, ui::WM_CLOSE, 0, 0));
  ASSERT_EQ(plat::WaitForProcess(*program_, kLong), plat::WAIT_OBJECT_0);
  EXPECT_EQ(plat::GetExitCodeProcess(*program_), 0u);
  expectCleanEnd();
}

// The exit question decides: Cancel keeps the program scanning, OK ends it in order.
TEST_F(ProgramProcess, TheExitQuestionKeepsOrEndsTheProgram) {
  dialogAnswers_ = Answers({Answer("EXITSVBOX", {Click(ui::IDCANCEL)}), ExitOk()});
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_NO_FATAL_FAILURE(expectScanning());
  const auto questions = [&] {
    const std::vector<std::string> lines = Lines(record());
    return std::count(lines.begin(), lines.end(), "DIALOG|EXITSVBOX");
  };
  ASSERT_TRUE(ui::PostMessage(window_, ui::WM_CLOSE, 0, 0));
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return questions() == 1; }));
  plat::SharedMapping disk = plat::SharedMapping::openExisting(name(kDiskBufferName));
  ASSERT_TRUE(disk);
  AcquisitionControlBlock& cb = *controlBlockOf(disk.data());
  const std::uint32_t wraps = cb.wrapCount;
  const std::uint16_t index = atomicWriteIndex(cb).load();
  EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return cb.wrapCount != wraps || atomicWriteIndex(cb).load() != index; }))
      << "Cancel: the scan goes on";
  EXPECT_TRUE(plat::IsProcessAlive(*program_));

  ASSERT_TRUE(ui::PostMessage(window_, ui::WM_CLOSE, 0, 0));
  ASSERT_EQ(plat::WaitForProcess(*program_, kLong), plat::WAIT_OBJECT_0);
  EXPECT_EQ(plat::GetExitCodeProcess(*program_), 0u);
  EXPECT_EQ(questions(), 2) << "OK ends the program";
  disk.close();
  expectCleanEnd();
}

// A size word the file cannot use opens the File Size dialog after the warning: OK with a size
// the start goes on; Cancel, or nobody to answer, ends the start with nothing left.
TEST_F(ProgramProcess, AnUnusableSizeIsDecidedByTheFileSizeDialog) {
  struct Case {
    const char* what;
    std::string answers;
    bool comesUp;
  };
  const Case cases[] = {
      {"OK with 2048 KB",
       Answers({Answer("FILESIZEBOX", {Type(kFileSizeEdit, "2048"), Click(ui::IDOK)}), ExitOk()}), true},
      {"Cancel", Answer("FILESIZEBOX", {Click(ui::IDCANCEL)}), false},
      {"nobody answers", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(record());
    dialogAnswers_ = c.answers;
    ASSERT_NO_FATAL_FAILURE(startProgram(true, {"NEW.KVR", "1"}));
    if (c.comesUp) {
      ASSERT_NO_FATAL_FAILURE(expectScanning());
      ASSERT_TRUE(ui::PostMessage(window_, ui::WM_CLOSE, 0, 0));
    }
    ASSERT_EQ(plat::WaitForProcess(*program_, kLong), plat::WAIT_OBJECT_0);
    EXPECT_EQ(plat::GetExitCodeProcess(*program_), 0u);
    std::vector<std::string> lines = Lines(record());
    // A start that came up also reports the disk writer that is not installed, and asks at the close.
    std::erase_if(lines, [](const std::string& line) {
      return line.find("KVRDK") != std::string::npos || line == "DIALOG|EXITSVBOX";
    });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("|Kivrel Serial Acquisition|Size must be at least 49 KB."), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "DIALOG|FILESIZEBOX");
    expectCleanEnd();
  }
}

// The simulated port listed as the maker's KX-407 on USB (a CDC terminal in a sysfs tree of the
// test's own), for the life of the object; the port's link is given back at the end.
class UsbListing {
 public:
  UsbListing(const std::string& root, int port) : link_(plat::PortFolder() + "COM" + std::to_string(port)) {
    namespace fs = std::filesystem;
    const fs::path sys = fs::path(root) / "sys";
    const fs::path usb = sys / "devices/usb1/1-1";
    const fs::path tty = usb / "1-1:1.0/ttyACM0";
    fs::create_directories(tty);
    fs::create_directories(sys / "bus/usb/drivers/cdc_acm");
    fs::create_directory_symlink(sys / "bus/usb/drivers/cdc_acm", tty / "driver");
    std::ofstream(usb / "idVendor") << "2a1b\n";
    std::ofstream(usb / "idProduct") << "4070\n";
    std::ofstream(usb / "serial") << "S1\n";
    fs::create_directories(sys / "class/tty/ttyACM0");
    fs::create_directory_symlink(tty, sys / "class/tty/ttyACM0/device");
    fs::create_directories(fs::path(root) / "dev");
    const fs::path node = fs::path(root) / "dev/ttyACM0";
    terminal_ = fs::read_symlink(link_);
    fs::create_symlink(terminal_, node);
    fs::remove(link_);
    fs::create_symlink(node, link_);
    ::setenv("KX_SYSFS_ROOT", sys.c_str(), 1);
    ::setenv("KX_DEV_ROOT", (fs::path(root) / "dev").c_str(), 1);
  }
  ~UsbListing() {
    std::error_code ignored;
    std::filesystem::remove(link_, ignored);
    std::filesystem::create_symlink(terminal_, link_, ignored);
    ::unsetenv("KX_SYSFS_ROOT");
    ::unsetenv("KX_DEV_ROOT");
  }

 private:
  std::string link_;
  std::filesystem::path terminal_;
};

// No port in the parameter file and no driver instance of the port's own: the program finds the
// instrument on USB, copies the driver into the private instance-copy folder under the port's
// instance name, and the server runs from the copy's folder; at the end no copy remains.
TEST_F(ProgramProcess, AUsbInstrumentRunsOnAPrivateCopyOfTheDriver) {
  const std::string code(instance_.code.text());
  const std::string copies = plat::InstanceCopyFolder();
  ASSERT_FALSE(copies.empty());
  // The installed programs under their template names only.
  const std::string system = work_ / "system/";
  std::filesystem::create_directories(system);
  const char* bin = std::getenv("KX_BIN_DIR");
  const std::string built = bin && *bin ? std::string(bin) + "/" : plat::ProgramFolder();
  for (const char* file : {"KX100NT.so", "KXCOM100", "KXCMP100"}) {
    ASSERT_TRUE(plat::CopyFile(built + file, system + file, false)) << file;
  }
  test::InstrumentSetup setup;
  setup.letter = '-';
  setup.comPort = 0;
  kx::test::writeBytes(work_ / "DIZERARO.BIN", test::ParameterFileFor(setup));
  UsbListing usb(work_.path(), port_);
  ::setenv("KX_SYSTEM_DIR", system.c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(startProgram(false));
  ::setenv("KX_SYSTEM_DIR", instance_.folder.c_str(), 1);

  ASSERT_NO_FATAL_FAILURE(expectScanning());
  EXPECT_TRUE(std::filesystem::exists(copies + "KX" + code + "NT.so")) << "the copy is named after the port";
  EXPECT_TRUE(std::filesystem::exists(copies + "KXCOM" + code)) << "the server runs beside it";
  EXPECT_EQ(std::filesystem::status(copies).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all) << "the folder is this user's alone";
  ASSERT_TRUE(ui::PostMessage(window_, ui::WM_CLOSE, 0, 0));
  ASSERT_EQ(plat::WaitForProcess(*program_, kLong), plat::WAIT_OBJECT_0);
  EXPECT_EQ(plat::GetExitCodeProcess(*program_), 0u);
  EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return ProcessesFrom(copies).empty(); }))
      << "the helpers started from the copy's folder ended";
  expectCleanEnd();
  for (const std::string& file : {"KX" + code + "NT.so", "KXCOM" + code, "KXCMP" + code}) {
    EXPECT_FALSE(std::filesystem::exists(copies + file)) << "no instance copy remains: " << file;
    std::filesystem::remove(copies + file);
  }
}

// Under the Qt host a person closes the window (its close button) and answers the exit question
// with OK, while the program scans and while it records: the program ends with 0, and so do its
// server, compressor and disk writer, leaving nothing of the instance; a recording is closed
// into its file first.
TEST_F(ProgramProcess, UnderTheQtHostTheCloseEndsTheProgramAndItsHelpers) {
  // The disk writer too: a warning that it is missing would wait for a person.
  const char* bin = std::getenv("KX_BIN_DIR");
  const std::string built = (bin && *bin ? std::string(bin) + "/" : plat::ProgramFolder()) + "KVRDK100";
  ASSERT_TRUE(plat::CopyFile(built, instance_.folder + "KVRDK" + std::string(instance_.code.text()), false));
  for (const bool recording : {false, true}) {
    SCOPED_TRACE(recording ? "recording" : "scanning");
    const std::string file = work_ / (recording ? "RUN2.KVR" : "RUN1.KVR");
    ASSERT_NO_FATAL_FAILURE(startProgram(true, {file, "1000"}, true));
    ASSERT_NO_FATAL_FAILURE(expectScanning());
    if (recording) {
      ASSERT_TRUE(ui::PostMessage(window_, ui::WM_COMMAND, kCmdRecord, 0));
      ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return std::filesystem::exists(work_ / "RUN2.KVE"); }));
    }
    // What the window's close button sends.
    ASSERT_TRUE(ui::PostMessage(window_, ui::WM_SYSCOMMAND, ui::SC_CLOSE, 0));
    ui::HWND question = 0;
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
      question = ui::FindProcessWindow(program_->pid, "", "Exit");
      return question != 0 || !plat::IsProcessAlive(*program_);
    }));
    ASSERT_NE(question, 0u) << "the exit question is asked";
    ASSERT_TRUE(ui::PostMessage(question, ui::WM_COMMAND, ui::IDOK, 0));
    ASSERT_EQ(plat::WaitForProcess(*program_, kLong), plat::WAIT_OBJECT_0);
    EXPECT_EQ(plat::GetExitCodeProcess(*program_), 0u);
    expectCleanEnd();
    if (recording) {
      EXPECT_FALSE(std::filesystem::exists(work_ / "RUN2.KVE")) << "the recording was closed into its file";
      EXPECT_GT(std::filesystem::file_size(file), 110u);
    }
  }
}

TEST_F(ProgramProcess, SessionEndWhileScanningShutsDownInOrder) {
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_NO_FATAL_FAILURE(expectScanning());
  ASSERT_TRUE(plat::SendTerminationSignal(*program_, plat::TerminationSignal::Terminate));
  ASSERT_EQ(plat::WaitForProcess(*program_, kLong), plat::WAIT_OBJECT_0);
  EXPECT_EQ(plat::GetExitCodeProcess(*program_), 128u + 15) << "ended by the signal after the shutdown";
  expectCleanEnd();
}

// The Ethernet road: the TCP build of the driver under an Ethernet instance's name, its scan
// helper and the compressor beside it, the simulated KX-436 on a loopback TCP port. The program
// connects, the scan helper fills the ring and the compressor produces columns; WM_CLOSE (OK to
// the exit question) stops the scan and closes the link: the helpers end and nothing of the
// instance is left.
TEST(EthernetProcess, ScansThenClosesInOrderWithNothingLeft) {
  ASSERT_EQ(plat::WSAStartup(0x0202), 0);
  sim::TcpInstrument instrument(*sim::profileFor(':'));
  kxtest::TempFolder work;
  // An instance of the KX-436 family (600-639) that no other test uses: tests of one run share
  // the instances' named objects, and two running on one instance would drive each other's link.
  const std::string code = "630";
  test::EthernetProgram program(work.path(), code, ':', instrument.address());
  ASSERT_TRUE(program.spawned());

  ASSERT_TRUE(program.waitDiskBuffer(kLong))
      << "the program made its disk buffer: " << ::testing::PrintToString(Lines(program.boxRecord()));
  AcquisitionControlBlock& cb = program.cb();
  std::uint64_t first = 0;
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return (first = program.produced()) > 0; }))
      << "the scan helper fills the ring: " << ::testing::PrintToString(Lines(program.boxRecord()));
  EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return program.produced() > first; }));
  EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return cb.columnsProduced > 0; }))
      << "the compressor produces display columns";
  const ui::HWND window = cb.acqWindow;
  ASSERT_NE(window, 0u);
  EXPECT_EQ(Lines(program.boxRecord()),
            std::vector<std::string>{"30|Kivrel Serial Acquisition|Cannot create process KVRDK" + code +
                                     ", error code = 00000002."})
      << "only the disk writer, which is not installed, is reported";

  ASSERT_TRUE(ui::PostMessage(window, ui::WM_CLOSE, 0, 0));
  ASSERT_EQ(plat::WaitForProcess(program.process(), kLong), plat::WAIT_OBJECT_0);
  EXPECT_EQ(plat::GetExitCodeProcess(program.process()), 0u);
  program.releaseDiskBuffer();
  ExpectNothingLeft(program.system(), program.instance());
  EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !instrument.connected(); })) << "the link is closed";
  EXPECT_FALSE(instrument.with([](sim::Instrument& i) { return i.scanning(); })) << "the scan stopped";
  plat::WSACleanup();
}

}  // namespace
}  // namespace kx::acq
