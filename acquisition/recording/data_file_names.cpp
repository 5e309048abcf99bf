// The data file's name between recordings (see data_file_names.h).
#include "acquisition/recording/data_file_names.h"

#include "acquisition/device/acquisition_settings.h"
#include "common/data_file_header.h"
#include "platform/filenames.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

// Keeps the data file's name, its extension and the window title in step between recordings. When
// a file has been closed, AdvanceFileName refreshes the numbering from the current settings, forms
// the next name, resets the header counts and redraws the title. The extension remembered from a
// chosen path feeds the filter of the next file dialog.
constexpr std::size_t kLongestDefaultExtension = 3;

// The extension of the name's last part, without its '.'; empty when it has none.
std::string ExtensionOf(const std::string& path) {
  // Cutting the folders off first keeps a dot in a folder name from being taken for the extension.
  const std::string name = plat::FileNamePart(path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

}  // namespace

void RememberExtension(RecordingState& r, const std::string& path) {
  const std::string extension = ExtensionOf(path);
  // For "run.text" the default becomes empty, while the filter still shows "*.text".
  r.defaultExtension = extension.size() <= kLongestDefaultExtension ? extension : std::string();
  r.filterExtension = extension;
}

std::string DataFileFilter(const RecordingState& r) {
  const std::string pattern = "*." + r.filterExtension;
  std::string filter = std::string("ALL Files (*.*)") + '\0' + "*.*" + '\0';
  // Each label and pattern ends in a NUL; the string's own terminator adds the second NUL that
  // closes the list.
  filter += "Kivrel Files (" + pattern + ")" + '\0' + pattern + '\0';
  return filter;
}

bool BothOnFullOptions(const DeviceBinding& s) {
  return s.settings.switches.openNewFileOnFull && s.settings.switches.recordNextFileOnFull;
}

FileNameNumbering& NextNameNumbering(ProgramState& s) {
  FileNameNumbering& n = s.status.numbering;
  n.openNewFileOnFull = s.settings.switches.openNewFileOnFull;
  n.recordNextFileOnFull = s.settings.switches.recordNextFileOnFull;
  n.fileNumberLimit = s.parameterFile.block.fileNumberLimit;
  return n;
}

void AdvanceFileName(ProgramState& s) {
  RecordingState& r = s.recording;
  std::string next = r.dataFileName;
  // NextFileName works on a copy and runs first in either case, so with both options on its result
  // is kept even when it does not return 1.
  if (NextFileName(next, NextNameNumbering(s)) == 1 || BothOnFullOptions(s)) {
    r.dataFileName = next;
  } else {
    r.dataFileName.clear();
  }
  ClearRecordedCounts(s);
  // Must be cleared before the title is redrawn, or the title would still show a file name.
  r.fileChosen = false;
  ShowDataFileInTitle(s);
}

void ShowDataFileInTitle(ProgramState& s) {
  if (!s.mainWindow) return;
  const RecordingState& r = s.recording;
  std::string title = s.windowTitle;
  if (r.fileChosen && !r.dataFileName.empty()) title += " - " + plat::FileNamePart(r.dataFileName);
  ui::SetWindowText(s.mainWindow, title);
}

void ClearRecordedCounts(ChannelTable& s) {
  s.header.dataBytes = kUnfinishedDataBytes;
  s.header.eventMarkBytes = 0;
  s.header.annotationBytes = 0;
}

}  // namespace kx::acq
