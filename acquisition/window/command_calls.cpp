// The later units' entry points: the file-size dialog is the dialogs unit's; the others do the
// least a user expects until their units fill them.
#include "acquisition/window/command_calls.h"

#include "acquisition/dialogs/file_size_dialog.h"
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

bool AskFileSize(ProgramState& s, ui::HWND window, std::uint32_t& size) {
  FileSizeSetup setup;
  setup.appendMode = s.dataFileGiven;
  setup.totalRate = s.settings.maximumAggregateRate;
  setup.dataPath = s.data.dataFile;
  s.fileSizeBytes = size;
  if (RunFileSizeDialog(s, window, setup) == 0) return false;
  size = s.fileSizeBytes;
  return true;
}

void HandleAlarm(ProgramState&, ui::WPARAM, ui::LPARAM) {}

bool StartZezadod(ProgramState&, ui::HWND) { return false; }

void RunAddOnCommandLine(ProgramState&, ui::HWND, const std::string&) {}

}  // namespace kx::acq
