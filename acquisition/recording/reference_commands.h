// Open Reference File (102): the acquisition is set up from another data file's header (its
// channels, calibration, display fields and annotations), the next file size follows the
// reference's samples, and the reference's next numbered name is offered as the data file's name
// (Record's file dialog starts from it; no file is chosen by the command itself).
// Nothing happens while a data file is open (the command is grayed then).
#pragma once

#include <string>

#include "acquisition/ids/command_ids.h"
#include "acquisition/program/program_state.h"

namespace kx::acq {


// Runs `command` when it is Open Reference File: true when it was.
bool DispatchReferenceCommand(ProgramState& state, ui::HWND window, ui::UINT command);

// The command after its file dialog: 0 when the acquisition was set up from `path`, -1 after the
// message that refused it (the set-up is then unchanged).
int OpenReferenceFile(ProgramState& state, ui::HWND window, const std::string& path);

}  // namespace kx::acq
