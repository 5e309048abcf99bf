// Calendar seconds and microseconds of fixed-point times (see clock_time.h).
#include "playback/text/clock_time.h"

namespace kx::pb {

ClockTime ClockTimeShown(std::uint64_t fixedTime, bool withMicroseconds) {
  ClockTime t;
  t.seconds = fixedTime >> 32;
  if (!withMicroseconds) return t;
  std::uint64_t micro = ((fixedTime & 0xFFFFFFFFu) * 1000000u + 0x80000000u) >> 32;
  if (micro >= 1000000u) {
    micro -= 1000000u;
    ++t.seconds;
  }
  t.microseconds = static_cast<std::uint32_t>(micro);
  return t;
}

}  // namespace kx::pb
