// The recording commands of the File and Edit menus (see recording_commands.h).
#include "acquisition/recording/recording_commands.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "acquisition/control/acquisition_control.h"
#include "acquisition/dialogs/recording_dialogs.h"
#include "acquisition/menu/program_menu.h"
#include "acquisition/messages/message_boxes.h"
#include "acquisition/program/state_queries.h"
#include "acquisition/recording/data_file_names.h"
#include "acquisition/recording/open_command.h"
#include "acquisition/recording/recording_session.h"
#include "acquisition/recording/reference_commands.h"
#include "acquisition/recording/remote_modes.h"
#include "acquisition/recording/sync_broadcast.h"
#include "common/parameter_block.h"
#include "platform/file.h"
#include "platform/last_error.h"
#include "ui/window/message_box.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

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

bool AcquisitionFlagOn(const DeviceBinding& s, std::uint16_t flag) { return (s.settings.acquisitionFlags & flag) != 0; }

// Exit on Full without Broadcast Sync Messages: Stop and Close end the program.
bool ExitsOnFull(const ProgramState& s) {
  return AcquisitionFlagOn(s, AcquisitionFlag::exitOnFull) && !AcquisitionFlagOn(s, AcquisitionFlag::broadcastSync);
}

// Close; under Exit on Full the program ends after it closed a file. A recording that still
// stores is stopped first as Stop stops it: the other synchronised instances stop too.
void Close(ProgramState& s) {
  const bool open = s.recording.state != 0;
  if (open && s.recording.file && Storing(s)) {
    StopRecording(s);
    BroadcastSyncCommand(s, kCmdStop);
  }
  if (CloseRecording(s) != CloseResult::closed) return;
  if (open && ExitsOnFull(s) && s.mainWindow) ui::PostMessage(s.mainWindow, ui::WM_CLOSE, 0, 0);
}

// Stop, and its broadcast to the other instances. Under Exit on Full it is the first half of
// Close: the file is closed and the program ends.
void Stop(ProgramState& s) {
  if (ExitsOnFull(s) && !s.recording.stopClosing) {
    s.recording.stopClosing = true;
    Close(s);
    s.recording.stopClosing = false;
    return;
  }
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

// The instrument's count starts again with a recording (the USB text-list devices): on a new
// file with either option, on a file already open with Reset Count on Manual Record.
void ResetCountForRecord(ProgramState& s) {
  if (!s.device.groups().usbTextList || !s.driver.resetcount) return;
  const bool manual = AcquisitionFlagOn(s, AcquisitionFlag::resetCountOnManualRecord);
  const bool newFile = AcquisitionFlagOn(s, AcquisitionFlag::resetCountOnNewFile);
  if (manual || (s.recording.state != 1 && newFile)) s.driver.resetcount();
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
  ResetCountForRecord(s);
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
  RecordingBusy busy(s);
  run();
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
      Close(s);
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
      std::string text;
      if (!s.recording.slotComments.empty()) {
        text = std::move(s.recording.slotComments.front());
        s.recording.slotComments.pop_front();
      }
      if (!Storing(s)) {
        TakePendingComment(s, text);
        break;
      }
      if (text.empty() && !AnyRemoteModeOn(s) && AskForCommentedMark(s)) {
        // The mark goes on the scan of the moment the user chose it; its comment follows the
        // dialog (empty when cancelled).
        if (RunEventCommentDialog(s.mainWindow, text, true) == 0) text.clear();
        FinishCommentedMark(s, text);
        break;
      }
      if (text.empty() && RunEventCommentDialog(s.mainWindow, text, true) == 0) text.clear();
      if (AnyRemoteModeOn(s)) {
        // The instrument marks its events itself: the comment waits for the display update.
        KeepCommentForInstrumentEvent(s, text);
        break;
      }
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

namespace {

constexpr StringId kSharingViolation = static_cast<StringId>(65);
constexpr StringId kCouldNotOpen = static_cast<StringId>(66);

// After the review of a frozen file: the file is appended to with the room it had left (`room`:
// its sample bytes when it was opened, less those now in it). A file without room left, or one
// that cannot be opened again, is no longer the data file: the name moves on to the next number,
// so that Record never writes the file anew.
void ReopenAfterReview(ProgramState& s, const std::string& path, std::uint64_t room) {
  plat::File file = plat::File::Open(path, plat::FileAccess::ReadWrite, plat::FileShare::None,
                                     plat::FileDisposition::OpenExisting);
  if (!file) {
    const plat::DWORD error = plat::GetLastError();
    if (error == plat::ERROR_SHARING_VIOLATION) {
      WarnBoxS(s.mainWindow, kSharingViolation, path);
    } else {
      WarnBoxSs(s.mainWindow, kCouldNotOpen, path, std::to_string(error));
    }
    AdvanceFileName(s);
    return;
  }
  const std::optional<DataFileImage> image = ReadHeaderImage(file);
  file.close();
  const std::uint64_t recorded = image ? (image->header.dataBytes & ~1u) : 0;
  if (room <= recorded) {
    AdvanceFileName(s);
    return;
  }
  SetFileSize(s, static_cast<std::uint32_t>(room - recorded), false);
  ReopenForAppend(s, path);
}

// The annotations of the channels whose text changed from `before` to `typed` become `typed`
// again (and the open recording's .KVU follows).
void KeepAnnotationsTyped(ProgramState& s, const std::vector<ChannelAnnotation>& before,
                          const std::vector<ChannelAnnotation>& typed) {
  std::vector<ChannelAnnotation>& now = s.parameterFile.annotations;
  bool kept = false;
  for (std::size_t c = 0; c < now.size() && c < before.size() && c < typed.size(); ++c) {
    if (typed[c] == before[c] || now[c] == typed[c]) continue;
    now[c] = typed[c];
    kept = true;
  }
  if (!kept) return;
  if (s.recording.state == 1) WriteAnnotationSideFile(s);
  if (s.mainWindow) ui::InvalidateRect(s.mainWindow, nullptr, false);
}

// Likewise the channels whose calibration (display scale and offset, slope, intercept, unit tag)
// was changed here while the file was reviewed keep it over the one the reopened file gives.
void KeepCalibrationsTyped(ProgramState& s, const std::array<ChannelRecord, kChannelTableSize>& before,
                           const std::array<ChannelRecord, kChannelTableSize>& typed) {
  bool kept = false;
  for (unsigned c = 0; c < kChannelTableSize; ++c) {
    if (std::memcmp(&typed[c], &before[c], kCalibrationBytesInRecord) == 0) continue;
    if (std::memcmp(&s.channels[c], &typed[c], kCalibrationBytesInRecord) == 0) continue;
    std::memcpy(&s.channels[c], &typed[c], kCalibrationBytesInRecord);
    for (std::size_t i = 0; i < s.scanOrder.size() && i < s.headerRecords.size(); ++i) {
      if (s.scanOrder[i] == c) std::memcpy(&s.headerRecords[i], &typed[c], kCalibrationBytesInRecord);
    }
    kept = true;
  }
  if (!kept) return;
  PublishFileHeader(s);
  if (s.mainWindow) ui::InvalidateRect(s.mainWindow, nullptr, false);
}

}  // namespace

// Freeze closes and reopens the file: like the other recording commands it runs alone, after
// one that is waiting for the disk writer or the server.
void FreezeRecording(ProgramState& s, const std::function<bool(const std::string&)>& review) {
  if (s.recording.busy) {
    s.recording.deferred.push_back(kCmdFreeze);
    return;
  }
  RunAlone(s, [&] {
    RecordingState& r = s.recording;
    if (r.state != 1) return;
    const std::string path = r.dataFileName;
    const std::uint64_t room = r.fileLimit > r.headerSize ? r.fileLimit - r.headerSize : 0;
    r.keepNameOnClose = true;
    const std::vector<ChannelAnnotation> closedWith = s.parameterFile.annotations;
    const auto calibratedWith = s.channels;
    const CloseResult closed = CloseRecording(s);
    r.keepNameOnClose = false;
    if (closed == CloseResult::closed && (!review || review(path))) {
      // The reopened file gives its annotations and calibrations back to the channels (the
      // playback program may have changed them); what the user typed here while the file was
      // reviewed is kept instead.
      const std::vector<ChannelAnnotation> typed = s.parameterFile.annotations;
      const auto calibrated = s.channels;
      ReopenAfterReview(s, path, room);
      KeepAnnotationsTyped(s, closedWith, typed);
      KeepCalibrationsTyped(s, calibratedWith, calibrated);
    }
    SetMenusFor(s);
  });
}

void CloseRecordingAtExit(ProgramState& s) {
  RecordingState& r = s.recording;
  if (r.state == 0 || !s.controlBlock()) return;
  // A close already under way (the exit came from inside it) finishes the file itself.
  if (CloseRecording(s) != CloseResult::failed) return;
  const std::string path = r.dataFileName;
  // The files stay open until the process ends: the server's quit, which deletes the event file
  // of a recording it thinks finished, then finds it held and the marks survive.
  static std::unique_ptr<RecordingFile> leftForRecovery;
  leftForRecovery = std::move(r.file);
  r.state = 0;
  r.appendMode = false;
  r.freeBytes = 0;
  setRecordingPath(*s.controlBlock(), "");
  ui::MessageBox(s.mainWindow,
                 path + " could not be closed. It is left as it is and is recovered the next time it is opened.",
                 kBoxCaption, ui::MB_OK | ui::MB_ICONEXCLAMATION);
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
  // A file the start-up reopened for append continues now that the scan runs.
  if (s.recording.file && s.recording.appendMode) {
    RunAlone(s, [&] { StartRecordingFile(s, false); });
    SetMenusFor(s);
    return s.recording.state == 1 ? 0 : -1;
  }
  return 0;
}

}  // namespace kx::acq
