// The file-full handling (see file_full.h).
#include "acquisition/status/file_full.h"

#include <filesystem>

#include "acquisition/messages/message_boxes.h"
#include "acquisition/recording/recording_commands.h"
#include "acquisition/recording/recording_session.h"
#include "acquisition/status/status_panel.h"
#include "acquisition/window/command_calls.h"
#include "acquisition/window/program_menu.h"
#include "common/parameter_block.h"
#include "ui/bus/message_bus.h"
#include "ui/window/message_box.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/sound.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

// Ends a full recording and carries it on where the settings ask for it. HandleFileFull first
// signals the condition to other windows, the status panel and the menu, and only then chooses
// between closing, the next file and leaving the program. ContinueWithNextFile closes the
// recording before it looks for a name, and hands the follow-up command to RunCommand.
// CheckGapCount stands apart: it compares the shared gap counter with the value last seen in the
// recording state.
constexpr int kFileFullBeeps = 4;
constexpr unsigned kMaxNameSteps = 10000;

bool Exists(const std::string& path) {
  // With the error_code overload a lookup that fails yields false instead of throwing.
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// Runs a recording command: posted to the main window (after the check that found the file
// full has returned), or at once when there is no window.
void RunCommand(ProgramState& s, ui::UINT command) {
  if (s.mainWindow) {
    ui::PostMessage(s.mainWindow, ui::WM_COMMAND, command, 0);
  } else {
    DispatchRecordingCommand(s, command);
  }
}

// Close, then the next name: with Record Next File on Full it is recorded at once, otherwise
// Open lets the user choose the file.
void ContinueWithNextFile(ProgramState& s) {
  RecordingState& r = s.recording;
  const std::string full = r.dataFileName;
  // The flag holds only for this one close and is taken back before the result is tested, so a
  // failed close does not leave it set.
  r.keepNameOnClose = true;
  const int closed = CloseRecording(s);
  r.keepNameOnClose = false;
  if (closed != 0) return;
  FileNameNumbering& n = s.status.numbering;
  n.openNewFileOnFull = s.settings.switches.openNewFileOnFull;
  n.recordNextFileOnFull = s.settings.switches.recordNextFileOnFull;
  n.fileNumberLimit = s.parameterFile.block.fileNumberLimit;
  if (!n.recordNextFileOnFull) {
    std::string next = full;
    // NextFileName changes its argument even when it returns 0, so that result has to blank the
    // name, and Open then starts without one.
    r.dataFileName = NextFileName(next, n) ? next : std::string();
    RunCommand(s, kCmdOpen);
    return;
  }
  const std::string next = FreeNextFileName(full, n);
  r.dataFileName.clear();
  if (next.empty()) {
    WarnBoxS(s.mainWindow, StringId::cannotOpen, full);
    return;
  }
  if (ChooseDataFile(s, next)) RunCommand(s, kCmdRecord);
}

}  // namespace

std::string FreeNextFileName(const std::string& name, FileNameNumbering& numbering) {
  std::string next = name;
  for (unsigned step = 0; step < kMaxNameSteps; ++step) {
    const std::string before = next;
    // The result is ignored on purpose of the loop: only the text decides, so the search may run
    // through a wrapped number until it meets the starting name again.
    NextFileName(next, numbering);
    if (next == before || next == name) return "";  // no next name, or every one is taken
    if (!Exists(next)) return next;
  }
  return "";
}

void HandleFileFull(ProgramState& s, std::uint16_t writerResult) {
  RecordingState& r = s.recording;
  const bool exitOnFull = (s.settings.acquisitionFlags & AcquisitionFlag::exitOnFull) != 0;
  const bool broadcast = (s.settings.acquisitionFlags & AcquisitionFlag::broadcastSync) != 0;
  const AcquisitionSwitches& sw = s.settings.switches;
  if (exitOnFull) {
    // Posted ahead of the WM_CLOSE in the last branch below, so the queue delivers the close
    // command first.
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
  // A write error is reported in addition; the steps after it are the same as for a file that
  // reached its limit.
  if (writerResult != 0) ReportDiskError(s);
  if (s.fullMessage) {
    AcquisitionControlBlock* cb = s.controlBlock();
    ui::PostMessageToAllTopLevel(s.fullMessage, cb ? atomicGapCount(*cb).load() : 0, r.fileLimit);
  }
  EnableMenuCommand(s, kCmdStop, false);

  const bool recordAtStart = s.data.recordAtStart;
  // With recordAtStart set and recordNextFileOnFull clear this is false even without exitOnFull,
  // so such a run ends the program when its file is full.
  if ((!recordAtStart || sw.recordNextFileOnFull) && !exitOnFull) {
    if (!sw.openNewFileOnFull && !sw.recordNextFileOnFull) {
      CloseRecording(s);
    } else {
      ContinueWithNextFile(s);
    }
  } else if (recordAtStart && s.data.slaveMode) {
    if (s.mainWindow) {
      RunExitDialog(s, s.mainWindow);
      ui::DestroyWindow(s.mainWindow);
    }
  } else if (s.mainWindow) {
    ui::PostMessage(s.mainWindow, ui::WM_CLOSE, 0, 0);
  }
}

void CheckGapCount(ProgramState& s) {
  AcquisitionControlBlock* cb = s.controlBlock();
  if (!cb) return;
  const std::uint32_t gaps = atomicGapCount(*cb).load();
  // Any difference counts, and a jump from 3 to 7 gives one beep, not four.
  if (gaps == s.recording.lastGapCount) return;
  s.recording.lastGapCount = gaps;
  if (s.settings.switches.beepOnGap) ui::MessageBeep(ui::MB_ICONASTERISK);
}

}  // namespace kx::acq
