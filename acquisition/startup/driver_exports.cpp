// Binding the driver exports by their decorated names.
#include "acquisition/startup/driver_exports.h"

namespace kx::acq {
namespace {

// Function is deduced from the slot, so the member's declaration alone decides the signature an
// entry is called with.
template <typename Function>
void BindOne(const plat::Library& library, const char* name, Function* slot,
             std::vector<std::string>* missing) {
  *slot = library.proc<Function>(name);
  // A failed lookup leaves the slot null and binding goes on, so test an optional entry before
  // calling it.
  if (*slot == nullptr) missing->emplace_back(name);
}

}  // namespace

std::vector<std::string> DriverExports::bind(const plat::Library& library) {
  std::vector<std::string> missing;
  BindOne(library, "WaitForCirchdMutex@0", &WaitForCirchdMutex, &missing);
  BindOne(library, "ReleaseCirchdMutex@0", &ReleaseCirchdMutex, &missing);
  BindOne(library, "kx_close@0", &kx_close, &missing);
  // The suffix counts stack bytes: a 16-bit argument still fills a 4-byte slot, hence "@4", not
  // "@2".
  BindOne(library, "SetRMSAvgSmp@4", &SetRMSAvgSmp, &missing);
  BindOne(library, "SetF2VWinSmp@4", &SetF2VWinSmp, &missing);
  BindOne(library, "SetF2VTrig@4", &SetF2VTrig, &missing);
  BindOne(library, "stop_app_scan@0", &stop_app_scan, &missing);
  BindOne(library, "GetDevProcess@4", &GetDevProcess, &missing);
  return missing;
}

}  // namespace kx::acq
