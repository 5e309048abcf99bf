// Entry points of the recording road (data file, side files, append and recovery) that the
// start-up calls when the command line names a data file. The recording unit fills their
// bodies (recording_calls.cpp); until then an existing file is taken as it is.
#pragma once

#include <string>

#include "acquisition/startup/program_state.h"

namespace kx::acq {

// The start-up found `path` existing: 0 when it is to be appended to, -1 when the user
// refused (the start-up then fails). `sizeGiven`: the command line gave the size to add.
int ConfirmAppend(ProgramState& state, ui::HWND window, const std::string& path, bool sizeGiven);
// The data file that is appended to, before the acquisition is set up from its header: its
// trailer and crash recovery. 0, or -1 after its message.
int OpenRecordFile(ProgramState& state, ui::HWND window);

}  // namespace kx::acq
