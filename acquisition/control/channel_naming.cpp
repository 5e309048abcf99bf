// Channel names (see channel_naming.h).
#include "acquisition/control/channel_naming.h"

#include "acquisition/display/number_formats.h"

namespace kx::acq {

// Trims the padding off the display's label text, taking a row size of 0 as 16; the overload for
// the program state works out base and row size and then calls this one.
std::string ChannelName(int channel, unsigned base, unsigned rowSize) {
  std::string name = ChannelLabelText(channel, static_cast<int>(base), static_cast<int>(rowSize ? rowSize : 16));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

std::string ChannelName(const ProgramState& s, int channel) {
  const unsigned base = (s.header.fileFlags & kFileChannelsFromZero) ? 0 : 1;
  return ChannelName(channel, base, s.device.groups().extendedInputs ? 32 : 16);
}

}  // namespace kx::acq
