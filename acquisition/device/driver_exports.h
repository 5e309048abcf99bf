// The driver library exports the program calls, bound by their decorated names (name, "@" and
// the bytes of their arguments) from the loaded driver instance, in the order the start-up binds
// them. The optional ones (the acquisition-method set-up, GetDevProcess, kx_info, kx_open, the
// restart's stop request) are checked where they are used; every other export is required.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"

namespace kx::acq {

struct DriverExports {
  std::uint32_t (*WaitForKivrelMutex)() = nullptr;
  std::int32_t (*ReleaseCirchdMutex)() = nullptr;
  std::uint32_t (*WaitForCirchdMutex)() = nullptr;
  std::int32_t (*ReleaseKivrelSem)() = nullptr;
  std::int32_t (*ReleaseKivrelMutex)() = nullptr;
  std::uint32_t (*set_acq_header)(const void*, std::uint32_t) = nullptr;
  std::uint32_t (*ExecKvrDsk32)(const char*, const char*, const char*) = nullptr;
  // kx_open takes the mode word (serial) or the address text (Ethernet) at one address.
  void* kx_open = nullptr;
  std::int32_t (*kx_close)() = nullptr;
  void (*kx_set_dlg_text)(const char*, std::uint32_t) = nullptr;
  std::uint32_t (*kx_copy_dlg_text)(char*, std::uint32_t, std::uint32_t) = nullptr;
  std::uint32_t (*kx_msg_enable)(std::uint32_t, std::uint32_t, std::uint32_t) = nullptr;
  void (*SetAcqMethod)(std::uint8_t, std::uint32_t) = nullptr;
  std::int32_t (*SetF2VTrig)(std::int32_t) = nullptr;
  std::int16_t (*SetF2VWinSmp)(std::int16_t) = nullptr;
  std::int16_t (*SetRMSAvgSmp)(std::int16_t) = nullptr;
  std::int32_t (*ReleaseKXCmprSem1)() = nullptr;
  std::uint32_t (*WaitForKXCmprSem2)() = nullptr;
  std::uint32_t (*ExecKXCmpr32)(const char*, const char*, const char*) = nullptr;
  std::int32_t (*kx_inlist)(const std::uint8_t*) = nullptr;
  std::int32_t (*kx_list_length)(std::uint32_t, std::uint32_t) = nullptr;
  std::int32_t (*start_app_scan)(std::int32_t, std::int32_t, std::uint8_t, std::int32_t, std::int32_t) = nullptr;
  std::int32_t (*kx_burst_rate)(std::uint32_t) = nullptr;
  std::int32_t (*stop_app_scan)() = nullptr;
  std::uint32_t (*ExecKXComm32)(const char*, const char*, const char*, const char*) = nullptr;
  std::int32_t (*ReleaseKXCommSem1)() = nullptr;
  std::uint32_t (*WaitForKXCommSem2)() = nullptr;
  std::int32_t (*GetDevProcess)(std::uint32_t) = nullptr;
  std::uint32_t (*SetDevProcess)(std::uint32_t, std::int32_t) = nullptr;
  std::uint32_t (*kx_sopen)() = nullptr;
  std::int32_t (*kx_sclose)() = nullptr;
  std::int32_t (*sukx469)(char) = nullptr;
  void (*resetcount)() = nullptr;
  std::uint32_t (*RestartDevice)(const char*) = nullptr;
  void (*StopRestartDevice)() = nullptr;  // asks a running RestartDevice to end
  std::int32_t (*ReleaseKXDevSem1)() = nullptr;
  std::int32_t (*kx_info)(void*) = nullptr;

  // Binds every entry it finds; the decorated names of those the library lacks.
  std::vector<std::string> bind(const plat::Library& library);

  // The missing exports among `missing` that the program cannot go without (the scan start and
  // restart of an Ethernet instrument only for an Ethernet driver, the serial server's start and
  // hand-shake only for a serial one).
  static std::vector<std::string> RequiredAmong(const std::vector<std::string>& missing, bool ethernet);

  // kx_open with a serial mode word or an Ethernet address text.
  std::int32_t openSerial(std::uint32_t mode) const {
    return reinterpret_cast<std::int32_t (*)(std::uint32_t)>(kx_open)(mode);
  }
  std::int32_t openAddress(const char* address) const {
    return reinterpret_cast<std::int32_t (*)(const char*)>(kx_open)(address);
  }
  bool frequencyMethodAvailable() const { return SetAcqMethod && SetF2VTrig && SetF2VWinSmp; }
  bool rmsMethodAvailable() const { return SetAcqMethod && SetF2VTrig && SetRMSAvgSmp; }
};

// Slots of the driver's process table (GetDevProcess).
inline constexpr std::uint32_t kOpenerProcessSlot = 0;
inline constexpr std::uint32_t kServerProcessSlot = 1;
inline constexpr std::uint32_t kCompressorProcessSlot = 2;
inline constexpr std::uint32_t kDiskWriterProcessSlot = 3;

}  // namespace kx::acq
