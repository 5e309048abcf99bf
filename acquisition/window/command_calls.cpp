// The entry points the main window and the start-up call: the command dispatch, and the later
// units' entries as the program has them until they are built.
#include "acquisition/window/command_calls.h"

#include "acquisition/commands/command_dispatch.h"

namespace kx::acq {

void RunMenuCommand(ProgramState& s, ui::HWND window, ui::UINT command) { DispatchCommand(s, window, command); }

int RunExitDialog(ProgramState&, ui::HWND) { return 1; }

// The size the checks left is kept (the warning already told the user what changed). The File
// Size dialog is not asked here yet: a start that waits on a dialog nobody answers (an unattended
// start, a test) would never come up.
bool AskFileSize(ProgramState&, ui::HWND, std::uint32_t&) { return true; }

void HandleAlarm(ProgramState&, ui::WPARAM, ui::LPARAM) {}

bool StartZezadod(ProgramState&, ui::HWND) { return false; }

void RunAddOnCommandLine(ProgramState&, ui::HWND, const std::string&) {}

}  // namespace kx::acq
