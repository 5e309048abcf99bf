// Values as the display dialogs show them: `TrimBlanks` and a channel value with its decimals.
#pragma once

#include <string>

namespace kx::acq {

// Removes one trailing blank and all leading blanks.
std::string TrimBlanks(std::string text);
// The value's display field (FormatFixed with the channel's decimals) without its blanks.
std::string ChannelValueText(double value, int decimals);

}  // namespace kx::acq
