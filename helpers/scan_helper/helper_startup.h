// Start-up shared by the scan helpers of both driver builds: the driver library named on the
// command line with its instance code, binding its exports by name, and the hand-shake loop
// (wait on KXDevSem1, serve the wake-up, answer on KXDevSem2).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/dynamic_library.h"

namespace kx::scanhelper {

struct DriverLibrary {
  plat::Library library;
  std::string instanceCode;  // the three characters after "KX" of the library's file name

  template <typename Fn>
  void bind(const char* name, Fn*& into) const {
    into = reinterpret_cast<Fn*>(library.GetProcAddress(name));
  }
};

// The library of the only argument. Exit codes when there is none: 1 for a wrong command line,
// 2 when the library does not load. defaultCode stands in for a file name too short to carry
// an instance code.
std::optional<DriverLibrary> LoadDriverLibrary(int argc, char** argv, const std::string& defaultCode, int* exitCode);

// Serves wake-ups: waits on KXDevSem1, runs wake(), answers on KXDevSem2; the wake-up whose
// wake() returns false is answered too and ends the loop.
void ServeWakeUps(uint32_t (*waitDevSem1)(), int32_t (*releaseDevSem2)(), const std::function<bool()>& wake);

}  // namespace kx::scanhelper
