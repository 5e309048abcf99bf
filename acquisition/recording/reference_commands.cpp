// Open Reference File (see reference_commands.h).
#include "acquisition/recording/reference_commands.h"

#include <filesystem>

#include "acquisition/buffers/ring_layout.h"
#include "acquisition/control/reconfiguration.h"
#include "acquisition/data_file/next_file_name.h"
#include "acquisition/messages/message_boxes.h"
#include "acquisition/recording/data_file_names.h"
#include "acquisition/recording/recording_session.h"
#include "acquisition/recording/reference_header.h"
#include "acquisition/recording/remote_modes.h"
#include "acquisition/view/window_fit.h"
#include "common/parameter_block.h"
#include "ui/window/common_dialogs.h"
#include "ui/window/system_metrics.h"

namespace kx::acq {
namespace {

constexpr std::size_t kReferenceNameBytes = 260;

void OpenReference(ProgramState& s, ui::HWND window) {
  RecordingState& r = s.recording;
  if (r.state != 0) return;
  // The filter and default extension the file dialogs share: the extension chosen last.
  ui::OPENFILENAME ofn;
  ofn.hwndOwner = window;
  ofn.lpstrTitle = "Open Reference File";
  ofn.lpstrFilter = DataFileFilter(r);
  ofn.nFilterIndex = r.filterIndex;
  ofn.lpstrDefExt = r.defaultExtension;
  ofn.Flags = ui::OFN_PATHMUSTEXIST | ui::OFN_HIDEREADONLY | ui::OFN_SHOWHELP;
  if (!ui::GetOpenFileName(&ofn) || ofn.lpstrFile.empty()) return;
  r.filterIndex = ofn.nFilterIndex;
  const std::string path = std::filesystem::absolute(ofn.lpstrFile).string();
  RememberExtension(r, path);
  OpenReferenceFile(s, window, path);
}

}  // namespace

int OpenReferenceFile(ProgramState& s, ui::HWND window, const std::string& path) {
  if (path.size() >= kReferenceNameBytes) {
    WarnBoxS(window, StringId::cannotOpen, path);
    return -1;
  }
  const std::optional<ReferenceSetup> setup = ReadReferenceSetup(s, window, path);
  if (!setup) return -1;
  s.data.referenceFile = path;
  TakeReferenceSetup(s, *setup);
  const std::uint64_t blockBytes =
      2ull * BlockSamplesFor(s.device, static_cast<std::uint32_t>(ui::GetSystemMetrics(ui::SM_CXSCREEN)));
  if (const std::optional<std::uint32_t> size = ReferenceFileSize(setup->image, blockBytes)) {
    SetFileSize(s, *size);
  }
  s.header.dataBytes = 1;
  s.header.eventMarkBytes = 0;
  s.header.annotationBytes = 0;
  ReconfigureAcquisition(s);
  FitWindowToHeader(s, window);
  UpdateRemoteMenus(s);  // the reference's remote modes

  // The reference's next number is only offered: Record runs Open, whose dialog starts from it
  // and asks before an existing file of that name is appended to; nothing is ever written over.
  std::string next = path;
  if (NextFileName(next, NextNameNumbering(s)) == 1) s.recording.dataFileName = next;
  s.recording.fileChosen = false;
  ShowDataFileInTitle(s);
  return 0;
}

bool DispatchReferenceCommand(ProgramState& s, ui::HWND window, ui::UINT command) {
  if (command != kCmdOpenReference) return false;
  OpenReference(s, window);
  return true;
}

}  // namespace kx::acq
