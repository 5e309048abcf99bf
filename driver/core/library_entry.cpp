// Process attach and detach of the loadable library, run by the loader when a process loads this
// library file and when it unloads it (or exits). The detach is registered with atexit after the
// attach, so it runs before the statics that the attach brought up (the platform's object table
// among them) are destroyed, both at unload and at process exit.
#include <cstdlib>

#include "driver/core/driver_process.h"
#include "platform/dynamic_library.h"

namespace {

void LibraryProcessDetach() { kx::drv::DetachProcess(); }

__attribute__((constructor)) void LibraryProcessAttach() {
  kx::drv::AttachProcess(plat::ModulePathOf(reinterpret_cast<const void*>(&LibraryProcessAttach)));
  std::atexit(LibraryProcessDetach);
}

}  // namespace
