// Entry points of the program's later units that the main window and the start-up call: the
// command dispatch of the menu commands, the exit question and the alarm handling.
// Each unit fills its body in command_calls.cpp; until then each does the least a user expects
// (the commands the window owns run, the toolbar and the add-ons are not started).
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
