// Test support for runs of KX361ANT on an Ethernet instrument: the TCP build of the driver under
// the instance's name, its scan helper and the compressor in a system folder of the test's own,
// a parameter file for the instrument's letter, and the program under the process script host
// (the exit question answered OK) connecting to the simulated instrument's address; and the
// disk buffer the program makes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "acquisition/tests/support/dialog_answers.h"
#include "acquisition/tests/support/instrument_setup.h"
#include "common/control_block.h"
#include "common/object_names.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/tests/support/child_process.h"
#include "testing/server/acquisition_double.h"

namespace kx::acq::test {

class EthernetProgram {
 public:
  // `code`: the instance's three digits (600-639 the T0 family, 640 and above the 91x series).
  EthernetProgram(const std::string& work, const std::string& code, std::uint8_t letter, const std::string& address)
      : work_(work), system_(work + "system/"), instance_(*InstanceCode::fromText(code)) {
    std::filesystem::create_directories(system_);
    const std::string bin = kx::testing::BuildFolder();
    for (const auto& [built, copy] : {std::pair<std::string, std::string>{"KX640NT.so", "KX" + code + "NT.so"},
                                      {"KXSCN640", "KXSCN" + code}, {"KXCMP100", "KXCMP" + code}}) {
      EXPECT_TRUE(plat::CopyFile(bin + built, system_ + copy, false)) << built;
    }
    InstrumentSetup setup;
    setup.letter = letter;
    setup.baudCode = 0xFFFF;
    setup.dataBytes = 1u << 20;  // enough for a second of the fastest family
    kx::test::writeBytes(work + "DIZERARO.BIN", ParameterFileFor(setup));

    const char* saved = std::getenv("KX_SYSTEM_DIR");
    const std::string savedSystem = saved ? saved : "";
    ::setenv("KX_SYSTEM_DIR", system_.c_str(), 1);
    ::setenv("KX_UI_HOST", "script", 1);
    ::setenv("KX_UI_BOX_RECORD", boxRecord().c_str(), 1);
    ::setenv("KX_UI_DIALOG_ANSWERS", ExitOk().c_str(), 1);
    plat::SpawnOptions options = kxtest::attachedChild();
    options.workingDir = work;
    program_ = kxtest::spawnTiedToTest({bin + "KX361ANT", "-DKX" + code + "NT.DLL", "-N" + address}, options);
    ::unsetenv("KX_UI_HOST");
    ::unsetenv("KX_UI_DIALOG_ANSWERS");
    if (savedSystem.empty()) {
      ::unsetenv("KX_SYSTEM_DIR");
    } else {
      ::setenv("KX_SYSTEM_DIR", savedSystem.c_str(), 1);
    }
  }
  ~EthernetProgram() {
    disk_.close();
    if (program_ && plat::IsProcessAlive(*program_)) kxtest::killAndReap(*program_);
  }

  bool spawned() const { return program_.has_value(); }
  plat::ProcessRef& process() { return *program_; }
  const std::string& system() const { return system_; }
  const InstanceCode& instance() const { return instance_; }
  std::string boxRecord() const { return work_ + "boxes.txt"; }

  // Waits until the program made its disk buffer.
  bool waitDiskBuffer(std::uint32_t timeoutMs) {
    return kx::testing::WaitUntil(timeoutMs, [&] {
      disk_ = plat::SharedMapping::openExisting(objectName(kDiskBufferName, instance_));
      return static_cast<bool>(disk_);
    });
  }
  AcquisitionControlBlock& cb() { return *controlBlockOf(disk_.data()); }
  // Samples the scan helper has put into the ring so far (its wraps counted).
  std::uint64_t produced() {
    return std::uint64_t{atomicWrapCount(cb()).load()} * cb().ringSamples + atomicWriteIndex(cb()).load();
  }
  void releaseDiskBuffer() { disk_.close(); }

 private:
  std::string work_;
  std::string system_;
  InstanceCode instance_;
  std::optional<plat::ProcessRef> program_;
  plat::SharedMapping disk_;
};

}  // namespace kx::acq::test
