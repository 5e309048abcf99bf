// Whether the program stores samples to its data file now: the one answer the menus, the status
// line and the commands all take.
#pragma once

#include "acquisition/startup/program_state.h"

namespace kx::acq {

// True while a data file is open, the disk writer has room left in it and the server has the
// RECORDING flag. A file that filled up is not stored to even before its full report clears the
// flag, and a flag left without an open file stores nothing.
bool Storing(const ProgramState& state);

}  // namespace kx::acq
