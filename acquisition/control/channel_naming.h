// Channel names (the label text of the display without its padding): the index plus the numbering base (1, or 0 when header word 100 bit 9 is set)
// for the first row of channels, else the row's multiplexer letter and the position in the row
// plus the base. Rows are 16 channels (32 with extendedInputs, or the multiplexer's width).
//
//   channel (base 1, rows of 16)   0 -> "1"   15 -> "16"   16 -> "A1"   143 -> "H16"
//                                  144 -> "J1"  224 -> "P1"  255 -> "Q16"
#pragma once

#include <string>

#include "acquisition/program/program_state.h"

namespace kx::acq {

std::string ChannelName(int channel, unsigned base, unsigned rowSize);
// The name of a channel of the program's table (base from the header, rows of 32 with
// extendedInputs, else 16).
std::string ChannelName(const ProgramState& state, int channel);

}  // namespace kx::acq
