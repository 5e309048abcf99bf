// The recording commands of the File and Edit menus (see recording_commands.h).
#include "acquisition/recording/recording_commands.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "acquisition/commands/reference_commands.h"
#include "acquisition/commands/remote_modes.h"
#include "acquisition/dialogs/recording_dialogs.h"
#include "acquisition/recording/data_file_names.h"
#include "acquisition/recording/open_command.h"
#include "acquisition/recording/recording_session.h"
#include "acquisition/recording/sync_broadcast.h"
#include "acquisition/window/program_menu.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"

namespace kx::acq {
namespace {

bool Storing(const ProgramState& s) {
  const AcquisitionControlBlock* cb = s.controlBlock();
  return s.recording.state != 0 && cb && (cb->controlFlags & ControlFlag::RECORDING);
}

void SetMenusFor(ProgramState& s) {
  const bool open = s.recording.state != 0;
  const bool storing = Storing(s);
  EnableMenuCommand(s, kCmdRecord, !storing);
  EnableMenuCommand(s, kCmdStop, storing);
  EnableMenuCommand(s, kCmdClose, open);
  EnableMenuCommand(s, kCmdOpen, !open);
  EnableMenuCommand(s, kCmdOpenReference, !open);
  EnableMenuCommand(s, kCmdFreeze, open);
  UpdateRemoteMenus(s);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// Stop, and its broadcast to the other instances.
void Stop(ProgramState& s) {
  StopRecording(s);
  BroadcastSyncCommand(s, kCmdStop);
}

// While no recording runs a comment waits for the next Record, which marks its start with it;
// the dialog shows the comment already waiting, and Cancel keeps it.
void TakePendingComment(ProgramState& s, std::string text) {
  RecordingState& r = s.recording;
  if (text.empty()) {
    text = r.commentPending ? r.pendingComment : std::string();
    if (RunEventCommentDialog(s.mainWindow, text, false) == 0) return;
  }
  r.pendingComment = text;
  r.commentPending = !text.empty();
}

bool StopOrCloseChosen(const ProgramState& s) {
  const std::vector<unsigned>& later = s.recording.deferred;
  return std::any_of(later.begin(), later.end(), [](unsigned c) { return c == kCmdStop || c == kCmdClose; });
}

void Record(ProgramState& s) {
  if (!s.recording.fileChosen) {
    // The automatic next file posts its own Record once Open has prepared it.
    const bool automatic = s.recording.nextFilePending;
    OpenDataFile(s);
    if (automatic || !s.recording.fileChosen) return;
  }
  BroadcastSyncCommand(s, kCmdRecord);
  if (s.recording.state == 1) {
    ArmAndWaitScan(s);
  } else if (StartRecordingFile(s, true) != 0) {
    EnableMenuCommand(s, kCmdStop, false);
  }
  // Triggered Storage without a channel trigger stores until the file is full: Record waits for
  // that (a Stop or Close chosen meanwhile ends the wait) and finishes as Stop does.
  if (Storing(s) && StoresWithoutChannelTrigger(s)) {
    SetMenusFor(s);
    if (!WaitForStorageEnd(s, [&] { return StopOrCloseChosen(s); })) return;
    std::erase(s.recording.deferred, kCmdStop);  // this is its stop
    Stop(s);
  }
}

}  // namespace

namespace {

// Runs `run` as the one recording command of the moment; the recording commands that arrived
// while it waited are posted after it, in their order.
template <typename Run>
void RunAlone(ProgramState& s, Run run) {
  s.recording.busy = true;
  run();
  s.recording.busy = false;
  std::vector<unsigned> later = std::move(s.recording.deferred);
  s.recording.deferred.clear();
  for (unsigned command : later) ui::PostMessage(s.mainWindow, ui::WM_COMMAND, command, 0);
}

bool IsRecordingCommand(ui::UINT command) {
  switch (command) {
    case kCmdOpen:
    case kCmdClose:
    case kCmdRecord:
    case kCmdStop:
    case kCmdInsertMark:
    case kCmdInsertCommentedMark:
      return true;
    default:
      return false;
  }
}

void RunRecordingCommand(ProgramState& s, ui::UINT command) {
  switch (command) {
    case kCmdOpen:
      OpenDataFile(s);
      break;
    case kCmdClose:
      CloseRecording(s);
      break;
    case kCmdRecord:
      Record(s);
      break;
    case kCmdStop:
      Stop(s);
      break;
    case kCmdInsertMark:
      InsertMark(s, nullptr);
      break;
    case kCmdInsertCommentedMark: {
      // The text another process left in the dialog-text slot, else the comment dialog's; a
      // cancelled dialog leaves the mark with an empty comment.
      std::string text = std::move(s.recording.slotComment);
      s.recording.slotComment.clear();
      if (!Storing(s)) {
        TakePendingComment(s, text);
        break;
      }
      if (text.empty() && RunEventCommentDialog(s.mainWindow, text, true) == 0) text.clear();
      InsertMark(s, &text);
      break;
    }
    default:
      break;
  }
  SetMenusFor(s);
}

}  // namespace

bool DispatchRecordingCommand(ProgramState& s, ui::UINT command) {
  if (!IsRecordingCommand(command)) return false;
  if (s.recording.busy) {
    s.recording.deferred.push_back(command);
    return true;
  }
  RunAlone(s, [&] { RunRecordingCommand(s, command); });
  return true;
}

// Freeze closes and reopens the file: like the other recording commands it runs alone, after
// one that is waiting for the disk writer or the server.
void FreezeRecording(ProgramState& s, const std::function<bool(const std::string&)>& review) {
  if (s.recording.busy) {
    s.recording.deferred.push_back(kCmdFreeze);
    return;
  }
  RunAlone(s, [&] {
    if (s.recording.state != 1) return;
    const std::string path = s.recording.dataFileName;
    s.recording.keepNameOnClose = true;
    const int closed = CloseRecording(s);
    s.recording.keepNameOnClose = false;
    if (closed == 0 && (!review || review(path))) ReopenForAppend(s, path);
    SetMenusFor(s);
  });
}

void CloseRecordingAtExit(ProgramState& s) {
  if (s.recording.state != 0 && s.controlBlock()) CloseRecording(s);
}

int TakeCommandLineDataFile(ProgramState& s, const std::string& path, bool fromAutoRecordName) {
  const std::string full = std::filesystem::absolute(path).string();
  if (!DataFileNameUsable(s, full)) return -1;
  RememberExtension(s.recording, full);
  if (fromAutoRecordName && Exists(full)) {
    s.recording.dataFileName = full;
    s.recording.nextFilePending = true;
    return 0;
  }
  ChooseDataFile(s, full);
  if (!fromAutoRecordName && Exists(full)) RunAlone(s, [&] { OfferAppend(s, full); });
  return 0;
}

}  // namespace kx::acq
