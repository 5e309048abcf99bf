// The export writers of Save As: WriteConvertedData for the text and analysis-package formats
// ("1" sequential ASCII, "5" spreadsheet, "7" DADiSP, "4" ASYST and "9" EASYEST), each format a
// function of the rows, the output and the job. Text lines end with CR LF.
#pragma once

#include "playback/export/export_job.h"
#include "playback/export/export_output.h"
#include "playback/export/export_rows.h"
#include "playback/file/open_file_state.h"
#include "playback/file/playback_strings.h"

namespace kx::pb {

// Message 10 "Output file truncated to %s data bytes.".
inline constexpr PbString kTextTruncated = static_cast<PbString>(10);

// Writes formats "1", "4", "5", "7", "9" of `job` into its output file (created here): 0 when the
// file was written and closed; 1 after a reported failure (message 3 or 4 with the output name),
// in which case the file the output path named is left as it was. Other formats: 0 at once, nothing written.
int WriteConvertedData(OpenFileState& file, const ExportJob& job);

// Creates the job's output (message 0 when it cannot be created).
bool CreateExportOutput(ExportOutput& out, const ExportJob& job);
// Ends an export: a failed one (message 3 or 4) drops its new output and leaves the file the path
// named as it was; 0 when the new output is whole and in place.
int FinishExportOutput(ExportOutput& out, bool ok, const ExportJob& job);
// The first half of that, for outputs that are put in place together: false after a reported
// write failure (message 3), the new output dropped.
bool FinishExportWriting(ExportOutput& out, bool ok, const ExportJob& job);

// The single formats (false: a write failed).
bool WriteAsciiRows(ExportRows& rows, ExportOutput& out, const ExportJob& job);
bool WriteDadisp(OpenFileState& file, ExportRows& rows, ExportOutput& out, const ExportJob& job);
bool WriteSpreadsheet(OpenFileState& file, ExportRows& rows, ExportOutput& out, const ExportJob& job);
bool WriteAsyst(OpenFileState& file, ExportRows& rows, ExportOutput& out, const ExportJob& job);

// Writes `text` with every LF (not already after CR) as CR LF.
void WriteTextLines(ExportOutput& out, std::string_view text);

// The texts the format dialogs build from what the user typed. ASYST and EASYEST: the 128-byte
// comment block, line 1 the sample-rate text, six blanks and comment 1, line 2 comment 2, each
// cut to 64 bytes and zero-filled. Spreadsheet: text 1 (the quoted rate line when "Sample Rate"
// is set, the quoted comment 1 when "Comments" is set, each ending in LF) and text 2 (the quoted
// comment 2, at most 96 characters, and LF).
std::string AsystCommentBlock(const std::string& rateText, const std::string& comment1, const std::string& comment2);
void BuildSpreadsheetTexts(ExportJob& job, const std::string& rateText, const std::string& comment1,
                           const std::string& comment2);

}  // namespace kx::pb
