// Open (101): choosing the data file a recording goes into. The open dialog starts from the
// current name (after a full file, the next one) with the remembered extension; an existing file
// is offered for append; a new one gets its size from the File Size dialog. The automatic next
// file of Record Next File on Full takes its name without the dialog: a file of that name is the
// oldest of the user's ring of files and is deleted to be rewritten, and Record follows at once
// when the drive has room for the file.
#pragma once

#include <string>

#include "acquisition/program/program_state.h"

namespace kx::acq {

// Open; nothing while a file is open (the menu grays Open then).
void OpenDataFile(ProgramState& state);

// An existing file: after Yes to the append question (asked unless started with -A) it is
// reopened for append. No leaves the name chosen and the file untouched.
void OfferAppend(ProgramState& state, const std::string& path);

// Runs a recording command after the current one: posted to the main window, or run at once
// when there is no window.
void FollowWithCommand(ProgramState& state, ui::UINT command);

}  // namespace kx::acq
