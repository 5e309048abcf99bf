// The unit of the times the playback program counts from the start of the file.
#pragma once

#include <cstdint>

namespace kx::pb {

// Times counted from the start of the file (the cursor's TBF, the statistics' first and last
// point, the frequency file's points, the exports' point times, the hard copy's and the analog
// output's times) are in milliseconds while the display shows milliseconds (parameter byte 782
// bit 2) and not minutes and seconds (bit 4), whose times are seconds.
inline bool TimesFromStartInMilliseconds(std::uint8_t displayOptions) { return (displayOptions & 0x14) == 0x04; }

}  // namespace kx::pb
