// Questions many units ask of the program's state: whether it stores to its data file now (the
// one answer the menus, the status line and the commands all take), how much of the file is
// used, the channel the per-channel commands act on, and the display mode in force.
#pragma once

#include <cstdint>
#include <string>

#include "acquisition/program/program_state.h"

namespace kx::acq {

// True while a data file is open, the disk writer has room left in it and the server has the
// RECORDING flag. A file that filled up is not stored to even before its full report clears the
// flag, and a flag left without an open file stores nothing.
bool Storing(const ProgramState& state);

// The storage percentage of the open file, "%5.1f" (blanks when no file is open).
std::string StoragePercentText(const ProgramState& state);

// The channel the per-channel commands act on: -1 when there is none or it is not enabled.
int CurrentChannel(const ProgramState& state);

// The display mode the mode commands chose, or the header's before any did.
DisplayMode CurrentDisplayMode(const ProgramState& state);

// Samples per display column the display works with: the Compression setting rounded to a
// multiple of the skip columns (the skip factor over the rate divisor), as the rate set-up, the
// Skip Factor and the Compression commands leave them.
std::uint32_t DisplayCompression(const ProgramState& state);

}  // namespace kx::acq
