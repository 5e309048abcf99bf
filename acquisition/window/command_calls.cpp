// The later units' entry points as the program has them until those units fill them: each does
// the least a user expects.
#include "acquisition/window/command_calls.h"

#include "acquisition/recording/recording_commands.h"
#include "acquisition/window/program_menu.h"
#include "ui/window/menu.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"

namespace kx::acq {

void RunMenuCommand(ProgramState& s, ui::HWND window, ui::UINT command) {
  switch (command) {
    case kCmdExit:
      ui::PostMessage(window, ui::WM_CLOSE, 0, 0);
      break;
    case kCmdToolbarEnded:
      s.toolbarOn = false;
      if (s.menu) ui::CheckMenuItem(s.menu, kCmdToolbar, ui::MF_BYCOMMAND | ui::MF_UNCHECKED);
      break;
    default:
      DispatchRecordingCommand(s, command);
      break;
  }
}

int RunExitDialog(ProgramState&, ui::HWND) { return 1; }

// The size the checks left is kept (the warning already told the user what changed). The File
// Size dialog is not asked here yet: a start that waits on a dialog nobody answers (an unattended
// start, a test) would never come up.
bool AskFileSize(ProgramState&, ui::HWND, std::uint32_t&) { return true; }

void HandleAlarm(ProgramState&, ui::WPARAM, ui::LPARAM) {}

bool StartZezadod(ProgramState&, ui::HWND) { return false; }

void RunAddOnCommandLine(ProgramState&, ui::HWND, const std::string&) {}

}  // namespace kx::acq
