// The check marks of the Options and Preferences menus taken from the settings: each option
// switch of the command table, the display options, the display mode and Pause Graphics. Run
// whenever the settings are set up anew (start-up and every configuration), so that the menu
// shows what the program does before any toggle was chosen.
#pragma once

#include "acquisition/startup/program_state.h"

namespace kx::acq {

void SetOptionMenuChecks(ProgramState& state);

}  // namespace kx::acq
