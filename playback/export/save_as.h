// Save As after the dialogs: the output checks, the conversion, and for the CALC format the
// outside computation program on the file written, with the window held while it runs. The
// window supplies the job (the dialogs' choices and comment texts) and its surroundings.
#pragma once

#include <functional>
#include <string>

#include "playback/export/export_dialogs.h"
#include "playback/export/export_job.h"
#include "playback/export/file_name_dialog.h"
#include "playback/export/output_checks.h"
#include "playback/file/open_file_state.h"

namespace kx::pb {

struct SaveAsSurroundings {
  std::string programFolder;  // where RECKON.EXE lies
  std::string iniPath;        // ZODAROZ.INI
  OutputCheck check;
  std::function<void()> beforeWait, afterWait;  // minimise, restore
  std::function<bool()> keepWaiting;            // the window's messages while the program runs
  // Around the conversion itself: the window takes the viewed file into the access the copy
  // needs (false stops the Save As) and gives it back, whatever the conversion's result. Before
  // the conversion it may also bring the job's range and view up to date with the file.
  std::function<bool(ExportJob&)> beforeConvert;
  std::function<void(const ExportJob&)> afterConvert;
};

// 0 when the output was written (and for CALC the program ran), 1 when refused or failed (after
// the message; nothing is left behind but a complete output). SaveAsConverted checks the output
// name first; ConvertAndCalc takes a name the file dialog has already checked.
int SaveAsConverted(OpenFileState& file, const ExportJob& job, const SaveAsSurroundings& around);
int ConvertAndCalc(OpenFileState& file, const ExportJob& job, const SaveAsSurroundings& around);

// The dialogs of other parts of the program that Save As shows: the DADiSP comment and the
// hard-copy comment (1 when confirmed, with the job's text set; 0 on Cancel).
struct SaveAsDialogs {
  FileNameContext* names = nullptr;
  SpreadsheetMemory* sheet = nullptr;
  CursorTimeText cursorTime;
  std::function<int(ExportJob&)> dadispComment;
  std::function<int(ExportJob&)> hardCopyComment;
};

// File, Save As: the cursor must lie in the data (message 23); the file dialog with its export
// controls; the format's comment dialog; the conversion. `view` carries the range, compression,
// strips and options of the window. 0 when an output was written, 1 otherwise.
int DoSaveAs(ui::HWND owner, OpenFileState& file, const ExportJob& view, SaveAsDialogs& dialogs,
             const SaveAsSurroundings& around);

}  // namespace kx::pb
