// Placing a trigger level with the mouse after the trigger dialog's Set Level: a short
// exclusive-or marker at the plot's left edge follows the mouse within the level channel's
// strip, its value shown in the value column; a left press takes the level into the header's
// trigger word (its bit 0 kept), a right press cancels.
#pragma once

#include "acquisition/program/program_state.h"

namespace kx::acq {

// Starts the drag for the trigger channel when a waveform shows it; otherwise the display
// starts again (counters reset, plot cleared).
void StartLevelDrag(ProgramState& state, ui::HWND window);
// Moves the marker to window row `row` (bounded to the strip).
void MoveLevelMarker(ProgramState& state, ui::HWND window, int row);
// Ends the drag: not cancelled, the level is taken and the scan restarts in Triggered mode
// (the display starts again in the other modes); cancelled in Triggered mode the scan restarts.
void EndLevelDrag(ProgramState& state, ui::HWND window, bool cancel);

}  // namespace kx::acq
