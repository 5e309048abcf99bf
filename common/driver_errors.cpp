// The kx_strerr texts.
#include "common/driver_errors.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kx {
namespace {

// Holds the driver error texts and hands them out as views or as cut, NUL-terminated copies. The
// code itself is the index, so the order must follow the DriverError values. A text left out at
// the end would still compile, as an empty entry that allFitSlot accepts.
constexpr std::array<std::string_view, kDriverErrorCount> kTexts = {
    "No error",
    "Device driver not found",
    "Communication error",
    "Reset error",
    "Close error",
    "Information error",
    "Digital output error",
    "Analog output error",
    "Value in mode structure out of range error",
    "Start scan error",
    "Stop scan error",
    "Value in inlist structure out of range error",
    "Value in outlist structure out of range error",
    "Burst rate error",
    "List length error",
    "Counter timer start error",
    "Counter timer stop error",
    "Counter timer one shot error",
    "Counter timer waveform error",
    "Device not opened",
    "Error code invalid",
    "Device already open",
};

constexpr bool allFitSlot() {
  for (std::string_view t : kTexts) {
    if (t.size() + 1 > kDriverErrorSlotBytes) return false;
  }
  return true;
}
static_assert(allFitSlot());

}  // namespace

std::string_view driverErrorText(std::uint32_t code) {
  // The code is unsigned, so a negative value converted to it is also 22 or more and gives the
  // text of 20.
  return kTexts[code < kDriverErrorCount ? code : std::uint32_t{KX_ERROR_CODE_INVALID}];
}

std::size_t copyDriverErrorText(std::uint32_t code, char* buffer, std::size_t bufferBytes) {
  if (buffer == nullptr || bufferBytes == 0) return 0;
  const std::string_view text = driverErrorText(code);
  // One byte is kept for the NUL; the zero test above stops bufferBytes - 1 from wrapping.
  const std::size_t n = std::min(text.size(), bufferBytes - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return n;
}

}  // namespace kx
