// Open (see open_command.h).
#include "acquisition/recording/open_command.h"

#include <filesystem>
#include <optional>

#include "acquisition/control/rate_setup.h"
#include "acquisition/dialogs/file_size_dialog.h"
#include "acquisition/menu/program_menu.h"
#include "acquisition/messages/message_boxes.h"
#include "acquisition/recording/data_file_names.h"
#include "acquisition/recording/recording_commands.h"
#include "acquisition/recording/recording_session.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/last_error.h"
#include "ui/window/common_dialogs.h"
#include "ui/window/message_box.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"

namespace kx::acq {
namespace {

constexpr char kAppendQuestion[] = "File already exists. Do you want to append to it?";
constexpr StringId kSharingViolation = static_cast<StringId>(65);
constexpr StringId kCouldNotOpen = static_cast<StringId>(66);
constexpr StringId kNonNumericTail = static_cast<StringId>(120);
// A ring of names that are all held by other programs ends the search after this many steps.
constexpr unsigned kMaxNameSteps = 10000;

// The open dialog, starting from the current name: the chosen full path, or nothing (Cancel).
std::optional<std::string> AskForName(ProgramState& s) {
  RecordingState& r = s.recording;
  ui::OPENFILENAME ofn;
  ofn.hwndOwner = s.mainWindow;
  ofn.lpstrFilter = DataFileFilter(r);
  ofn.nFilterIndex = r.filterIndex;
  ofn.lpstrFile = r.dataFileName;
  ofn.lpstrInitialDir = plat::CurrentFolder();
  ofn.lpstrDefExt = r.defaultExtension;
  ofn.Flags = ui::OFN_HIDEREADONLY | ui::OFN_PATHMUSTEXIST | ui::OFN_SHOWHELP | ui::OFN_EXPLORER;
  if (!ui::GetOpenFileName(&ofn) || ofn.lpstrFile.empty()) return std::nullopt;
  r.filterIndex = ofn.nFilterIndex;
  std::error_code ec;
  std::string path = std::filesystem::absolute(ofn.lpstrFile, ec).string();
  if (ec) path = ofn.lpstrFile;
  RememberExtension(r, path);
  return path;
}

bool DigitBeforeExtension(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  const std::size_t dot = name.rfind('.');
  const std::size_t end = dot == std::string::npos ? name.size() : dot;
  return end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9';
}

std::uint64_t FreeBytesFor(const ProgramState& s, const std::string& path) {
  return s.recording.diskFreeBytes ? s.recording.diskFreeBytes(path) : DiskFreeBytes(path);
}

// The file is new. The automatic next file is recorded at once when the drive has room for it;
// otherwise the File Size dialog decides, and its OK makes the name the data file.
void TakeNewFile(ProgramState& s, const std::string& path, bool pending) {
  RecordingState& r = s.recording;
  r.nextFilePending = false;
  if (pending) {
    const std::uint64_t free = FreeBytesFor(s, path);
    if (free < s.fileSizeBytes) {
      WarnBoxS(s.mainWindow, StringId::diskSpace, std::to_string(free / 1024));
      return;
    }
    if (ChooseDataFile(s, path)) FollowWithCommand(s, kCmdRecord);
    return;
  }
  FileSizeSetup setup;
  setup.totalRate = AggregateRate(s);
  setup.newFileHeaderBytes = BuildFileHeader(s).headerSize();
  for (const std::string& text : RecordedAnnotations(s)) setup.annotationLengths.push_back(static_cast<unsigned>(text.size()));
  setup.dataPath = path;
  setup.freeBytes = r.diskFreeBytes;
  if (RunFileSizeDialog(s, s.mainWindow, setup) != 1) return;
  if (!ChooseDataFile(s, path)) return;
  // A new file starts its own counts: no gaps, no fill report yet.
  if (AcquisitionControlBlock* cb = s.controlBlock()) atomicGapCount(*cb).store(0);
  r.lastGapCount = 0;
  r.fullShown = false;
  ClearRecordedCounts(s);
}

}  // namespace

void FollowWithCommand(ProgramState& s, ui::UINT command) {
  if (s.mainWindow) {
    ui::PostMessage(s.mainWindow, ui::WM_COMMAND, command, 0);
  } else {
    DispatchRecordingCommand(s, command);
  }
}

void OfferAppend(ProgramState& s, const std::string& path) {
  if (!s.data.recordAtStart) {
    if (ui::MessageBox(s.mainWindow, kAppendQuestion, kBoxCaption, ui::MB_YESNO | ui::MB_ICONEXCLAMATION) != ui::IDYES) {
      return;
    }
    // A file that cannot be appended to is refused before any size is asked for it.
    if (!AppendableFile(s, path)) {
      ForgetDataFile(s);
      return;
    }
    plat::File file = plat::File::Open(path, plat::FileAccess::Read, plat::FileShare::ReadWrite,
                                       plat::FileDisposition::OpenExisting);
    const std::optional<DataFileImage> image = file ? ReadHeaderImage(file) : std::nullopt;
    file.close();
    // The size to add, as for an append at start-up. A header that cannot be read asks for
    // none: the reopen says what is wrong with it.
    if (image) {
      FileSizeSetup setup;
      setup.appendMode = true;
      setup.dataInFile = image->header.dataBytes & ~1u;
      // The file goes on at the rate it was recorded with, whatever rate was chosen since: a
      // recording time typed is that time of the file's samples.
      setup.totalRate = image->totalRate();
      setup.dataPath = path;
      setup.freeBytes = s.recording.diskFreeBytes;
      if (RunFileSizeDialog(s, s.mainWindow, setup) != 1) {
        // Cancel appends nothing, and the file is not left as the data file either: Record
        // would write it anew and the recording the user meant to go on with would be lost.
        ForgetDataFile(s);
        return;
      }
    }
  }
  ReopenForAppend(s, path);
}

void OpenDataFile(ProgramState& s) {
  RecordingState& r = s.recording;
  if (r.state != 0) return;
  s.header.displayOptions = static_cast<std::uint8_t>(s.header.displayOptions & ~kDisplayTimeMarker);
  // The room a frozen file had left was its own: the next file gets the size the user chose.
  SetFileSize(s, s.chosenFileSizeBytes);
  const bool pending = r.nextFilePending && !r.dataFileName.empty();
  r.nextFilePending = false;
  std::string path;
  if (pending) {
    path = r.dataFileName;
  } else {
    const std::optional<std::string> chosen = AskForName(s);
    if (!chosen) return;
    path = *chosen;
    if (!DataFileNameUsable(s, path)) return;
    r.dataFileName = path;
  }
  const std::string first = path;
  bool asked = false;
  for (unsigned step = 0;; ++step) {
    plat::File file = plat::File::Open(path, plat::FileAccess::ReadWrite, plat::FileShare::None,
                                       plat::FileDisposition::OpenExisting);
    plat::DWORD error = file ? plat::ERROR_SUCCESS : plat::GetLastError();
    if (file && !pending) {
      file.close();
      if (ChooseDataFile(s, path)) OfferAppend(s, path);
      return;
    }
    if (file) {
      // The next file of the ring exists: it is deleted and recorded anew.
      file.close();
      error = plat::DeleteFile(path) ? plat::ERROR_FILE_NOT_FOUND : plat::GetLastError();
    } else if (!pending && !asked && BothOnFullOptions(s) && !DigitBeforeExtension(path)) {
      asked = true;
      if (AskBox(s.mainWindow, kNonNumericTail) != ui::IDOK) return;
    }
    if (error == plat::ERROR_FILE_NOT_FOUND) {
      TakeNewFile(s, path, pending);
      return;
    }
    if (error == plat::ERROR_SHARING_VIOLATION && BothOnFullOptions(s) && step < kMaxNameSteps) {
      // Held by another program (the playback program): the ring goes on with the next name.
      std::string next = path;
      NextFileName(next, NextNameNumbering(s));
      if (next != path && next != first) {
        path = next;
        r.dataFileName = path;
        continue;
      }
    }
    if (error == plat::ERROR_SHARING_VIOLATION) {
      WarnBoxS(s.mainWindow, kSharingViolation, path);
    } else {
      WarnBoxSs(s.mainWindow, kCouldNotOpen, path, std::to_string(error));
    }
    return;
  }
}

}  // namespace kx::acq
