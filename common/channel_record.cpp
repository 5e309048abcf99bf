// Default contents of a channel record.
#include "common/channel_record.h"

#include <cstring>

namespace kx {

// Fills a zeroed record with the default scale and calibration, leaving gain, range and method
// bits 0.
ChannelRecord makeDefaultChannelRecord(std::uint8_t physicalChannel) {
  ChannelRecord r{};
  r.displayScale = kDefaultDisplayScale;
  r.displayOffset = 0.0f;
  r.calSlope = kDefaultCalSlope;
  r.calIntercept = 0.0;
  // Copies four letters without the NUL; the zeroed record already pads the tag.
  std::memcpy(r.unitTag, kDefaultUnitTag, sizeof(kDefaultUnitTag) - 1);
  r.physicalChannel = physicalChannel;
  return r;
}

}  // namespace kx
