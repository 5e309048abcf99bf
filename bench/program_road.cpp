// The acquisition program's road for benchmarks (see program_road.h).
#include "bench/program_road.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "acquisition/tests/support/instrument_setup.h"
#include "common/object_names.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/tests/support/child_process.h"
#include "sim/family_profile.h"
#include "testing/server/server_session.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::bench {

// An empty `ref` is accepted, so callers can pass on a helper that was never found.
void EndProcess(const std::optional<plat::ProcessRef>& ref, std::uint32_t waitMs) {
  if (!ref) return;
  if (plat::WaitForProcess(*ref, waitMs) != plat::WAIT_OBJECT_0) {
    std::fprintf(stderr, "bench: process %d did not end; ending it\n", ref->pid);
    plat::TerminateProcessChecked(*ref);
    plat::WaitForProcess(*ref, 10000);
  }
  plat::GetExitCodeProcess(*ref);
}

// Without a free port the constructor stops early and ready() stays false; folder_ is then empty
// and the destructor skips both folder removals.
ProgramRoad::ProgramRoad(int portSlot, double scanRate, bool linePaced) {
  port_ = testing::RunOnFreePort(runner_, testing::SessionPort(portSlot), *sim::profileFor('-'));
  if (port_ <= 0) return;
  runner_->with([&](sim::Instrument& i) {
    i.setScanRate(scanRate);
    i.setLinePaced(linePaced);
    for (std::uint32_t c = 0; c < 8; ++c) i.waves().set(c, sim::Waveform{sim::WaveKind::Ramp, 16384, 1024, 0});
    return 0;
  });
  instance_ = testing::PrepareInstance(port_, false);
  const std::string code(instance_.code.text());
  const std::string build = testing::BuildFolder();
  // The copies carry the instance's code in place of 100 in their names.
  plat::CopyFile(build + "KVRDK100", instance_.folder + "KVRDK" + code, false);
  plat::CopyFile(build + "KXCMP100", instance_.folder + "KXCMP" + code, false);
  // Process id and port together keep the folders of benches running side by side apart.
  folder_ = plat::TempFolder() + "kx-road-bench-" + std::to_string(plat::GetCurrentProcessId()) + "-" +
            std::to_string(port_) + "/";
  plat::CreateDirectory(folder_);
  acq::test::InstrumentSetup setup;
  setup.letter = '-';
  setup.comPort = static_cast<std::uint8_t>(port_);
  const auto parameters = acq::test::ParameterFileFor(setup);
  std::ofstream(folder_ + "DIZERARO.BIN", std::ios::binary)
      .write(reinterpret_cast<const char*>(parameters.data()), static_cast<std::streamsize>(parameters.size()));
}

// The order matters: end(0) ends a program still running without a grace period, then the
// instrument goes, and the folders only after the processes that use them.
ProgramRoad::~ProgramRoad() {
  end(0);
  runner_.reset();
  if (port_ > 0) testing::RemoveInstanceFolder(instance_);
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

bool ProgramRoad::start(const std::vector<std::string>& arguments,
                        const std::vector<std::pair<std::string, std::string>>& environment, std::string& error) {
  // This changes the bench's own environment before the spawn, and nothing here restores it, so
  // the settings also hold for roads started later in the same process.
  for (const auto& [name, value] : environment) {
    if (value.empty()) {
      ::unsetenv(name.c_str());
    } else {
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
  plat::SpawnOptions options;
  options.workingDir = folder_;
  std::vector<std::string> command = {testing::BuildFolder() + "KX361ANT",
                                      "-DKX" + std::string(instance_.code.text()) + "NT.DLL", dataFile()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  // Tied to the bench: a bench killed before its destructor runs takes the program with it.
  program_ = kxtest::spawnTiedToTest(command, options);
  if (!program_) {
    error = "cannot start KX361ANT";
    return false;
  }
  // Each poll opens the mapping again, and `disk_` is tested first because cb() dereferences it. A
  // program that dies ends the wait early instead of using up the 60 s.
  testing::WaitUntil(60000, [&] {
    disk_ = plat::SharedMapping::openExisting(objectName(kDiskBufferName, instance_.code));
    return (disk_ && cb().acqWindow != 0 && atomicWriteIndex(cb()).load() != 0 && cb().columnsProduced > 0) ||
           !plat::IsProcessAlive(*program_);
  });
  // On this failure program_ stays set, so the destructor still ends the process.
  if (!disk_ || !plat::IsProcessAlive(*program_)) {
    error = "the program did not start scanning";
    return false;
  }
  driver_ = plat::Library::Load(instance_.libraryPath);
  // The result of this wait is not passed on: helper(3) can still be empty when start returns
  // true, so callers test it before use.
  testing::WaitUntil(30000, [&] { return helper(3).has_value(); });  // the disk writer started
  return true;
}

// Asks the loaded driver for the process id in the slot at each call; the result is empty until
// start has loaded the library, and again after end.
std::optional<plat::ProcessRef> ProgramRoad::helper(std::uint32_t slot) {
  auto get = driver_ ? reinterpret_cast<std::int32_t (*)(std::uint32_t)>(driver_.GetProcAddress("GetDevProcess")) : nullptr;
  return get ? plat::ProcessRefFromPid(get(slot)) : std::nullopt;
}

std::uint64_t ProgramRoad::scansSent() {
  return runner_->with([](sim::Instrument& i) { return i.scansEmitted(); });
}

// Needs a start that succeeded, since window() reads the shared control block.
void ProgramRoad::close() {
  if (!program_) return;
  ui::PostMessage(window(), ui::WM_CLOSE, 0, 0);
  ui::HWND question = 0;
  // Waits for either the exit question or the end of the program, because a host that answers the
  // question itself may never show a window to find.
  testing::WaitUntil(30000, [&] {
    question = ui::FindProcessWindow(program_->pid, "", "Exit");
    return question != 0 || !plat::IsProcessAlive(*program_);
  });
  if (question != 0) ui::PostMessage(question, ui::WM_COMMAND, ui::IDOK, 0);
  end(30000);
}

void ProgramRoad::end(std::uint32_t waitMs) {
  if (!program_) return;
  // Looked up before anything is closed: helper() needs the driver library, which is released two
  // steps below. After this, cb() and window() must not be used.
  const std::optional<plat::ProcessRef> helpers[] = {helper(1), helper(2), helper(3)};
  disk_.close();
  driver_.close();
  EndProcess(program_, waitMs);
  // The server, the compressor and the disk writer end with their program.
  for (const auto& h : helpers) EndProcess(h, 10000);
  // Makes a second call return at once, as when the destructor runs after close().
  program_.reset();
}

}  // namespace kx::bench
