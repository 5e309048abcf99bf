// The user-specified Screen Format (FORMATBOX), Compression (COMPRESSBOX) and the integer
// preferences (SCRINTBOX Update Interval, MXNSCRBOX Scroll Limit, SKIPFACTBOX Skip Factor,
// GRIDSPACINGBOX Grid Spacing), all run by one integer dialog procedure with the preference's
// limits (format_rules.h).
#pragma once

#include <cstdint>

#include "acquisition/display_dialogs/format_rules.h"
#include "ui/base/win_types.h"

namespace kx::acq {

inline constexpr int kFormatCountEdit = 1900, kFormatOverlapped = 1901;
inline constexpr int kCompressionEdit = 2800, kCompressionStepText = 2801;
inline constexpr int kIntegerEdit = 2300;

// Screen Format: `waveformsPerStrip` and `strips` of the present format. 1 with the accepted
// entry (its code() is the format to set), 0 when both fields were left as shown or cancelled.
ui::INT_PTR RunScreenFormatDialog(ui::HWND owner, unsigned waveformsPerStrip, unsigned strips,
                                  FormatEntry& out);

// Compression: 1 with the accepted compression; `step` above 1 shows the multiple it must be.
ui::INT_PTR RunCompressionDialog(ui::HWND owner, std::uint32_t& compression, std::uint32_t step);

// The integer preferences: `value` is shown when not negative and takes the accepted entry.
enum class IntegerPreference { updateInterval, scrollLimit, skipFactor, gridSpacing };
ui::INT_PTR RunIntegerDialog(ui::HWND owner, IntegerPreference which, long& value);

}  // namespace kx::acq
