// Save As after the dialogs: the output checks, the conversion, and for the CALC format the
// outside computation program on the file written, with the window held while it runs. The
// window supplies the job (the dialogs' choices and comment texts) and its surroundings.
#pragma once

#include <functional>
#include <string>

#include "playback/export/export_job.h"
#include "playback/export/output_checks.h"
#include "playback/file/open_file_state.h"

namespace kx::pb {

struct SaveAsSurroundings {
  std::string programFolder;  // where RECKON.EXE lies
  std::string iniPath;        // ZODAROZ.INI
  OutputCheck check;
  std::function<void()> beforeWait, afterWait;  // minimise and disable, restore
};

// 0 when the output was written (and for CALC the program ran), 1 when refused or failed (after
// the message; nothing is left behind but a complete output).
int SaveAsConverted(OpenFileState& file, const ExportJob& job, const SaveAsSurroundings& around);

}  // namespace kx::pb
