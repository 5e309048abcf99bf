// The check marks of the Options and Preferences menus taken from the settings: each option
// switch of the command table, the display options, the display mode and Pause Graphics. Run
// whenever the settings are set up anew (start-up and every configuration), so that the menu
// shows what the program does before any toggle was chosen.
#pragma once

#include <optional>

#include "acquisition/program/program_state.h"

namespace kx::acq {

void SetOptionMenuChecks(ProgramState& state);

// Whether the display option of command 1061-1063, 1065, 1066 or 1079 is on in the header;
// nothing for other ids.
std::optional<bool> DisplayOptionOn(const DataFileHeader& header, ui::UINT command);

// The menu checks of the display modes (1067, 1068 in modes 1 and 2, 1070) and of Pause
// Graphics.
void CheckDisplayModeItems(ProgramState& state);

}  // namespace kx::acq
