// The header of the data file being recorded, kept as the user sets the program up while the file
// is open: a calibration, engineering units, a display setting entered then is in the file's
// header on disk at once (with the counts of an unfinished recording), so that a program killed
// afterwards leaves the recovery a file that reads in the user's line, as a closed file does.
//
// While the disk writer holds the file (from its open to the end of the file; no other process
// may write it then) the changed header pieces go to it one by one through the control block
// (HeaderPatch) and it writes them; otherwise the program writes the header itself. A piece
// that finds no answer stays for the next call.
#pragma once

#include "acquisition/program/program_state.h"

namespace kx::acq {

// Puts into the open recording's header on disk what the program's header image holds now, if
// anything differs. Does nothing while no file is open, while the file is being closed, or while
// it is being handed to the disk writer (then the next call does it).
void KeepOpenFileHeader(ProgramState& state);

}  // namespace kx::acq
