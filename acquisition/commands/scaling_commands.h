// The Scaling menu's commands on the selected waveform's channel: Limits and Division (their
// dialogs, stepping through the channels), Show Dynamic Range, Grow and Shrink (to the
// selection when one was shown), Invert, the waveform moves, Analog and Digital Plot, and Undo.
#pragma once

#include "acquisition/program/program_state.h"

namespace kx::acq {

// Runs a Scaling command (201, 501-513): false for other ids. `hadSelection`: a selection was
// shown when the command came (Grow and Shrink fit it into the strip).
bool DispatchScalingCommand(ProgramState& state, ui::HWND window, ui::UINT command, bool hadSelection);

}  // namespace kx::acq
