// Binding of the driver exports the server calls.
#include "commserver/driver_binding.h"

namespace kx::server {
namespace {

// F is deduced from the slot, so the export is cast to the signature the header declares for it. A
// name that is not found leaves the slot null.
template <typename F>
bool Bind(const plat::Library& library, const char* name, F& slot) {
  slot = reinterpret_cast<F>(library.GetProcAddress(name));
  return slot != nullptr;
}

}  // namespace

std::string DriverBinding::load(const std::string& path) {
  library = plat::Library::Load(path);
  if (!library) return "cannot load the driver library " + path + ": " + plat::Library::loadError();
  // The results of these two are dropped because both exports may be missing; a null slot is then
  // tested before the call, as leaveProcessTable does.
  Bind(library, "SetDevProcess@8", SetDevProcess);
  Bind(library, "GetDevProcess@4", GetDevProcess);
  // Every other export is required: a library without them is not a serial driver instance.
  std::string missing;
  auto need = [&](const char* name, auto& slot) {
    // Bind stands first in the condition, so every slot is still filled after a failure, while
    // only the first missing name is kept for the message.
    if (!Bind(library, name, slot) && missing.empty()) missing = name;
  };
  need("WaitForKXCommSem1@0", WaitForKXCommSem1);
  need("ReleaseKXCommSem2@0", ReleaseKXCommSem2);
  need("WaitForCirchdMutex@0", WaitForCirchdMutex);
  need("ReleaseCirchdMutex@0", ReleaseCirchdMutex);
  need("getinlst@0", getinlst);
  need("setcalbf@8", setcalbf);
  need("setboardid@4", setboardid);
  need("setfrmwv@4", setfrmwv);
  need("GetRMSAvgSmp@0", GetRMSAvgSmp);
  need("GetF2VWinSmp@0", GetF2VWinSmp);
  need("GetF2VTrig@0", GetF2VTrig);
  need("GetAcqMethods@0", GetAcqMethods);
  need("SetOpeningHandle@4", SetOpeningHandle);
  if (missing.empty()) return "";
  return path + " is no serial driver library: it has no " + missing;
}

void DriverBinding::leaveProcessTable() const {
  // Does nothing before a load or when the export is missing, so an early exit may call it too.
  if (SetDevProcess) SetDevProcess(1, -1);
}

}  // namespace kx::server
