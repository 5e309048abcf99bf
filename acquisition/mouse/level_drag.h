// Placing a trigger level with the mouse after a trigger dialog's or the Frequency dialog's
// Set Level: a short exclusive-or marker at the plot's left edge follows the mouse within the
// level channel's strip, its value shown in the value column; a left press takes the level (into
// the header's trigger word, its bit 0 kept, or into the frequency trigger), a right press
// cancels.
#pragma once

#include "acquisition/program/program_state.h"

namespace kx::acq {

// Starts the drag for the trigger channel when a waveform shows it; otherwise the display
// starts again (counters reset, plot cleared).
void StartLevelDrag(ProgramState& state, ui::HWND window);
// The Frequency dialog's Set Level for channel `channel`: a frequency channel is shown on its
// Volt line while its level is placed (the scan restarts for it), and the marker starts at the
// frequency trigger's level. Without a waveform that shows the channel the display starts again.
void StartFrequencyLevelDrag(ProgramState& state, ui::HWND window, int channel);
// Draws the marker at its row once more (exclusive-or: a second call removes it again).
void ToggleLevelMarker(const ProgramState& state, ui::HWND window);
// Moves the marker to window row `row` (bounded to the strip).
void MoveLevelMarker(ProgramState& state, ui::HWND window, int row);
// Ends the drag: not cancelled, the level is taken and the scan restarts in Triggered mode
// (the display starts again in the other modes); cancelled in Triggered mode the scan restarts.
// The Frequency dialog's level: taken into the frequency trigger (and the driver) unless
// cancelled; either way the channel gets its own record back and the scan restarts.
void EndLevelDrag(ProgramState& state, ui::HWND window, bool cancel);

}  // namespace kx::acq
