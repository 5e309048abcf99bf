// What follows when the data file is full or the disk writer failed (the file-full check of the
// recording finds it): storage stops, "FILE FULL", the beeps, the disk error's message, the
// KivrelFull broadcast (wParam the gap count, lParam the file limit), and then, by the
// preferences, the file is closed, the next file is opened (Open New File on Full) or recorded
// (Record Next File on Full), or the program ends (Exit on Full, or a start with -A). Also the
// gap count's field and its beep.
#pragma once

#include <cstdint>

#include "acquisition/program/program_state.h"

namespace kx::acq {

// The file is full (writerResult 0) or the disk writer answered writerResult.
void HandleFileFull(ProgramState& state, std::uint16_t writerResult);

// One asterisk beep with Beep on Gap when the gap count changed since it was last looked at.
void CheckGapCount(ProgramState& state);

}  // namespace kx::acq
