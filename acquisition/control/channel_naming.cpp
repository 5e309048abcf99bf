// Channel names and the channels the server chose (see channel_naming.h).
#include "acquisition/control/channel_naming.h"

#include <algorithm>

#include "acquisition/display/number_formats.h"

namespace kx::acq {

std::string ChannelName(int channel, unsigned base, unsigned rowSize) {
  std::string name = ChannelLabelText(channel, static_cast<int>(base), static_cast<int>(rowSize ? rowSize : 16));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

std::string ChannelName(const ProgramState& s, int channel) {
  const unsigned base = (s.header.fileFlags & kFileChannelsFromZero) ? 0 : 1;
  return ChannelName(channel, base, s.device.groups().extendedInputs ? 32 : 16);
}

void AdoptServerChannels(ProgramState& s, unsigned n) {
  n = std::min<unsigned>(n, kChannelTableSize);
  s.enabled.fill(false);
  s.scanOrder.clear();
  for (unsigned c = 0; c < n; ++c) {
    s.enabled[c] = true;
    s.scanOrder.push_back(c);
    ChannelRecord& r = s.channels[c];
    r.physicalChannel = static_cast<std::uint8_t>(c + 1);
    r.calSlope = kDefaultCalSlope;
    r.calIntercept = 0;
  }
}

}  // namespace kx::acq
