// Baud rate of a serial open from the 16-bit request of the open mode word.
#pragma once

#include <cstdint>
#include <optional>

namespace kx::serial {

// 0xFFFF, 0xFFFE, 0xFFFD, 0xFFFC: 115200, 230400, 460800, 921600. Up to 0xE100: the speed of
// 115200 / div nearest to the request (v below 2 counts as 2; on a tie the faster one).
// Values between 0xE101 and 0xFFFB name no speed: nothing.
std::optional<double> baudFromRequest(uint16_t v);

}  // namespace kx::serial
