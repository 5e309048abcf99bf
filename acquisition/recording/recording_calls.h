// Entry points of the recording road (data file, side files, append and recovery) that the
// start-up calls when the command line names an existing data file.
#pragma once

#include <string>

#include "acquisition/program/program_state.h"

namespace kx::acq {

// The start-up found `path` existing: asks whether to append (not with "-A") and checks its
// header (warning 93 for a header that is not a data file's; a packed or 16-bit file ends the
// start-up). 0: appended, or not appended and set up without it (then Record writes it anew when
// the user declined the append; a file whose header is not a data file's is never written over:
// the name is dropped); -1: the start-up ends (a file that is not appended under "-A -S").
// `sizeGiven`: the command line gave the size to add (the size was settled before).
int ConfirmAppend(ProgramState& state, ui::HWND window, const std::string& path, bool sizeGiven);
// The data file that is appended to, before the acquisition is set up from its header: its
// trailer and crash recovery (nothing when the file is not appended to). 0, or -1 after its
// message.
int OpenRecordFile(ProgramState& state, ui::HWND window);

}  // namespace kx::acq
