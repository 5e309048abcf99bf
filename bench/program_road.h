// The road a benchmark runs the acquisition program on: the simulated instrument on a free port
// scanning ramps on eight channels, an instance folder with the driver, the server, the disk
// writer and the compressor, a parameter file (2 channels in two strips, compression 1) and
// KX361ANT started in a folder of its own with the host and environment given. The processes
// of the road are ended, and the folders removed, when the road goes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/control_block.h"
#include "platform/dynamic_library.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "sim/port_runner.h"
#include "testing/server/acquisition_double.h"

namespace kx::bench {

class ProgramRoad {
 public:
  // `scanRate`: scans per second of the instrument; `linePaced`: held to what its line carries.
  ProgramRoad(int portSlot, double scanRate, bool linePaced);
  ~ProgramRoad();
  ProgramRoad(const ProgramRoad&) = delete;
  ProgramRoad& operator=(const ProgramRoad&) = delete;

  bool ready() const { return port_ > 0; }
  const std::string& folder() const { return folder_; }
  std::string dataFile() const { return folder_ + "RUN1.KVR"; }

  // Starts KX361ANT on the data file with `arguments` after it, `environment` set for it (an
  // empty value unsets), and waits until it scans. False (with `error` set) when it does not.
  bool start(const std::vector<std::string>& arguments, const std::vector<std::pair<std::string, std::string>>& environment,
             std::string& error);

  AcquisitionControlBlock& cb() { return *controlBlockOf(disk_.data()); }
  std::uint32_t window() { return cb().acqWindow; }
  const std::optional<plat::ProcessRef>& program() const { return program_; }
  // The server, the compressor and the disk writer (slots 1 to 3 of the driver's process table).
  std::optional<plat::ProcessRef> helper(std::uint32_t slot);
  std::uint64_t scansSent();

  // Closes the window as a person does: WM_CLOSE, and OK to the exit question where the host
  // leaves it to a person (the Qt host); then the program, its server, compressor and disk writer
  // are given 30 s to end by themselves (end).
  void close();
  // Waits for the program to end by itself (after a close) for up to waitMs, then ends what is
  // left of the road.
  void end(std::uint32_t waitMs);

 private:
  std::optional<sim::PortRunner> runner_;
  int port_ = 0;
  testing::InstanceFolder instance_;
  std::string folder_;
  std::optional<plat::ProcessRef> program_;
  plat::SharedMapping disk_;
  plat::Library driver_;
};

// Ends a process that did not end by itself within `waitMs` and reaps it when it is our child.
void EndProcess(const std::optional<plat::ProcessRef>& ref, std::uint32_t waitMs);

}  // namespace kx::bench
