// Value texts of the display dialogs.
#include "acquisition/display_dialogs/entry_text.h"

#include "acquisition/display/number_formats.h"

namespace kx::acq {

// Strips the blank padding from a formatted number; text of blanks alone comes out empty, since
// the erase then takes whatever the first step left.
std::string TrimBlanks(std::string text) {
  if (!text.empty() && text.back() == ' ') text.pop_back();
  const auto first = text.find_first_not_of(' ');
  text.erase(0, first == std::string::npos ? text.size() : first);
  return text;
}

std::string ChannelValueText(double value, int decimals) { return TrimBlanks(FormatFixed(decimals, value)); }

}  // namespace kx::acq
