// Error codes of the driver library's exports and their kx_strerr texts.
//
// Exports return 0 on success or one of these small codes; kx_strerr turns a code into its text,
// reporting any code of 22 or more as 20 ("Error code invalid"). Each text fits a 46-byte slot
// with its NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kx {

enum DriverError : std::int32_t {
  KX_NO_ERROR = 0,
  KX_DRIVER_NOT_FOUND = 1,
  KX_COMMUNICATION_ERROR = 2,
  KX_RESET_ERROR = 3,
  KX_CLOSE_ERROR = 4,
  KX_INFORMATION_ERROR = 5,
  KX_DIGITAL_OUTPUT_ERROR = 6,
  KX_ANALOG_OUTPUT_ERROR = 7,
  KX_MODE_OUT_OF_RANGE = 8,
  KX_START_SCAN_ERROR = 9,
  KX_STOP_SCAN_ERROR = 10,
  KX_INLIST_OUT_OF_RANGE = 11,
  KX_OUTLIST_OUT_OF_RANGE = 12,
  KX_BURST_RATE_ERROR = 13,
  KX_LIST_LENGTH_ERROR = 14,
  KX_COUNTER_TIMER_START_ERROR = 15,
  KX_COUNTER_TIMER_STOP_ERROR = 16,
  KX_COUNTER_TIMER_ONE_SHOT_ERROR = 17,
  KX_COUNTER_TIMER_WAVEFORM_ERROR = 18,
  KX_DEVICE_NOT_OPENED = 19,
  KX_ERROR_CODE_INVALID = 20,
  KX_DEVICE_ALREADY_OPEN = 21,
};

inline constexpr std::uint32_t kDriverErrorCount = 22;
inline constexpr std::size_t kDriverErrorSlotBytes = 46;

// The text of `code`; codes of 22 or more give the text of 20.
std::string_view driverErrorText(std::uint32_t code);

// Copies the text of `code` NUL-terminated into `buffer` of `bufferBytes` (cut to fit; nothing
// when bufferBytes is 0) and returns the number of characters copied, without the NUL.
std::size_t copyDriverErrorText(std::uint32_t code, char* buffer, std::size_t bufferBytes);

}  // namespace kx
