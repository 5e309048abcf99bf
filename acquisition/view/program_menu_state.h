// UpdateMenuState for the running program: the selected waveform, its channel, the channel's
// digital sets and the recording state read from the program state, applied to the main
// window's menu with the cache the program keeps.
#pragma once

#include "acquisition/menu/menu_state.h"
#include "acquisition/program/program_state.h"

namespace kx::acq {

// What the menu state is computed from, read from the program state.
MenuStateInputs MenuStateInputsOf(const ProgramState& state);
// Applies the menu state to the main window's menu.
void UpdateMenuState(ProgramState& state);
// The commands a data file locks while it is open (SetFileOpenMenuLock) and the menu state of
// the selected channel, which grays Channel Settings and Frequency while a file is open.
void RefreshFileOpenMenus(ProgramState& state);

}  // namespace kx::acq
