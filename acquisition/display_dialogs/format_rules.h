// Screen formats typed by number of waveforms, the compression entry and the integer
// preferences: the checks of their dialogs and the values the main window stores.
#pragma once

#include <cstdint>
#include <string_view>

#include "acquisition/display_dialogs/dialog_messages.h"

namespace kx::acq {

// Screen-format code of n waveforms: 0 for none; 2^k: 2k - 1 (+1 when not overlapped), the
// formats of the menu; otherwise 2n + 10 (+1 when not overlapped).
int ScreenFormatCode(unsigned n, bool overlapped);

// The user-specified format: at most 16 waveforms, 32 overlapped; an odd overlapped count
// takes one more.
struct FormatEntry {
  Refusal refusal;
  unsigned waveforms = 0;
  bool overlapped = false;
  int code() const { return ScreenFormatCode(waveforms, overlapped); }
};
FormatEntry CheckFormatEntry(std::string_view text, bool overlapped);

// Compression: 1 to 65536.
inline constexpr std::uint32_t kMaxCompression = 65536;
struct CompressionEntry {
  Refusal refusal;
  std::uint32_t compression = 0;
};
CompressionEntry CheckCompressionEntry(std::string_view text);
// x2 while below the limit, never beyond it; /2 while above 1.
std::uint32_t DoubledCompression(std::uint32_t compression);
std::uint32_t HalvedCompression(std::uint32_t compression);

// An integer preference within [min, max]: 46 when no integer, 44 below (with min), 45 above
// (with max).
struct IntegerEntry {
  Refusal refusal;
  long value = 0;
};
IntegerEntry CheckIntegerEntry(std::string_view text, long min, long max);

// The preferences' limits.
struct IntegerLimits {
  long min, max;
};
inline constexpr IntegerLimits kUpdateIntervalLimits{0, 32767};
inline constexpr IntegerLimits kScrollLimitLimits{0, 32767};
inline constexpr IntegerLimits kSkipFactorLimits{1, 100};
inline constexpr IntegerLimits kGridSpacingLimits{0, 63};

// Header byte 25 with the grid spacing (0 to 63) in bits 2-7 and its bits 0-1 kept.
std::uint8_t WithGridSpacing(std::uint8_t slotsAndGrid, unsigned spacing);

}  // namespace kx::acq
