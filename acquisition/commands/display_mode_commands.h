// The display modes of the Options menu: Scroll Mode (1067) switches between scrolling and the
// mode the header last had, Oscilloscope Mode (1068) and Triggered Storage (1070) run the
// trigger dialog first (Set Level then lets the user place the level); Pause Graphics (1072)
// stops and resumes the live drawing.
#pragma once

#include "acquisition/ids/command_ids.h"
#include "acquisition/program/program_state.h"

namespace kx::acq {


// Runs 1067, 1068, 1070 or 1072: false for other ids.
bool DispatchDisplayModeCommand(ProgramState& state, ui::HWND window, ui::UINT command);


// The header word 104 bit 14 and the program's mode after a switch to `mode`.
void SetDisplayMode(ProgramState& state, DisplayMode mode);

}  // namespace kx::acq
