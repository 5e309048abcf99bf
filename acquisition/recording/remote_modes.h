// The remote event and storage modes (commands 1074 to 1077): kept in the header image's
// storageOptions bits 12-15, shown by the menu checks (the item of the mode that is on, its
// partner unchecked) with Insert Mark grayed while either mode is on, and sent to the device by
// configuring the acquisition again.
#pragma once

#include "acquisition/program/command_table.h"
#include "acquisition/program/program_state.h"
#include "common/data_file_header.h"

namespace kx::acq {

RemoteModes RemoteModesOf(const DataFileHeader& header);
void StoreRemoteModes(DataFileHeader& header, RemoteModes modes);

// The menu as the modes are now: the checks of 1074-1077, Insert Mark grayed while a mode is on,
// Insert Commented Mark unless the parameter file's mark options switch it off. Run after the
// recording commands and on a full file, so that what they change leaves the menu right.
void UpdateRemoteMenus(ProgramState& state);

// Runs command 1074-1077: the new modes, the menus, the device (error 104 and the program's
// exception 5 when it does not take them), the window redrawn.
void RunRemoteModeCommand(ProgramState& state, ui::HWND window, ui::UINT command);

}  // namespace kx::acq
