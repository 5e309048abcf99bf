// The file-full handling (see file_full.h).
#include "acquisition/recording/file_full.h"

#include "acquisition/menu/program_menu.h"
#include "acquisition/messages/message_boxes.h"
#include "acquisition/program/command_calls.h"
#include "acquisition/recording/open_command.h"
#include "acquisition/recording/recording_commands.h"
#include "acquisition/recording/recording_session.h"
#include "acquisition/recording/remote_modes.h"
#include "acquisition/view/status_panel.h"
#include "common/parameter_block.h"
#include "ui/bus/message_bus.h"
#include "ui/window/message_box.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/sound.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

constexpr int kFileFullBeeps = 4;

// Close (the name advances to its next number), then Open: with Record Next File on Full it
// takes that name without its dialog and Record follows; otherwise its dialog offers the name.
// Inside a close (the stop before it found the file full) that close finishes the file and the
// Open, posted, comes after it.
void ContinueWithNextFile(ProgramState& s) {
  if (CloseRecording(s) == CloseResult::failed) return;
  s.recording.nextFilePending = s.settings.switches.recordNextFileOnFull;
  FollowWithCommand(s, kCmdOpen);
}

}  // namespace

void HandleFileFull(ProgramState& s, std::uint16_t writerResult) {
  RecordingState& r = s.recording;
  RecordingBusy busy(s);  // its boxes and its close pump messages: no second check inside it
  AcquisitionControlBlock* cb = s.controlBlock();
  const std::uint32_t gaps = cb ? atomicGapCount(*cb).load() : 0;  // of this file: a close clears it
  const bool exitOnFull = (s.settings.acquisitionFlags & AcquisitionFlag::exitOnFull) != 0;
  const bool broadcast = (s.settings.acquisitionFlags & AcquisitionFlag::broadcastSync) != 0;
  const AcquisitionSwitches& sw = s.settings.switches;
  if (exitOnFull) {
    if (s.mainWindow) ui::PostMessage(s.mainWindow, ui::WM_COMMAND, kCmdClose, 0);
  } else if (broadcast && s.slaveMessage) {
    ui::PostMessageToAllTopLevel(s.slaveMessage, kCmdStop, s.mainWindow);
  }
  s.status.fileFullShown = true;
  UpdateStatusPanel(s);
  if (!r.fullShown) {
    r.fullShown = true;
    if (sw.beepOnFileFull) {
      for (int i = 0; i < kFileFullBeeps; ++i) ui::MessageBeep(ui::MB_ICONASTERISK);
    }
  }
  if (writerResult == DiskWriterResult::diskFull) {
    ReportDiskError(s);  // its text asks the user to make room for the trailer first
  } else if (writerResult != 0) {
    // A writer that failed otherwise ends the file at once, with the trailer and the header of
    // what it wrote, before its message waits for the user (unless the close reported it).
    CloseRecording(s);
    if (cb && atomicDiskWriterResult(*cb).load() != 0) ReportDiskError(s);
  }
  if (s.fullMessage) ui::PostMessageToAllTopLevel(s.fullMessage, gaps, r.fileLimit);
  EnableMenuCommand(s, kCmdStop, false);
  UpdateRemoteMenus(s);

  const bool recordAtStart = s.data.recordAtStart;
  if ((!recordAtStart || sw.recordNextFileOnFull) && !exitOnFull) {
    if (!sw.openNewFileOnFull && !sw.recordNextFileOnFull) {
      CloseRecording(s);
    } else {
      ContinueWithNextFile(s);
    }
  } else if (recordAtStart && s.data.slaveMode && !r.closing) {
    if (s.mainWindow) {
      RunExitDialog(s, s.mainWindow);
      ui::DestroyWindow(s.mainWindow);
    }
  } else if (s.mainWindow) {
    // Also "-A -S" inside a close: the window's close, and with it the exit question, waits
    // for the close under way, which finishes the file.
    ui::PostMessage(s.mainWindow, ui::WM_CLOSE, 0, 0);
  }
}

void CheckGapCount(ProgramState& s) {
  AcquisitionControlBlock* cb = s.controlBlock();
  if (!cb) return;
  const std::uint32_t gaps = atomicGapCount(*cb).load();
  if (gaps == s.recording.lastGapCount) return;
  s.recording.lastGapCount = gaps;
  if (s.settings.switches.beepOnGap) ui::MessageBeep(ui::MB_ICONASTERISK);
}

}  // namespace kx::acq
