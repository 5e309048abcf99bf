// The scan helpers' common start-up and hand-shake loop.
#include "helpers/scan_helper/helper_startup.h"

#include <cstdio>

#include "common/object_names.h"
#include "platform/filenames.h"
#include "platform/last_error.h"

namespace kx::scanhelper {

// Takes a helper from its command line to its wake-up loop: the library is loaded first, since the
// opener's watch needs an export and the instance code from it, and the loop then runs on
// callbacks the helper supplies.
std::optional<DriverLibrary> LoadDriverLibrary(int argc, char** argv, const std::string& defaultCode, int* exitCode) {
  const std::string program = argc > 0 ? plat::FileNamePart(argv[0]) : "KXSCN";
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <driver library path>\n", program.c_str());
    *exitCode = 1;
    return std::nullopt;
  }
  DriverLibrary driver;
  driver.library = plat::Library::Load(argv[1]);
  if (!driver.library) {
    std::fprintf(stderr, "%s: cannot load the driver library %s (error %u)\n", program.c_str(), argv[1],
                 plat::GetLastError());
    *exitCode = 2;
    return std::nullopt;
  }
  const std::string file = plat::FileNamePart(argv[1]);
  // Characters 2 to 4 of the bare file name: KX1A2NT.so gives 1A2. The prefix itself is not
  // checked.
  driver.instanceCode = file.size() >= 5 ? file.substr(2, 3) : defaultCode;
  return driver;
}

void WatchOpener(const DriverLibrary& driver, plat::PartnerWatch& opener) {
  int32_t (*getDevProcess)(uint32_t) = nullptr;
  // An absent export leaves the pointer null, hence the test before the call.
  driver.bind("GetDevProcess", getDevProcess);
  // Slot 0 naming the helper itself: its opener ended before the helper attached.
  if (getDevProcess) opener.watch(getDevProcess(0), std::string(kDevSem1Name) + driver.instanceCode);
}

void ServeWakeUps(const std::function<bool()>& waitWakeUp, int32_t (*releaseDevSem2)(),
                  const std::function<bool()>& wake) {
  for (;;) {
    if (!waitWakeUp()) return;
    const bool goOn = wake();
    // Answered before goOn is looked at, so whoever waits for the last wake-up's answer is
    // released too.
    releaseDevSem2();
    if (!goOn) return;
  }
}

}  // namespace kx::scanhelper
