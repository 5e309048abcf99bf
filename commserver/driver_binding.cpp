// Binding of the driver exports the server calls.
#include "commserver/driver_binding.h"

namespace kx::server {
namespace {

template <typename F>
bool Bind(const plat::Library& library, const char* name, F& slot) {
  slot = reinterpret_cast<F>(library.GetProcAddress(name));
  return slot != nullptr;
}

}  // namespace

bool DriverBinding::load(const std::string& path) {
  library = plat::Library::Load(path);
  if (!library) return false;
  Bind(library, "SetDevProcess@8", SetDevProcess);
  // Every other export is required: a library without them is not a serial driver instance.
  return Bind(library, "WaitForKXCommSem1@0", WaitForKXCommSem1) &&
         Bind(library, "ReleaseKXCommSem2@0", ReleaseKXCommSem2) &&
         Bind(library, "WaitForCirchdMutex@0", WaitForCirchdMutex) &&
         Bind(library, "ReleaseCirchdMutex@0", ReleaseCirchdMutex) &&
         Bind(library, "getinlst@0", getinlst) && Bind(library, "setcalbf@8", setcalbf) &&
         Bind(library, "setboardid@4", setboardid) && Bind(library, "setfrmwv@4", setfrmwv) &&
         Bind(library, "GetRMSAvgSmp@0", GetRMSAvgSmp) &&
         Bind(library, "GetF2VWinSmp@0", GetF2VWinSmp) &&
         Bind(library, "GetF2VTrig@0", GetF2VTrig) &&
         Bind(library, "GetAcqMethods@0", GetAcqMethods) &&
         Bind(library, "SetOpeningHandle@4", SetOpeningHandle);
}

void DriverBinding::leaveProcessTable() const {
  if (SetDevProcess) SetDevProcess(1, -1);
}

}  // namespace kx::server
