// Binding the driver exports by their decorated names.
#include "acquisition/device/driver_exports.h"

#include <algorithm>
#include <array>

namespace kx::acq {
namespace {

// Fills the table of driver function pointers and judges which gaps matter. bind calls BindOne
// once for each export and returns the names the library lacks; RequiredAmong then sifts that list
// against the three tables below, according to the link type. Binding itself does not depend on
// the link type. A slot that ends up null must be tested before it is called, since nothing here
// puts a substitute in it.
template <typename Function>
void BindOne(const plat::Library& library, const char* name, Function* slot,
             std::vector<std::string>* missing) {
  *slot = library.proc<Function>(name);
  if (*slot == nullptr) missing->emplace_back(name);
}

// Exports whose absence the program handles where it uses them.
constexpr std::array<const char*, 8> kOptionalExports = {
    "kx_info@4", "kx_open@4", "GetDevProcess@4", "SetAcqMethod@8",
    "SetF2VTrig@4", "SetF2VWinSmp@4", "SetRMSAvgSmp@4", "StopRestartDevice@0"};

// Exports only an Ethernet instrument's driver has and needs (its scan start and restart).
constexpr std::array<const char*, 2> kEthernetOnlyExports = {"sukx469@4", "RestartDevice@4"};
// Exports only a serial instrument's driver has and needs (the serial acquisition server's start
// and hand-shake); the TCP build has no server.
constexpr std::array<const char*, 3> kSerialOnlyExports = {"ExecKXComm32@16", "ReleaseKXCommSem1@0",
                                                           "WaitForKXCommSem2@0"};

// Comparing a const char* with a std::string compares the text, not the pointers, so the spelling
// must match exactly, including the part from the "@" on.
template <std::size_t N>
bool Among(const std::array<const char*, N>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// Each slot is overwritten, with null when the name is not found, so binding again leaves no
// pointer from an earlier library. The pointers are good only while the library stays loaded.
// Names must be spelled as in the tables above, or RequiredAmong would sort them wrongly.
std::vector<std::string> DriverExports::bind(const plat::Library& library) {
  std::vector<std::string> missing;
  BindOne(library, "WaitForKivrelMutex@0", &WaitForKivrelMutex, &missing);
  BindOne(library, "ReleaseCirchdMutex@0", &ReleaseCirchdMutex, &missing);
  BindOne(library, "WaitForCirchdMutex@0", &WaitForCirchdMutex, &missing);
  BindOne(library, "ReleaseKivrelSem@0", &ReleaseKivrelSem, &missing);
  BindOne(library, "ReleaseKivrelMutex@0", &ReleaseKivrelMutex, &missing);
  BindOne(library, "set_acq_header@8", &set_acq_header, &missing);
  BindOne(library, "ExecKvrDsk32@12", &ExecKvrDsk32, &missing);
  // This slot is a plain void*, so no argument type is fixed here; openSerial and openAddress cast
  // it to the one they need.
  BindOne(library, "kx_open@4", &kx_open, &missing);
  BindOne(library, "kx_close@0", &kx_close, &missing);
  BindOne(library, "kx_set_dlg_text@8", &kx_set_dlg_text, &missing);
  BindOne(library, "kx_copy_dlg_text@12", &kx_copy_dlg_text, &missing);
  BindOne(library, "kx_msg_enable@12", &kx_msg_enable, &missing);
  BindOne(library, "SetAcqMethod@8", &SetAcqMethod, &missing);
  BindOne(library, "SetF2VTrig@4", &SetF2VTrig, &missing);
  BindOne(library, "SetF2VWinSmp@4", &SetF2VWinSmp, &missing);
  BindOne(library, "SetRMSAvgSmp@4", &SetRMSAvgSmp, &missing);
  BindOne(library, "ReleaseKXCmprSem1@0", &ReleaseKXCmprSem1, &missing);
  BindOne(library, "WaitForKXCmprSem2@0", &WaitForKXCmprSem2, &missing);
  BindOne(library, "ExecKXCmpr32@12", &ExecKXCmpr32, &missing);
  BindOne(library, "kx_inlist@4", &kx_inlist, &missing);
  BindOne(library, "kx_list_length@8", &kx_list_length, &missing);
  // Five parameters make the 20 in the name, because the one-byte parameter also counts as four
  // bytes.
  BindOne(library, "start_app_scan@20", &start_app_scan, &missing);
  BindOne(library, "kx_burst_rate@4", &kx_burst_rate, &missing);
  BindOne(library, "stop_app_scan@0", &stop_app_scan, &missing);
  BindOne(library, "ExecKXComm32@16", &ExecKXComm32, &missing);
  BindOne(library, "ReleaseKXCommSem1@0", &ReleaseKXCommSem1, &missing);
  BindOne(library, "WaitForKXCommSem2@0", &WaitForKXCommSem2, &missing);
  BindOne(library, "GetDevProcess@4", &GetDevProcess, &missing);
  BindOne(library, "SetDevProcess@8", &SetDevProcess, &missing);
  BindOne(library, "kx_sopen@0", &kx_sopen, &missing);
  BindOne(library, "kx_sclose@0", &kx_sclose, &missing);
  BindOne(library, "sukx469@4", &sukx469, &missing);
  BindOne(library, "resetcount@0", &resetcount, &missing);
  BindOne(library, "RestartDevice@4", &RestartDevice, &missing);
  BindOne(library, "StopRestartDevice@0", &StopRestartDevice, &missing);
  BindOne(library, "ReleaseKXDevSem1@0", &ReleaseKXDevSem1, &missing);
  BindOne(library, "kx_info@4", &kx_info, &missing);
  return missing;
}

std::vector<std::string> DriverExports::RequiredAmong(const std::vector<std::string>& missing,
                                                     bool ethernet) {
  std::vector<std::string> required;
  for (const std::string& name : missing) {
    // With ExecKXComm32@16, kx_open@4 and kx_close@0 missing, an Ethernet driver yields only
    // kx_close@0, while a serial one yields ExecKXComm32@16 and kx_close@0.
    if (ethernet ? Among(kSerialOnlyExports, name) : Among(kEthernetOnlyExports, name)) continue;
    if (!Among(kOptionalExports, name)) required.push_back(name);
  }
  return required;
}

}  // namespace kx::acq
