// Texts of the hard copy's header lines.
#pragma once

#include <string>

namespace kx::pb {

// A channel's unit as the header prints it, in the ANSI character set: a 6-character tag fills its field; a shorter one
// stands behind one blank in a 5-character field (" mV   ").
std::string HardCopyUnitField(const std::string& unitTag);

}  // namespace kx::pb
