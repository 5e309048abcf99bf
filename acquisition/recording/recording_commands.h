// The File menu's recording commands and the mark commands, as far as the data file goes: Open
// (101), Close (103), Record (105), Stop (106), Insert Mark (207) and Insert Commented Mark
// (208), with the menu states they set, and the file's part of Freeze (109). A command it does
// not own is left to the caller.
#pragma once

#include <functional>
#include <string>

#include "acquisition/startup/program_state.h"

namespace kx::acq {

inline constexpr ui::UINT kCmdOpen = 101;
inline constexpr ui::UINT kCmdClose = 103;
inline constexpr ui::UINT kCmdStop = 106;
inline constexpr ui::UINT kCmdInsertMark = 207;

// Runs `command` when it is one of the recording commands: true when it was.
bool DispatchRecordingCommand(ProgramState& state, ui::UINT command);

// Freeze with a file open: the file is closed keeping its name, `review` runs on it (the file is
// reopened for append only when it answers true, or when there is none), and it is reopened.
void FreezeRecording(ProgramState& state, const std::function<bool(const std::string&)>& review);

// At the end of the program: an open recording is closed into a finished file. One that cannot
// be closed (a full disk) never keeps the program from ending: its files stay as they are, side
// files and all, as after a crash, so that its next opening recovers it, and a box says so.
void CloseRecordingAtExit(ProgramState& state);

// The data file named on the command line, once the scan runs: a file the start-up reopened for
// append (ConfirmAppend, OpenRecordFile) continues to be recorded into; any other is only named
// (an existing one that was not appended to is written anew by Record). A name from "*"
// (AUTORCRD.INI's, advanced) is always a file to create: an existing file of that name is the
// automatic next file, which Open deletes and records anew. 0, or -1 when the file cannot be used
// or its append could not go on.
int TakeCommandLineDataFile(ProgramState& state, const std::string& path, bool fromAutoRecordName);

}  // namespace kx::acq
