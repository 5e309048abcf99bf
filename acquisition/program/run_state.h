// What one run of the acquisition program is given and ends with: its arguments, the exit code,
// the hooks tests put into the start-up, and how far the shutdown got.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/buffers/handshake.h"
#include "acquisition/device/driver_exports.h"

namespace kx::acq {

// What tests change in the start-up: the waits on other processes and a look at the bound
// driver before it is used.
struct StartupHooks {
  HandshakeTimeouts timeouts;
  std::function<void(DriverExports&)> afterBind;
};

struct RunState {
  std::vector<std::string> arguments;   // after the program's name
  std::uint32_t exitCode = 0;
  StartupHooks hooks;
  bool shutdownDone = false;
  bool exitUnderWay = false;
};

}  // namespace kx::acq
