// The Ethernet road's process-test rig: the simulated TCP instrument, the TCP build of the driver
// with its scan helper, the compressor and the disk writer copied into a system folder of the
// test's own under an instance code of the 640 family, and KX361ANT started on them under the
// process script host with its boxes recorded.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/tests/support/dialog_answers.h"
#include "acquisition/tests/support/instrument_setup.h"
#include "common/control_block.h"
#include "common/object_names.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/tests/support/child_process.h"
#include "sim/family_profile.h"
#include "sim/tcp_instrument.h"
#include "testing/server/acquisition_double.h"
#include "ui/bus/message_bus.h"
#include "ui/window/message_queue.h"

namespace kx::acq::test {

class EthernetRoad : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kLong = 60000;

  EthernetRoad(const char* code, char family) : code_(code), instrument_(*sim::profileFor(family)), family_(family) {}

  // The instance's programs in the system folder and the parameter file (`options` ORed into
  // its acquisition options; `setup` its channels, rate and file size, the letter the family's).
  void prepare(std::uint16_t options = 0, InstrumentSetup setup = {}) {
    ASSERT_TRUE(instrument_.ok());
    const std::string bin = kx::testing::BuildFolder();
    system_ = work_ / "system/";
    plat::CreateFolders(system_);
    for (const auto& [built, copy] : {std::pair<std::string, std::string>{"KX640NT.so", "KX" + code_ + "NT.so"},
                                      {"KXSCN640", "KXSCN" + code_},
                                      {"KXCMP100", "KXCMP" + code_},
                                      {"KVRDK100", "KVRDK" + code_}}) {
      ASSERT_TRUE(plat::CopyFile(bin + built, system_ + copy, false)) << built;
    }
    ::setenv("KX_SYSTEM_DIR", system_.c_str(), 1);
    setup.letter = static_cast<std::uint8_t>(family_);
    std::vector<std::uint8_t> parameters = ParameterFileFor(setup);
    parameters[944] |= options;
    kx::test::writeBytes(work_ / "DIZERARO.BIN", parameters);
  }
  void TearDown() override {
    disk_.close();
    if (program_ && plat::IsProcessAlive(*program_)) kxtest::killAndReap(*program_);
    ::unsetenv("KX_SYSTEM_DIR");
  }

  std::string Record() const {
    std::ifstream in(work_ / "boxes.txt");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  bool said(const std::string& text) const { return Record().find(text) != std::string::npos; }
  // What a wait that ran out met: the program's messages and the recording's words.
  std::string State() {
    std::string state = Record();
    if (!disk_) return state;
    state += "; program " + std::string(program_ && plat::IsProcessAlive(*program_) ? "running" : "ended") +
             ", control flags " + std::to_string(atomicControlFlags(cb()).load()) + ", writer answer " +
             std::to_string(atomicDiskWriterResult(cb()).load()) + ", bytes left " + std::to_string(cb().fileBytesLeft) +
             ", scans stored " + std::to_string(produced()) + ", file '" + std::string(recordingPathText(cb())) + "'";
    return state;
  }

  // Starts the program on data file RUN1.KVR of `sizeWord_` KB (none: the File Size dialog asks
  // for its size) and waits for its window. The
  // program's dialogs take `answers_` after the exit question's OK, its file dialogs
  // `fileAnswers_`.
  void startProgram() {
    storedCount_.reset();  // a new ring counts from 0
    const std::string program = kx::testing::BuildFolder() + "KX361ANT";
    ::setenv("KX_UI_HOST", "script", 1);
    ::setenv("KX_UI_BOX_RECORD", (work_ / "boxes.txt").c_str(), 1);
    ::setenv("KX_UI_SOUND_RECORD", (work_ / "boxes.txt").c_str(), 1);
    ::setenv("KX_UI_DIALOG_ANSWERS", (answers_.empty() ? ExitOk() : Answers({ExitOk(), answers_})).c_str(), 1);
    if (!fileAnswers_.empty()) ::setenv("KX_UI_FILE_ANSWERS", fileAnswers_.c_str(), 1);
    plat::SpawnOptions options = kxtest::attachedChild();
    options.workingDir = work_.path();
    std::vector<std::string> arguments = {program, "-DKX" + code_ + "NT.DLL", "-N" + instrument_.address(), work_ / "RUN1.KVR"};
    if (!sizeWord_.empty()) arguments.push_back(sizeWord_);
    program_ = plat::SpawnProcess(arguments, options);
    ::unsetenv("KX_UI_HOST");
    ::unsetenv("KX_UI_SOUND_RECORD");
    ::unsetenv("KX_UI_DIALOG_ANSWERS");
    ::unsetenv("KX_UI_FILE_ANSWERS");
    ASSERT_TRUE(program_);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
      disk_ = plat::SharedMapping::openExisting(std::string(kDiskBufferName) + code_);
      return static_cast<bool>(disk_);
    })) << Record();
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return cb().acqWindow != 0; })) << Record();
    window_ = cb().acqWindow;
  }
  AcquisitionControlBlock& cb() { return *controlBlockOf(disk_.data()); }
  std::uint64_t produced() {
    if (!storedCount_) storedCount_.emplace(*InstanceCode::fromText(code_));
    return (*storedCount_)(cb());
  }
  bool advances(std::uint64_t by) {
    const std::uint64_t from = produced();
    return kx::testing::WaitUntil(kLong, [&] { return produced() >= from + by; });
  }

  std::string code_;
  kxtest::TempFolder work_;
  std::string sizeWord_ = "1000";
  std::string answers_;      // for the dialogs after the exit question's
  std::string fileAnswers_;
  std::string system_;
  sim::TcpInstrument instrument_;
  std::optional<plat::ProcessRef> program_;
  plat::SharedMapping disk_;
  std::uint32_t window_ = 0;
  std::optional<kx::testing::StoredSampleCount> storedCount_;

 private:
  char family_;
};

}  // namespace kx::acq::test
