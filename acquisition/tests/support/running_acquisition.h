// Test support for process tests of the whole acquisition program: one running acquisition (a
// simulated instrument streaming ramps, the instance's copies of the driver, server, disk
// writer, compressor and the companion stand-ins, a parameter file, and KX361ANT under the
// process script host in its own working folder), a probe window that posts KivrelSlave like
// the toolbar and counts the KivrelSlave broadcasts it sees, and readers of the stand-ins'
// record of their starts.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/ids/command_ids.h"
#include "acquisition/tests/support/dialog_answers.h"
#include "acquisition/tests/support/instrument_setup.h"
#include "acquisition/tests/support/stopped_writer.h"
#include "acquisition/window/main_window.h"
#include "testing/server/acquisition_double.h"
#include "testing/server/server_session.h"
#include "common/control_block.h"
#include "common/object_names.h"
#include "platform/dynamic_library.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/last_error.h"
#include "platform/process.h"
#include "platform/serial_port.h"
#include "platform/shared_memory.h"
#include "platform/tests/support/child_process.h"
#include "sim/family_profile.h"
#include "sim/modbus_chain.h"
#include "sim/port_runner.h"
#include "ui/bus/message_bus.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::acq::test {

inline constexpr std::uint32_t kLong = 60000;

inline std::string BuildFolder() {
  const char* bin = std::getenv("KX_BIN_DIR");
  return bin && *bin ? std::string(bin) + "/" : plat::ProgramFolder();
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::vector<std::vector<std::string>> RecordLines(const std::string& path) {
  std::vector<std::vector<std::string>> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1) {
      fields.push_back(line.substr(start, bar - start));
    }
    fields.push_back(line.substr(start));
    lines.push_back(fields);
  }
  return lines;
}

// The lines of the stand-in record whose first field is `name`.
inline std::vector<std::vector<std::string>> StartsOf(const std::string& record, const std::string& name) {
  std::vector<std::vector<std::string>> starts;
  for (auto& line : RecordLines(record)) {
    if (!line.empty() && line[0] == name) starts.push_back(line);
  }
  return starts;
}

// A window of the test process that posts KivrelSlave like the toolbar and counts the
// KivrelSlave broadcasts it sees: (command, lParam) in order.
class SlaveProbe {
 public:
  SlaveProbe() {
    slave_ = ui::RegisterWindowMessage("KivrelSlave");
    ui::WNDCLASS wc;
    wc.lpszClassName = "SlaveProbe";
    wc.lpfnWndProc = [this](ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
      if (m == slave_ && slave_ != 0) seen_.emplace_back(static_cast<ui::UINT>(w), l);
      return ui::DefWindowProc(h, m, w, l);
    };
    ui::UnregisterClass("SlaveProbe");
    ui::RegisterClass(wc);
    window_ = ui::CreateWindow("SlaveProbe", "probe", 0, 0, 0, 10, 10, 0, 0);
  }
  ~SlaveProbe() { ui::DestroyWindow(window_); }
  void post(ui::HWND to, ui::UINT command, ui::LPARAM lParam = 0) { ASSERT_TRUE(ui::PostMessage(to, slave_, command, lParam)); }
  void broadcast(ui::UINT command, ui::LPARAM lParam) { ui::PostMessageToAllTopLevel(slave_, command, lParam); }
  const std::vector<std::pair<ui::UINT, ui::LPARAM>>& seen() {
    ui::MSG msg;
    while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) ui::DispatchMessage(&msg);
    return seen_;
  }
  std::size_t count(ui::UINT command, ui::LPARAM from) {
    const auto& s = seen();
    return static_cast<std::size_t>(std::count(s.begin(), s.end(), std::pair{command, from}));
  }

 private:
  ui::UINT slave_ = 0;
  ui::HWND window_ = 0;
  std::vector<std::pair<ui::UINT, ui::LPARAM>> seen_;
};

// One running acquisition: the simulated instrument streaming ramps, the instance's copies
// (driver, server, disk writer, compressor, the stand-ins), a parameter file and KX361ANT under the process
// script host, with its working folder `work`.
class RunningAcquisition {
 public:
  // `scanRate`: scans per second of the simulated instrument; the default is above what the road
  // takes in (about 5600 scans/s), so that waits for ring wraps last no longer than the road needs.
  RunningAcquisition(int slot, const std::string& work, std::uint32_t scanRate = 12000)
      : RunningAcquisition(slot, work, InstrumentSetup{}, scanRate) {}
  // The instrument of `setup` (its letter, baud code, channels and the default header's seconds
  // per scan) scanning as that instrument does: at the rate the program sets it up for, held to
  // its line.
  RunningAcquisition(int slot, const std::string& work, const InstrumentSetup& setup)
      : RunningAcquisition(slot, work, setup, 0) {}

 private:
  RunningAcquisition(int slot, const std::string& work, InstrumentSetup setup, std::uint32_t scanRate) : work_(work) {
    if (setup.letter == 'd') {
      // A chain of modules at addresses 1 .. modules, told to the program as its module range.
      port_ = kx::testing::RunOnFreePort(chain_, kx::testing::SessionPort(slot), std::uint32_t{setup.modules});
      linkOption_ = "-N" + std::to_string(setup.modules - 1);
    } else {
      port_ = kx::testing::RunOnFreePort(runner_, kx::testing::SessionPort(slot), *sim::profileFor(setup.letter));
    }
    if (port_ <= 0) return;
    if (runner_) runner_->with([scanRate](sim::Instrument& i) {
      if (scanRate != 0) {
        i.setScanRate(scanRate);
        i.setLinePaced(false);  // the tests need many scans soon, not the line's pace
      }
      for (std::uint32_t c = 0; c < 8; ++c) i.waves().set(c, sim::Waveform{sim::WaveKind::Ramp, 16384, 1024, 0});
      return 0;
    });
    instance_ = kx::testing::PrepareInstance(port_, false);
    // The disk writer and the compressor beside the server: a program waiting on a helper that
    // is not there would drop the commands other processes send meanwhile.
    for (const char* helper : {"KVRDK", "KXCMP"}) {
      plat::CopyFile(BuildFolder() + helper + "100", instance_.folder + helper + std::string(instance_.code.text()), false);
    }
    // The playback program and the toolbox are the real ones beside the acquisition program.
    setup.comPort = static_cast<std::uint8_t>(port_);
    parameterFile_ = ParameterFileFor(setup);
  }

 public:
  ~RunningAcquisition() {
    writer_.resume();  // a stopped writer could not end with its program
    const std::vector<plat::ProcessRef> helpers = kx::testing::InstanceHelpers(driver_);
    driver_.close();
    if (program_ && plat::IsProcessAlive(*program_)) kxtest::killAndReap(*program_);
    if (serverPid_ > 0) {
      if (auto server = plat::ProcessRefFromPid(serverPid_)) kxtest::killAndReap(*server);
    }
    // The compressor and the disk writer end with their program; until then they hold the
    // instance, which a later test of this process may start again.
    for (const plat::ProcessRef& helper : helpers) {
      EXPECT_EQ(plat::WaitForProcess(helper, kLong), plat::WAIT_OBJECT_0) << "process " << helper.pid << " outlived its program";
    }
    kx::testing::RemoveInstanceFolder(instance_);
  }

  bool ready() const { return port_ > 0; }
  std::int32_t pid() const { return program_ ? program_->pid : 0; }
  std::int32_t serverPid() const { return serverPid_; }  // once started
  const kx::testing::InstanceFolder& instance() const { return instance_; }
  std::string libraryName() const { return "KX" + std::string(instance_.code.text()) + "NT.DLL"; }
  std::string dataFile() const { return work_ + "RUN1.KVR"; }
  std::string standInRecord() const { return work_ + "standin.txt"; }
  std::string releaseFile() const { return work_ + "release"; }
  std::string boxRecord() const { return work_ + "boxes.txt"; }
  // The configuration folder of this instance's processes (INI files, settings): its own, so
  // that tests running at the same time never read or remove each other's files; the port
  // links stay the test's own, where the simulated instrument's port was linked.
  std::string configFolder() const { return work_ + "config/"; }
  // The message boxes shown (the record without its dialog lines).
  std::string boxes() const {
    std::string text;
    std::ifstream in(boxRecord());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("DIALOG|", 0) != 0) text += line + "\n";
    }
    return text;
  }

  // A copy of the stand-in under `path`.
  static void standIn(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    plat::CopyFile(BuildFolder() + "companion_standin", path, false);
  }
  void setAcquisitionFlags(std::uint16_t flags) { std::memcpy(&parameterFile_[956], &flags, 2); }
  // The main window of the playback program showing this run's recording (0 while there is none).
  static ui::HWND playbackWindow() { return ui::FindWindow("PlaybackWClass", "KIVREL - RUN1.KVR"); }
  // The data file's size word on the command line (kilobytes, or a duration).
  void setFileSize(const std::string& sizeWord) { sizeWord_ = sizeWord; }
  // The parameter file's bytes (its port byte is this instance's).
  std::vector<std::uint8_t>& parameterFile() { return parameterFile_; }
  // Options after the size word ("-A", "-S").
  void setOptions(const std::vector<std::string>& options) { options_ = options; }
  // The paths the program's file dialogs choose, in order (then Cancel).
  void setFileAnswers(const std::string& answers) { fileAnswers_ = answers; }
  // The answers of the program's message boxes, in order ("7,0": No, then the box's default).
  void setBoxAnswers(const std::string& answers) { boxAnswers_ = answers; }

  // Starts the program and waits until it scans, its window is laid out and it is idle. A
  // program started again after the last one ended makes its disk buffer anew: this test lets go
  // of its view of the last one's (and of the driver) first.
  void start(const std::string& dialogAnswers = "") {
    storedCount_.reset();  // a new ring counts from 0
    disk_ = plat::SharedMapping();
    driver_ = plat::Library();
    window_ = 0;
    ASSERT_NO_FATAL_FAILURE(spawn(dialogAnswers));
    // A program that gave up at start-up never brings these states: the waits end with it.
    const auto ended = [&] { return !plat::IsProcessAlive(*program_); };
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
      disk_ = plat::SharedMapping::openExisting(objectName(kDiskBufferName, instance_.code));
      return static_cast<bool>(disk_) || ended();
    }) && disk_) << startState();
    // The block may still hold a killed run's window and indices (a companion that outlived that
    // run keeps the disk buffer): the program is up once the block names its own main window.
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
      const ui::HWND own = ui::FindProcessWindow(program_->pid, kMainWindowClass, "");
      return (atomicWriteIndex(cb()).load() != 0 && own != 0 && cb().acqWindow == own) || ended();
    }) && !ended()) << startState();
    window_ = cb().acqWindow;
    // The compressor may draw already while the program waits inside its first layout (before
    // its window is shown); the program takes commands from other processes once it is idle.
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return cb().columnsProduced > 0; }));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    driver_ = plat::Library::Load(instance_.libraryPath);
    ASSERT_TRUE(driver_);
    auto get = reinterpret_cast<std::int32_t (*)(std::uint32_t)>(driver_.GetProcAddress("GetDevProcess"));
    serverPid_ = get ? get(1) : -1;
  }

  // For a start that did not come up: whether the program still runs (else its exit code) and
  // what its message boxes said.
  std::string startState() const {
    const bool runs = program_ && plat::IsProcessAlive(*program_);
    return "the program " + (runs ? std::string("runs") : "ended with " + std::to_string(program_ ? plat::GetExitCodeProcess(*program_) : 0)) +
           "; its messages: " + ReadText(boxRecord());
  }
  // Only starts the program (for a start-up that is to fail).
  void spawn(const std::string& dialogAnswers = "") {
    kx::test::writeBytes(work_ + "DIZERARO.BIN", parameterFile_);
    // The exit question is EXITSVBOX in both programs: the acquisition program's is answered by
    // its OK; the playback program it starts (which inherits this environment) has no OK button,
    // so its question stays and takes the next entry, Exit with No Save.
    constexpr int kPlaybackExitWithNoSave = 1202;
    using ui::test::Click;
    const std::string answers = Answers({Answer("FILESIZEBOX", {Click(ui::IDOK)}), ExitOk(),
                                         Answer("EXITSVBOX", {Click(kPlaybackExitWithNoSave)})});
    std::vector<std::pair<const char*, std::string>> environment = {
        {"KX_CONFIG_DIR", configFolder()}, {"KX_PORT_DIR", plat::PortFolder()},
        {"KX_UI_HOST", "script"},          {"KX_UI_BOX_RECORD", boxRecord()},
        {"KX_UI_DIALOG_ANSWERS", answers + (dialogAnswers.empty() ? "" : ";" + dialogAnswers)},
        {"KX_STANDIN_RECORD", standInRecord()},
        {"KX_STANDIN_RELEASE", releaseFile()},   {"KX_SYSTEM_DIR", instance_.folder}};
    // File answers given here replace the test's own; without them the test's (for the programs
    // the acquisition program starts) reach the programs as they are.
    if (!fileAnswers_.empty()) environment.emplace_back("KX_UI_FILE_ANSWERS", fileAnswers_);
    if (!boxAnswers_.empty()) environment.emplace_back("KX_UI_BOX_ANSWERS", boxAnswers_);
    std::vector<std::string> saved;
    for (const auto& [name, value] : environment) {
      const char* before = std::getenv(name);
      saved.push_back(before ? before : "");
      ::setenv(name, value.c_str(), 1);
    }
    plat::SpawnOptions options = kxtest::attachedChild();
    options.workingDir = work_;
    std::vector<std::string> arguments = {BuildFolder() + "KX361ANT", "-D" + libraryName()};
    if (!linkOption_.empty()) arguments.push_back(linkOption_);
    arguments.push_back(dataFile());
    if (!sizeWord_.empty()) arguments.push_back(sizeWord_);
    arguments.insert(arguments.end(), options_.begin(), options_.end());
    program_ = kxtest::spawnTiedToTest(arguments, options);
    for (std::size_t i = 0; i < environment.size(); ++i) {
      if (saved[i].empty()) {
        ::unsetenv(environment[i].first);
      } else {
        ::setenv(environment[i].first, saved[i].c_str(), 1);
      }
    }
    ASSERT_TRUE(program_);
  }
  // Waits until the program has ended: its exit code.
  std::optional<std::uint32_t> waitEnd() {
    if (!program_ || plat::WaitForProcess(*program_, kLong) != plat::WAIT_OBJECT_0) return std::nullopt;
    return plat::GetExitCodeProcess(*program_);
  }
  // The header the program publishes for other programs (its own header image), from the
  // instance's driver: empty when none is published.
  std::string publishedHeader() {
    const void* image = publishedImage();
    return image ? std::string(static_cast<const char*>(image), 110) : std::string();
  }
  // The published header image with its channel records after the 110 header bytes; null when
  // none is published.
  const void* publishedImage() {
    auto get = reinterpret_cast<void* (*)()>(driver_.GetProcAddress("kx_get_acq_header"));
    return get ? get() : nullptr;
  }
  // The published header's change word as it was (0 when nothing is published); the bits of
  // `clearMask` are cleared in it, so that a later look tells whether the header was published
  // again meanwhile.
  std::uint16_t publishedChanges(std::uint16_t clearMask) {
    auto copy = reinterpret_cast<std::uint16_t (*)(std::int16_t, void*, std::uint32_t, std::uint16_t)>(
        driver_.GetProcAddress("kx_copy_header"));
    char first[2] = {};
    return copy ? copy(0, first, 0, clearMask) : 0;
  }

  // Waits until the program has nothing left to wait for: its window was shown and laid out (the
  // display's first paint writes the trigger window; the start-up's layout wait comes before the
  // window is shown), and the state its recording waits end on has come (a Record's arm taken by
  // the server; a Stop noted by the server and every stored scan written by the disk writer; a
  // mark taken by the server, which writes the mark's entries before it clears the request),
  // which the program sees at its next look. A command another process sends from then on runs
  // from the program's message loop; one that came while it still waited inside a message would
  // be dropped.
  void waitIdle() {
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
      const AcquisitionControlBlock& b = cb();
      const std::uint8_t flags = atomicControlFlags(cb()).load();
      if (b.triggerWindow == 0) return false;
      if (flags & ControlFlag::MARK) return false;
      if (flags & ControlFlag::RECORDING) return (flags & ControlFlag::ARM) == 0;
      if (flags & ControlFlag::ARM) return b.firstIndexAfterArm != -1 && (b.armStatus[1] != 0 || b.fileBytesLeft == 0);
      return true;
    })) << "the program still waits inside a message";
  }
  AcquisitionControlBlock& cb() { return *controlBlockOf(disk_.data()); }
  ui::HWND window() const { return window_; }
  bool recording() { return (atomicControlFlags(cb()).load() & ControlFlag::RECORDING) != 0; }
  bool storing() { return recording() && (atomicControlFlags(cb()).load() & ControlFlag::ARM) == 0; }
  void command(ui::UINT id) { ASSERT_TRUE(ui::PostMessage(window_, ui::WM_COMMAND, id, 0)); }
  // Stops the disk writer where it waits (SIGSTOP) until `resumeWriter`: the program's next wait
  // for it stays unanswered.
  void stopWriter() { writer_.stop(driver_, instance_.code, kLong); }
  void resumeWriter() { writer_.resume(); }
  // Samples the server has put into the ring so far (its wraps counted).
  // The simulated instrument, for a look at what it was told.
  template <typename F>
  auto withInstrument(F f) {
    return runner_->with(f);
  }
  // The simulated module chain (letter 'd').
  template <typename F>
  auto withChain(F f) {
    return chain_->with(f);
  }
  std::uint64_t storedSamples() {
    if (!storedCount_) storedCount_.emplace(instance_.code);
    return (*storedCount_)(cb());
  }
  // Waits until the server has put `samples` more samples into the ring.
  void waitStored(std::uint64_t samples) {
    const std::uint64_t target = storedSamples() + samples;
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return storedSamples() >= target; }));
  }
  void waitWraps(std::uint32_t wraps) {
    const std::uint32_t target = atomicWrapCount(cb()).load() + wraps;
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return atomicWrapCount(cb()).load() >= target; }));
  }
  std::uint64_t kveSize() {
    std::error_code ec;
    const auto size = std::filesystem::file_size(work_ + "RUN1.KVE", ec);
    return ec ? 0 : size;
  }
  void setDialogText(const std::string& text) {
    auto set = reinterpret_cast<void (*)(const char*, std::uint32_t)>(driver_.GetProcAddress("kx_set_dlg_text"));
    ASSERT_NE(set, nullptr);
    set(text.c_str(), 0);
  }
  std::string dialogText() {
    auto copy = reinterpret_cast<std::uint32_t (*)(char*, std::uint32_t, std::uint32_t)>(driver_.GetProcAddress("kx_copy_dlg_text"));
    char text[64] = {};
    if (copy) copy(text, 0, 40);
    return text;
  }
  void close() {
    command(kCmdClose);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(cb()).empty() && !std::filesystem::exists(work_ + "RUN1.KVN"); }))
        << ReadText(boxRecord());
  }
  void exit() {
    // A post that fails says why: the program's end (and its exit code), or the bus's error.
    ASSERT_TRUE(ui::PostMessage(window_, ui::WM_CLOSE, 0, 0))
        << "error " << plat::GetLastError() << "; the program "
        << (plat::IsProcessAlive(*program_) ? std::string("runs")
                                            : "ended with " + std::to_string(plat::GetExitCodeProcess(*program_)))
        << "\n" << ReadText(boxRecord());
    ASSERT_EQ(plat::WaitForProcess(*program_, kLong), plat::WAIT_OBJECT_0);
    EXPECT_EQ(plat::GetExitCodeProcess(*program_), 0u);
  }
  // Ends the program as a crash does: it closes nothing and tells no one. Its helpers (the
  // server, the compressor, the disk writer) are kept, to be waited for.
  void kill() {
    ASSERT_TRUE(program_);
    killedHelpers_ = kx::testing::InstanceHelpers(driver_);
    if (auto server = plat::ProcessRefFromPid(serverPid_)) killedHelpers_.push_back(*server);
    kxtest::killAndReap(*program_);
  }
  // Whether every helper of the killed program has ended.
  bool killedProgramsHelpersEnded() const {
    return std::none_of(killedHelpers_.begin(), killedHelpers_.end(),
                        [](const plat::ProcessRef& p) { return plat::IsProcessAlive(p); });
  }

 private:
  std::optional<kx::testing::StoredSampleCount> storedCount_;
  std::string work_;
  std::optional<sim::PortRunner> runner_;
  std::optional<sim::ModbusChainRunner> chain_;
  std::string linkOption_;  // "-N" and the module range of a chain
  int port_ = 0;
  kx::testing::InstanceFolder instance_;
  std::vector<std::uint8_t> parameterFile_;
  std::string sizeWord_;
  std::vector<std::string> options_;
  std::string fileAnswers_;
  std::string boxAnswers_;
  std::optional<plat::ProcessRef> program_;
  plat::SharedMapping disk_;
  plat::Library driver_;
  ui::HWND window_ = 0;
  std::int32_t serverPid_ = -1;
  std::vector<plat::ProcessRef> killedHelpers_;
  StoppedWriter writer_;
};


}  // namespace kx::acq::test
