// The driver library exports the program calls, bound by their decorated names (name, "@" and
// the bytes of their arguments) from the loaded driver instance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"

namespace kx::acq {

struct DriverExports {
  std::uint32_t (*WaitForCirchdMutex)() = nullptr;
  std::int32_t (*ReleaseCirchdMutex)() = nullptr;
  std::int32_t (*kx_close)() = nullptr;
  std::int16_t (*SetRMSAvgSmp)(std::int16_t) = nullptr;
  std::int16_t (*SetF2VWinSmp)(std::int16_t) = nullptr;
  std::int32_t (*SetF2VTrig)(std::int32_t) = nullptr;
  std::int32_t (*stop_app_scan)() = nullptr;
  std::int32_t (*GetDevProcess)(std::uint32_t) = nullptr;

  // Binds every entry it finds; the decorated names of those the library lacks.
  std::vector<std::string> bind(const plat::Library& library);
};

// Slots of the driver's process table (GetDevProcess).
inline constexpr std::uint32_t kServerProcessSlot = 1;
inline constexpr std::uint32_t kCompressorProcessSlot = 2;

}  // namespace kx::acq
