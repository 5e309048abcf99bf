// Calendar seconds and microseconds of the playback program's times (32.32 fixed point: calendar
// seconds and a 32-bit fraction of a second), as every clock-time text shows them.
#pragma once

#include <cstdint>

namespace kx::pb {

struct ClockTime {
  std::uint64_t seconds = 0;
  std::uint32_t microseconds = 0;  // 0 to 999999
};

// Without microseconds the time's own whole second. With them the fraction to the nearest
// microsecond, and a fraction within half a microsecond of the next second is that second (never
// ".1000000" after the second before it).
ClockTime ClockTimeShown(std::uint64_t fixedTime, bool withMicroseconds);

}  // namespace kx::pb
