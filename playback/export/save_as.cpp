// Save As after the dialogs.
#include "playback/export/save_as.h"

#include <cstdio>

#include "platform/last_error.h"
#include "playback/export/convert_driver.h"
#include "playback/file/message_boxes.h"

namespace kx::pb {

int SaveAsConverted(OpenFileState& file, const ExportJob& job, const SaveAsSurroundings& around) {
  if (!ValidateSaveAsOutput(file, job, around.check)) return 1;
  if (job.format == kFormatCalc && job.compression > 1 && !job.outputAllValues) {
    MessageById(job.owner, kTextCannotCalc);
    return 1;
  }
  if (ConvertDataFile(file, job) != 0) return 1;
  if (job.format != kFormatCalc) return 0;
  const std::vector<std::string> argv = CalcCommand(around.programFolder, around.iniPath, job.outputPath);
  if (RunAndWait(argv, around.beforeWait, around.afterWait) != 0) {
    char error[16];
    std::snprintf(error, sizeof error, "%ld", static_cast<long>(plat::GetLastError()));
    MessageByIdWithTwoTexts(job.owner, kTextCannotExecute, argv[0], error);
    return 1;
  }
  return 0;
}

}  // namespace kx::pb
