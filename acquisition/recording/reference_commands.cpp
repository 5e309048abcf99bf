// Open Reference File (see reference_commands.h).
#include "acquisition/recording/reference_commands.h"

#include <filesystem>

#include "acquisition/buffers/ring_layout.h"
#include "acquisition/control/reconfiguration.h"
#include "acquisition/data_file/next_file_name.h"
#include "acquisition/messages/message_boxes.h"
#include "acquisition/recording/recording_session.h"
#include "acquisition/recording/reference_header.h"
#include "common/parameter_block.h"
#include "ui/window/common_dialogs.h"
#include "ui/window/system_metrics.h"

namespace kx::acq {
namespace {

constexpr std::size_t kReferenceNameBytes = 260;

void OpenReference(ProgramState& s, ui::HWND window) {
  if (s.recording.state != 0) return;
  ui::OPENFILENAME ofn;
  ofn.hwndOwner = window;
  ofn.lpstrTitle = "Open Reference File";
  ofn.lpstrFilter = std::string("ALL Files (*.*)\0*.*\0Kivrel Files (*.KVR)\0*.KVR\0", 46);
  ofn.nFilterIndex = 2;
  ofn.lpstrDefExt = "KVR";
  ofn.Flags = ui::OFN_PATHMUSTEXIST | ui::OFN_HIDEREADONLY | ui::OFN_SHOWHELP;
  if (!ui::GetOpenFileName(&ofn) || ofn.lpstrFile.empty()) return;
  OpenReferenceFile(s, window, std::filesystem::absolute(ofn.lpstrFile).string());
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
    s.fileSizeBytes = *size;
    s.fileSizeKB = (*size + 1023) / 1024;
  }
  s.header.dataBytes = 1;
  s.header.eventMarkBytes = 0;
  s.header.annotationBytes = 0;
  ReconfigureAcquisition(s);

  std::string next = path;
  FileNameNumbering numbering;
  const std::uint16_t options = s.parameterFile.block.acquisitionOptions;
  numbering.openNewFileOnFull = (options & AcquisitionOption::openNewFileOnFull) != 0;
  numbering.recordNextFileOnFull = (options & AcquisitionOption::recordNextFileOnFull) != 0;
  numbering.fileNumberLimit = s.parameterFile.block.fileNumberLimit;
  if (NextFileName(next, numbering) == 1) ChooseDataFile(s, next);
  return 0;
}

bool DispatchReferenceCommand(ProgramState& s, ui::HWND window, ui::UINT command) {
  if (command != kCmdOpenReference) return false;
  OpenReference(s, window);
  return true;
}

}  // namespace kx::acq
