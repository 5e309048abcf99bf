// The recording road's process-test rig: the simulated instrument streaming ramps that make every
// lost, doubled or reordered scan visible, an instance with its driver copy, compressor and disk
// writer, and KX361ANT started under the process script host; the helpers that drive it through
// its commands and messages, stop or kill its helpers, and read what it said.
#pragma once


#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include <signal.h>
#include <sys/resource.h>

#include "acquisition/data_file/recording_file.h"
#include "acquisition/dialogs/file_size_dialog.h"
#include "acquisition/ids/command_ids.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/dialog_answers.h"
#include "acquisition/tests/support/instrument_setup.h"
#include "acquisition/tests/support/stopped_writer.h"
#include "common/control_block.h"
#include "common/object_names.h"
#include "common/parameter_block.h"
#include "testing/server/acquisition_double.h"
#include "testing/server/server_session.h"
#include "platform/dynamic_library.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/last_error.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/tests/support/child_process.h"
#include "platform/ticks.h"
#include "sim/family_profile.h"
#include "sim/port_runner.h"
#include "ui/bus/message_bus.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::acq::test {

using ui::test::Click;
using ui::test::Type;

constexpr std::uint32_t kLong = 60000;
constexpr int kRampStep = 32;  // a ramp of 1024 scans from -16384: each scan 32 above the last

inline bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// Breaks in the ramp of consecutive scans, outside the scans where a segment starts.
inline std::size_t RampBreaks(const test::ReadDataFile& f, const std::vector<std::uint32_t>& starts) {
  std::size_t breaks = 0;
  for (std::size_t s = 1; s < f.scans.size(); ++s) {
    if (std::find(starts.begin(), starts.end(), s) != starts.end()) continue;
    for (unsigned c = 0; c < f.channels; ++c) {
      const int before = f.scans[s - 1][c] & ~3, now = f.scans[s][c] & ~3;
      if (((now - before) % 32768 + 32768) % 32768 != kRampStep) {
        ++breaks;
        break;
      }
    }
  }
  return breaks;
}

// Whether an event mark's scan carries the mark flags (both low bits of a sample set).
inline bool ScanCarriesMarkFlags(const test::ReadDataFile& f, std::uint32_t scan) {
  if (scan >= f.scans.size()) return false;
  return std::any_of(f.scans[scan].begin(), f.scans[scan].end(), [](std::int16_t sample) { return (sample & 3) == 3; });
}

class RecordingRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = kx::testing::RunOnFreePort(runner_, kx::testing::SessionPort(9), *sim::profileFor(letter()));
    ASSERT_GT(port_, 0);
    runner_->with([](sim::Instrument& i) {
      // Above what the road carries (about 5600 scans/s here), so that the ring wraps as fast as
      // the programs take the scans in; the stream backs up in the port, no scan is dropped.
      i.setScanRate(12000);
      i.setLinePaced(false);  // ring wraps soon: the tests need many scans, not the line's pace
      for (std::uint32_t c = 0; c < 8; ++c) i.waves().set(c, sim::Waveform{sim::WaveKind::Ramp, 16384, 1024, 0});
      return 0;
    });
    instance_ = kx::testing::PrepareInstance(port_, false);
    const char* bin = std::getenv("KX_BIN_DIR");
    const std::string build = bin && *bin ? std::string(bin) + "/" : plat::ProgramFolder();
    // The instance's compressor: without it every start reports that it cannot be started, and
    // that box can fall inside a recording command's wait.
    ASSERT_TRUE(plat::CopyFile(build + "KXCMP100", instance_.folder + "KXCMP" + std::string(instance_.code.text()), false));
    const std::string writer = instance_.folder + "KVRDK" + std::string(instance_.code.text());
    if (withDiskWriter()) {
      plat::CopyFile(build + "KVRDK100", writer, false);
    } else {
      plat::DeleteFile(writer);  // an earlier test of this process may have left one
    }
    test::InstrumentSetup setup;
    setup.letter = static_cast<std::uint8_t>(letter());
    setup.comPort = static_cast<std::uint8_t>(port_);
    kx::test::writeBytes(work_ / "DIZERARO.BIN", test::ParameterFileFor(setup));
    dataFile_ = work_ / "RUN1.KVR";
  }
  void TearDown() override {
    writer_.killWriter();
    const std::vector<plat::ProcessRef> helpers = kx::testing::InstanceHelpers(driver_);
    driver_.close();
    if (program_ && plat::IsProcessAlive(*program_)) kxtest::killAndReap(*program_);
    reapKilledProgram();
    if (auto server = plat::ProcessRefFromPid(serverPid_)) kxtest::killAndReap(*server);
    // The compressor and the disk writer end with their program; until then they hold the
    // instance, which the next test of this process starts again.
    for (const plat::ProcessRef& helper : helpers) {
      EXPECT_EQ(plat::WaitForProcess(helper, kLong), plat::WAIT_OBJECT_0) << "process " << helper.pid << " outlived its program";
    }
    kx::testing::RemoveInstanceFolder(instance_);
  }

  virtual bool withDiskWriter() const { return true; }
  virtual char letter() const { return '-'; }  // the instrument's family

  // What the program's message boxes said (for a start that did not come up).
  std::string BoxRecord() const {
    std::ifstream in(work_ / "boxes.txt");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  void startProgram(const std::vector<std::string>& extra = {}) {
    ASSERT_NO_FATAL_FAILURE(spawnProgram(extra));
    // A killed program's helpers hold its disk buffer until they end by themselves: the buffer
    // of the name is this start's from then on.
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !anyKilledHelperRuns(); }))
        << "the killed program's helpers end by themselves";
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
      disk_ = plat::SharedMapping::openExisting(objectName(kDiskBufferName, instance_.code));
      return static_cast<bool>(disk_);
    })) << BoxRecord();
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return atomicWriteIndex(cb()).load() != 0 && cb().acqWindow != 0; }));
    window_ = cb().acqWindow;
    driver_ = plat::Library::Load(instance_.libraryPath);
    ASSERT_TRUE(driver_);
    serverPid_ = processSlot(1);
    // The scan runs before the start-up starts the disk writer: a test that stops the writer or
    // records at once must not meet a program that has not started it yet.
    if (withDiskWriter()) {
      ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return processSlot(3) > 0; })) << BoxRecord();
    }
  }
  // Only starts the program (for a start-up that is to fail).
  void spawnProgram(const std::vector<std::string>& extra = {}) {
    const char* bin = std::getenv("KX_BIN_DIR");
    const std::string program = (bin && *bin ? std::string(bin) + "/" : plat::ProgramFolder()) + "KX361ANT";
    ::setenv("KX_UI_HOST", "script", 1);
    ::setenv("KX_UI_BOX_RECORD", (work_ / "boxes.txt").c_str(), 1);
    // The data file's size at the start (360 KB) and OK to the exit question.
    std::string answers =
        test::Answers({test::Answer("FILESIZEBOX", {Type(kFileSizeEdit, "360"), Click(ui::IDOK)}), test::ExitOk()});
    if (!laterDialogAnswers_.empty()) answers += ";" + laterDialogAnswers_;
    ::setenv("KX_UI_DIALOG_ANSWERS", answers.c_str(), 1);
    ::setenv("KX_UI_FILE_ANSWERS", fileAnswers_.c_str(), 1);
    plat::SpawnOptions options = kxtest::attachedChild();
    options.workingDir = work_.path();
    std::vector<std::string> arguments = {program, "-DKX" + std::string(instance_.code.text()) + "NT.DLL", dataFile_};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    // A file-size limit stands for a small disk: the program and the helpers it starts inherit it.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    if (fileSizeLimit_ != 0) {
      rlimit limited = saved;
      limited.rlim_cur = fileSizeLimit_;
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    program_ = kxtest::spawnTiedToTest(arguments, options);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::unsetenv("KX_UI_HOST");
    ::unsetenv("KX_UI_DIALOG_ANSWERS");
    ::unsetenv("KX_UI_FILE_ANSWERS");
    ASSERT_TRUE(program_);
  }
  AcquisitionControlBlock& cb() { return *controlBlockOf(disk_.data()); }
  std::int32_t processSlot(std::uint32_t slot) {
    auto get = reinterpret_cast<std::int32_t (*)(std::uint32_t)>(driver_.GetProcAddress("GetDevProcess"));
    return get ? get(slot) : -1;
  }
  bool flag(std::uint8_t bit) { return (atomicControlFlags(cb()).load() & bit) != 0; }
  void command(ui::UINT id) { ASSERT_TRUE(ui::PostMessage(window_, ui::WM_COMMAND, id, 0)); }

  // Waits until the program records: the recording flag on and the arm request taken.
  void waitRecording() {
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return flag(ControlFlag::RECORDING) && !flag(ControlFlag::ARM); }));
  }
  // Closes the program's window and waits until it has ended with code 0.
  void closeProgram() {
    ASSERT_TRUE(ui::PostMessage(window_, ui::WM_CLOSE, 0, 0));
    ASSERT_EQ(plat::WaitForProcess(*program_, kLong), plat::WAIT_OBJECT_0) << BoxRecord();
    EXPECT_EQ(plat::GetExitCodeProcess(*program_), 0u);
  }
  // Waits until the producer wrapped the ring `wraps` more times.
  void waitWraps(std::uint32_t wraps) {
    const std::uint32_t target = atomicWrapCount(cb()).load() + wraps;
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return atomicWrapCount(cb()).load() >= target; }));
  }
  std::uint64_t kveSize() {
    std::ifstream in(dataFile_.substr(0, dataFile_.size() - 1) + "E", std::ios::binary | std::ios::ate);
    return in ? static_cast<std::uint64_t>(in.tellg()) : 0;
  }
  // Stops the disk writer where it is (SIGSTOP): the program's next wait for it stays unanswered.
  void stopWriter() { writer_.stop(driver_, instance_.code, kLong); }
  // SIGKILL of the program; its disk writer ends by itself (a stopped one is killed too), its
  // server is ended here.
  void killProgram() {
    const std::int32_t writerPid = processSlot(3);
    serverPid_ = processSlot(1);
    ASSERT_EQ(::kill(program_->pid, SIGKILL), 0);
    ASSERT_EQ(plat::WaitForProcess(*program_, kLong), plat::WAIT_OBJECT_0);
    plat::GetExitCodeProcess(*program_);
    writer_.killWriter();
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !plat::ProcessRefFromPid(writerPid); }))
        << "the disk writer ended with its program";
    if (auto server = plat::ProcessRefFromPid(serverPid_)) kxtest::killAndReap(*server);
    driver_.close();
    disk_.close();
    // The next start must not meet the killed instance's disk buffer.
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
      return !plat::SharedMapping::openExisting(objectName(kDiskBufferName, instance_.code));
    })) << "the killed instance's disk buffer is gone";
  }
  // Kills the program while its helpers go on to their own end: they are still running when this
  // returns (the caller checks), and this test holds neither the instance nor its disk buffer.
  void killProgramLeavingItsHelpers() {
    killedHelpers_ = kx::testing::InstanceHelpers(driver_);
    if (auto server = plat::ProcessRefFromPid(processSlot(1))) killedHelpers_.push_back(*server);
    ASSERT_EQ(::kill(program_->pid, SIGKILL), 0);
    killedProgram_ = program_;
    driver_.close();
    disk_.close();
  }
  void reapKilledProgram() {
    if (!killedProgram_) return;
    ASSERT_EQ(plat::WaitForProcess(*killedProgram_, kLong), plat::WAIT_OBJECT_0);
    plat::GetExitCodeProcess(*killedProgram_);
    killedProgram_.reset();
  }
  bool anyKilledHelperRuns() const {
    return std::any_of(killedHelpers_.begin(), killedHelpers_.end(), [](const plat::ProcessRef& p) { return plat::IsProcessAlive(p); });
  }
  bool boxSaid(const std::string& text) const { return BoxRecord().find(text) != std::string::npos; }
  // After the program ended: this test's hold on the instance goes, and so does its disk buffer.
  void waitInstanceGone() {
    driver_.close();
    disk_.close();
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
      return !plat::SharedMapping::openExisting(objectName(kDiskBufferName, instance_.code));
    })) << "the instance's disk buffer is gone";
  }
  void commentedMark(const std::string& text) {
    auto setText = reinterpret_cast<void (*)(const char*, std::uint32_t)>(driver_.GetProcAddress("kx_set_dlg_text"));
    ASSERT_NE(setText, nullptr);
    setText(text.c_str(), 0);
    ASSERT_TRUE(ui::PostMessage(window_, ui::RegisterWindowMessage("KivrelSlave"), kCmdInsertCommentedMark, 0));
    // The program empties the slot when it takes the text: a next text must not replace it before.
    auto copyText = reinterpret_cast<std::uint32_t (*)(char*, std::uint32_t, std::uint32_t)>(
        driver_.GetProcAddress("kx_copy_dlg_text"));
    ASSERT_NE(copyText, nullptr);
    char taken[64] = {};
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return copyText(taken, 0, sizeof taken) == 0; }))
        << "the program did not take the comment";
  }

  kxtest::TempFolder work_;
  std::optional<sim::PortRunner> runner_;
  int port_ = 0;
  kx::testing::InstanceFolder instance_;
  std::optional<plat::ProcessRef> program_;
  std::optional<plat::ProcessRef> killedProgram_;  // killed, reaped once the next start runs
  plat::SharedMapping disk_;
  plat::Library driver_;
  std::uint32_t window_ = 0;
  std::vector<plat::ProcessRef> killedHelpers_;
  std::int32_t serverPid_ = -1;
  std::string dataFile_;
  std::string fileAnswers_;  // the paths the program's file dialogs are answered with
  std::string laterDialogAnswers_;  // answers for the dialogs after the start-up's (test::Answers)
  StoppedWriter writer_;
  rlim_t fileSizeLimit_ = 0;  // the program's file-size limit; 0 = none
};

}  // namespace kx::acq::test
