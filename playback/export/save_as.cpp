// Save As after the dialogs.
#include "playback/export/save_as.h"

#include <cstdio>

#include "platform/last_error.h"
#include "playback/export/convert_driver.h"
#include "playback/export/export_rows.h"
#include "playback/file/message_boxes.h"
#include "ui/window/string_table.h"

namespace kx::pb {

// Carries a Save As from the request to the written file. One entry checks a ready-made job, the
// other collects the job through dialogs, and both end in the same conversion step, which may run
// a further program on the output. Results are 0 for success and 1 for a refusal, cancellation or
// failure.
int SaveAsConverted(OpenFileState& file, const ExportJob& job, const SaveAsSurroundings& around) {
  if (!ValidateSaveAsOutput(file, job, around.check)) return 1;
  return ConvertAndCalc(file, job, around);
}

int ConvertAndCalc(OpenFileState& file, const ExportJob& chosen, const SaveAsSurroundings& around) {
  // Refused before any hook runs, so nothing needs undoing.
  if (chosen.format == kFormatCalc && chosen.compression > 1 && !chosen.outputAllValues) {
    MessageById(chosen.owner, kTextCannotCalc);
    return 1;
  }
  // The hooks and the conversion work on this copy, leaving the caller's job unchanged.
  ExportJob job = chosen;
  if (around.beforeConvert && !around.beforeConvert(job)) return 1;
  const int converted = ConvertDataFile(file, job);
  // Runs after a failed conversion too, but not when beforeConvert refused.
  if (around.afterConvert) around.afterConvert(job);
  if (converted != 0) return 1;
  if (job.format != kFormatCalc) return 0;
  const std::vector<std::string> argv = CalcCommand(around.programFolder, around.iniPath, job.outputPath);
  if (RunAndWait(argv, around.beforeWait, around.afterWait, around.keepWaiting) != 0) {
    char error[16];
    // The error code is read before the message box, whose own calls could replace it.
    std::snprintf(error, sizeof error, "%ld", static_cast<long>(plat::GetLastError()));
    MessageByIdWithTwoTexts(job.owner, kTextCannotExecute, argv[0], error);
    return 1;
  }
  return 0;
}

int DoSaveAs(ui::HWND owner, OpenFileState& file, const ExportJob& view, SaveAsDialogs& dialogs,
             const SaveAsSurroundings& around) {
  // The cursor must lie inside the data: 1000 scans with N = 4 allow samples 0 to 3999.
  const std::int64_t words = static_cast<std::int64_t>(file.totalScans() * file.N);
  if (view.cursorSample < 0 || view.cursorSample >= words) {
    MessageById(owner, kTextCursorOutside);
    return 1;
  }
  FileNameContext& names = *dialogs.names;
  names.file = &file;
  // The dialog's output checks work on this file and view, so both are set before it opens.
  names.view = &view;
  std::string name;
  char format = names.memory->exportFormat;
  if (GetDataFileName(owner, ui::LoadStringText(224).value_or("Save As"), kRequestSaveAs, FileKind::SaveAs, name,
                      &format, names) < 0)
    return 1;
  // Starts from the view's range and compression; only the dialog's choices are replaced.
  ExportJob job = view;
  job.owner = owner;
  job.outputPath = name;
  job.format = format;
  job.visibleChannelsOnly = names.memory->visibleOnly;
  job.outputAllValues = names.memory->outputAll;
  job.dataType = names.memory->asystDataType;
  const std::string rate = FormatSampleRateText(file, job, static_cast<unsigned>(ExportChannels(file, job).size()));
  int confirmed = 1;
  switch (format) {
    case kFormatEasyest:
      // Set before the shared dialog, whose confirmed type is then remembered for later exports.
      job.dataType = kAsystReal;
      [[fallthrough]];
    case kFormatAsyst:
      confirmed = AsystDialog(owner, job, rate, dialogs.cursorTime);
      if (confirmed == 1) names.memory->asystDataType = job.dataType;
      break;
    case kFormatSpreadsheet:
      confirmed = SpreadsheetDialog(owner, job, rate, file.N, *dialogs.sheet, dialogs.cursorTime);
      break;
    case kFormatDadisp:
      confirmed = dialogs.dadispComment ? dialogs.dadispComment(job) : 1;
      break;
    case kFormatHardCopy:
      confirmed = dialogs.hardCopyComment ? dialogs.hardCopyComment(job) : 1;
      break;
    default:
      break;
  }
  // Cancelling a format's dialog ends here, before any output is written.
  if (confirmed != 1) return 1;
  return ConvertAndCalc(file, job, around);
}

}  // namespace kx::pb
