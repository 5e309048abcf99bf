// The comment dialogs of Save As: ASYSTBOX (the ASYST and EASYEST comments and data type) and
// LOTUSBOX (the spreadsheet's header lines, columns and mark channel). Both comment fields type
// the cursor's date and time on Ctrl+Q. What the user confirms goes into the export job; the
// spreadsheet's options and mark channel are also written into the parameter file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "playback/export/export_job.h"
#include "ui/base/win_types.h"

namespace kx::pb {

inline constexpr int kAsystRateText = 2301, kAsystComment1 = 2302, kAsystComment2 = 2303, kAsystIntegerButton = 2305,
                     kAsystRealButton = 2306;
inline constexpr int kSheetRateText = 2401, kSheetComment1 = 2402, kSheetComment2 = 2403, kSheetFirstBox = 2404,
                     kSheetMarkChannel = 2409, kSheetDateTimeBox = 2410;

// Registers the two dialogs' templates and texts.
void RegisterExportDialogs();

// Ctrl+Q in a comment field types this text (the cursor's date and time).
using CursorTimeText = std::function<std::string()>;
// The comment field's procedure while its dialog is open: Ctrl+Q types `cursorTime`'s text,
// everything else goes to the field.
void SubclassCommentField(ui::HWND field, const CursorTimeText& cursorTime);

// ASYSTBOX: 1 when confirmed (job's data type and the two comment lines set), 0 on Cancel.
// `rateText` is the sample-rate statement that starts the first line.
int AsystDialog(ui::HWND owner, ExportJob& job, const std::string& rateText, const CursorTimeText& cursorTime);

// What the spreadsheet dialog keeps between runs.
struct SpreadsheetMemory {
  std::uint8_t options = kSheetSampleRate | kSheetComments;  // parameter byte 950 XOR 3
  unsigned markChannel = 0;                                  // parameter byte 989
  std::string parameterFile;
};

// LOTUSBOX: 1 when confirmed (job's options, mark channel and header texts set), 0 on Cancel.
// `channels` bounds the mark channel; the field is disabled while the event marks are not shown.
int SpreadsheetDialog(ui::HWND owner, ExportJob& job, const std::string& rateText, unsigned channels,
                      SpreadsheetMemory& memory, const CursorTimeText& cursorTime);

}  // namespace kx::pb
