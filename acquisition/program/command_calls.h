// Entry points that units low in the program call into the units above them: the command
// dispatch of the menu commands (the start-up, file full and the alarms run commands), the exit
// question, the alarm handling, the toolbar and the add-ons. They are declared here, below
// every caller, and defined in acquisition/window/command_calls.cpp, which sees the units that
// do the work.
#pragma once

#include <cstdint>
#include <string>

#include "acquisition/program/program_state.h"

namespace kx::acq {

// Runs menu command `command` (menus, accelerators, other processes).
void RunMenuCommand(ProgramState& state, ui::HWND window, ui::UINT command);
// The exit question EXITSVBOX (closing the window, the end of the session, a full file with
// Exit on Full): an open data file is closed first; 0 keeps the program running.
int RunExitDialog(ProgramState& state, ui::HWND window);
// A KivrelAlarm message (acquisition/status/alarms.cpp).
void HandleAlarm(ProgramState& state, ui::WPARAM wParam, ui::LPARAM lParam);
// Starts the remote-control toolbar with the driver library's name: true when it runs.
bool StartZezadod(ProgramState& state, ui::HWND window);
// Runs an add-on command line (the AUTOSTART entry of [Tools]).
void RunAddOnCommandLine(ProgramState& state, ui::HWND window, const std::string& commandLine);

}  // namespace kx::acq
