// The entry points the main window and the start-up call: the command dispatch, and the later
// units' entries as the program has them until they are built.
#include "acquisition/window/command_calls.h"

#include "acquisition/commands/command_dispatch.h"
#include "acquisition/dialogs/recording_dialogs.h"
#include "acquisition/recording/recording_commands.h"
#include "acquisition/recording/recording_session.h"
#include "common/parameter_block.h"
#include "ui/bus/message_bus.h"

namespace kx::acq {

void RunMenuCommand(ProgramState& s, ui::HWND window, ui::UINT command) { DispatchCommand(s, window, command); }

int RunExitDialog(ProgramState& s, ui::HWND window) {
  ExitSetup setup;
  setup.fileOpen = s.recording.state != 0;
  setup.unattended = s.data.recordAtStart;
  setup.exitOnFull = (s.settings.acquisitionFlags & AcquisitionFlag::exitOnFull) != 0;
  setup.broadcastSync = (s.settings.acquisitionFlags & AcquisitionFlag::broadcastSync) != 0;
  setup.broadcastStop = [&s] {
    if (s.slaveMessage) ui::PostMessageToAllTopLevel(s.slaveMessage, kCmdStop, 0);
  };
  // Closing stops a running recording first (the writer writes what was stored); a file that
  // cannot be closed is left for its recovery and the program ends all the same.
  setup.closeDataFile = [&s] {
    CloseRecordingAtExit(s);
    return true;
  };
  return static_cast<int>(RunExitDialog(window, setup));
}


}  // namespace kx::acq
