// The conversion dialog and the outside converter at open.
#include "playback/window/file/conversion_road.h"

#include "platform/file.h"
#include "platform/filenames.h"
#include "platform/folders.h"
#include "playback/export/file_name_dialog.h"
#include "playback/file/data_file_open.h"
#include "playback/file/message_boxes.h"
#include "playback/window/file/outside_programs.h"
#include "playback/window/file/save_as_commands.h"
#include "ui/window/string_table.h"

namespace kx::pb {
namespace {

constexpr ui::UINT kTextConvertTitle = 243;

}  // namespace

std::vector<std::string> ConverterCommand(const std::string& programFolder, int format, const std::string& input,
                                          const std::string& output) {
  return {plat::JoinPath(programFolder, "CONVERT.EXE"), "-q", std::to_string(format), input, output};
}

int OpenFileLayerConverting(PlaybackProgram& p, const std::string& name) {
  std::string current = name;
  bool asOlderLayout = false;
  for (;;) {
    const int result = OpenFileLayer(p.file, current, asOlderLayout);
    if (result != kOpenUnknownLayout) return result;
    // The input's name stays in the file state: the dialog proposes the output beside it and
    // refuses the input itself as the output.
    FileNameContext names = WindowFileNames(p);
    std::string output;
    char format = 0;
    const std::string title = ui::LoadStringText(kTextConvertTitle).value_or("Convert Output Open");
    if (GetDataFileName(p.mainWindow, title, kRequestConvert, FileKind::Converted, output, &format, names) != 1) {
      // Declined: a card recording cut or damaged inside its header is told apart from other
      // unknown files.
      if (HasCardHeaderMarks(p.file)) MessageByIdWithText(p.mainWindow, PbString::cardRecording, current);
      return kOpenOlderRefused;
    }
    if (format == 0) {
      asOlderLayout = true;
      continue;
    }
    const std::string input = p.file.currentName();
    CloseFileLayer(p.file);
    // The dialog had the user's leave to replace an existing output. It goes before the converter
    // runs, so that a converter that writes nothing never leaves the older file to be opened as
    // its result.
    if (plat::GetFileAttributes(output) != plat::INVALID_FILE_ATTRIBUTES && !plat::DeleteFile(output)) {
      MessageByIdWithText(p.mainWindow, PbString::cannotWrite, output);
      return kOpenFailed;
    }
    const std::string folder = p.converterFolder.empty() ? plat::ProgramFolder() : p.converterFolder;
    plat::DWORD error = 0;
    if (RunOutsideProgramAndWait(p.mainWindow, ConverterCommand(folder, format, input, output), &error) != 0)
      return error != 0 ? static_cast<int>(error) : 1;
    current = output;
    asOlderLayout = false;
  }
}

}  // namespace kx::pb
