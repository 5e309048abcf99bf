// The commands that change how the live display shows the channels: compression and its steps,
// update interval, scroll limit, skip factor, the palettes, the screen formats, the Scaling menu
// (scaling_commands.h), the display options (current data, data display, limit display, units
// per division, grids and their spacing, user annotation) and the display modes
// (display_mode_commands.h).
#pragma once

#include <optional>

#include "acquisition/ids/command_ids.h"
#include "acquisition/program/program_state.h"

namespace kx::acq {


// Every command first ends the selection overlay on the window, except Copy while a selection is
// shown (it copies the selected area); the calibration commands refresh the menu state and are
// taken (ignored) while grayed. Then the display commands run here: false for the others.
bool DispatchDisplayCommand(ProgramState& state, ui::HWND window, ui::UINT command);


// Sets format index `indexOrCode` (0-9, or a user code from 10) into the header and lays the
// display out anew (the selected waveform kept within the new count, the menu's format item).
void SetScreenFormat(ProgramState& state, ui::HWND window, int indexOrCode);

}  // namespace kx::acq
