// Start-up shared by the scan helpers of both driver builds: the driver library named on the
// command line with its instance code, binding its exports by name, and the hand-shake loop
// (wait on KXDevSem1, serve the wake-up, answer on KXDevSem2).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/dynamic_library.h"
#include "platform/partner_watch.h"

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
// 2 when the library does not load; either is also told on standard error. defaultCode stands
// in for a file name too short to carry an instance code.
std::optional<DriverLibrary> LoadDriverLibrary(int argc, char** argv, const std::string& defaultCode, int* exitCode);

// Watches the process that opened the instance (slot 0 of its process table, read with
// GetDevProcess) and the helper's wake-up semaphore KXDevSem1: a helper whose opener has ended
// without closing the device ends too, instead of waiting for a wake-up that never comes. A
// library without GetDevProcess leaves the watch unused.
void WatchOpener(const DriverLibrary& driver, plat::PartnerWatch& opener);

// Serves wake-ups: waits with waitWakeUp (false ends the loop unanswered), runs wake(), answers
// on KXDevSem2; the wake-up whose wake() returns false is answered too and ends the loop.
void ServeWakeUps(const std::function<bool()>& waitWakeUp, int32_t (*releaseDevSem2)(),
                  const std::function<bool()>& wake);

}  // namespace kx::scanhelper
