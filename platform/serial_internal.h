// Internal to the serial-port and simulated-port services (not for callers).
#pragma once

#include <string>

namespace plat::serial_detail {

// Puts a terminal into raw mode (no echo, no line editing, no translation, 8 bits, receiver on,
// modem control ignored, reads return what is there); keeps the speed.
bool MakeTtyRaw(int fd);

// Path of the side record of a port link ("<link>.lines").
inline std::string LinesPath(const std::string& linkPath) { return linkPath + ".lines"; }

}  // namespace plat::serial_detail
