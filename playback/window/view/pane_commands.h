// Undo of the last scale change and the menu commands of the split between the strips and the
// lower pane: Split (the split line moved from the keyboard), Exit/Enter Split (the pane hidden
// and shown again with its size and waveforms per strip remembered for each screen format), More
// Bottom Y and Less Bottom Y.
#pragma once

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// Commands 201 and 308-311; 0.
int PaneCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command);

// Hides a shown lower pane or shows a hidden one. `leavingSpectrum`: the caller has just ended
// a spectrum to show an XY pane, so the format word in use is not the one to come back to.
void ToggleLowerPane(PlaybackProgram& p, ui::HWND window, bool leavingSpectrum);

// `n` sixteenths lowered one step at a time, not below `floor`, while the strips above the pane
// would be lower than 2 x text height + 2 rows each.
int FitPaneToStrips(const PlaybackProgram& p, int n, int floor);

}  // namespace kx::pb
