// WriteConvertedData: the output, the rows and the error exit around the text and
// analysis-package writers.
#include "playback/export/export_writers.h"

#include "playback/text/number_text.h"

#include "playback/file/message_boxes.h"

namespace kx::pb {

// Carries a job from its format code to a closed output file. WriteConvertedData creates the
// output, lets one writer pull rows into it, and hands the writer's success flag to the finishing
// functions. Writers only return false on failure; the message and the discarding of partial
// output happen in one place afterwards. The result is 0 on success and 1 once a message has been
// shown.
void WriteTextLines(ExportOutput& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Completes only bare line feeds: "a\nb\r\n" becomes "a\r\nb\r\n".
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.Put('\r');
    out.Put(text[i]);
  }
}

bool WriteAsciiRows(ExportRows& rows, ExportOutput& out, const ExportJob& job) {
  const bool lower = job.lowerCaseExponent();
  const std::size_t channels = rows.channels().size();
  while (rows.Next()) {
    // Reports only at row indexes that are multiples of 4096.
    if (job.progress && (rows.rowIndex() & 0xFFF) == 0) job.progress(rows.rowIndex(), rows.rows());
    // Reserves the widest possible row, a comma per value included; Commit then keeps just the
    // characters written.
    char* p = out.Reserve(channels * (kExponentialMaxChars + 1));
    char* const begin = p;
    for (std::size_t k = 0; k < channels; ++k) {
      p += AppendExponential(p, rows.value(k), lower);
      *p++ = ',';
    }
    out.Commit(static_cast<std::size_t>(p - begin));
    if (out.failed()) return false;
  }
  if (job.endWithCtrlZ()) out.Put('\x1A');
  return out.Flush();
}

bool CreateExportOutput(ExportOutput& out, const ExportJob& job) {
  if (out.Create(job.outputPath)) return true;
  MessageByIdWithText(job.owner, PbString::cannotOpen, job.outputPath);
  return false;
}

bool FinishExportWriting(ExportOutput& out, bool ok, const ExportJob& job) {
  // A flush can still fail after the writer succeeded, so both must hold before the output counts
  // as written.
  if (ok && out.Flush()) return true;
  MessageByIdWithText(job.owner, PbString::cannotWrite, out.path());
  out.Discard();
  return false;
}

int FinishExportOutput(ExportOutput& out, bool ok, const ExportJob& job) {
  if (!FinishExportWriting(out, ok, job)) return 1;
  if (!out.Close()) {
    MessageByIdWithText(job.owner, PbString::cannotClose, out.path());
    out.Discard();
    return 1;
  }
  return 0;
}

int WriteConvertedData(OpenFileState& file, const ExportJob& job) {
  // Other formats leave before the output is created, so no file is touched for them. The default
  // case of the second switch therefore means Asyst or Easyest.
  switch (job.format) {
    case kFormatAscii: case kFormatAsyst: case kFormatSpreadsheet: case kFormatDadisp: case kFormatEasyest:
      break;
    default:
      return 0;
  }
  ExportOutput out;
  if (!CreateExportOutput(out, job)) return 1;
  ExportRows rows(file, job);
  bool ok = false;
  switch (job.format) {
    case kFormatAscii: ok = WriteAsciiRows(rows, out, job); break;
    case kFormatDadisp: ok = WriteDadisp(file, rows, out, job); break;
    case kFormatSpreadsheet: ok = WriteSpreadsheet(file, rows, out, job); break;
    default: ok = WriteAsyst(file, rows, out, job); break;
  }
  return FinishExportOutput(out, ok, job);
}

}  // namespace kx::pb
