// GetDataFileName: every file name the playback program asks for goes through one wrapper of the
// Open and Save dialogs. It builds the filter list from the extension last used for the kind of
// file, adds the Save As controls (the export format, "Visible channels only", "Output all
// values when compressed" and the whole-file note) for Save As, checks the chosen name inside
// the dialog so that a bad choice keeps it open, and remembers the extension and the Save As
// choices in the parameter file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "playback/export/export_job.h"
#include "playback/export/output_checks.h"
#include "playback/file/open_file_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// File kinds: the filter text (string 370 + kind) and the remembered extension's slot.
enum class FileKind : int { Input = 0, SaveAs = 1, Notepad = 2, Statistics = 3, Frequency = 4, Converted = 5 };

// Request flags.
inline constexpr std::uint32_t kRequestSave = 0x00040000;        // save dialog with output checks
inline constexpr std::uint32_t kRequestNoExport = 0x00100000;    // no export controls
inline constexpr std::uint32_t kRequestSaveAs = 0x41012;
inline constexpr std::uint32_t kRequestOpen = 0x114040;
inline constexpr std::uint32_t kRequestNotepad = 0x141021;
// The conversion of a file of another format at open: the output's name and the input format.
inline constexpr std::uint32_t kRequestConvert = 0x41011;
inline constexpr int kConversionTemplate = 4302, kConversionFormats = 3601;
inline constexpr int kConversionFormatCount = 16;  // list entries " 0)" .. "15)"

// Template and control ids of the Save As controls.
inline constexpr int kSaveAsTemplate = 4301;
// Template and control ids of the statistics file's controls: "&Text" chooses fixed-width text rows.
inline constexpr int kStatisticsTemplate = 4304, kTextLayoutButton = 4001, kStatisticsHint = 4002;
inline constexpr std::uint32_t kRequestStatistics = 0x141021;
// Help topics of the file dialogs: this one plus the kind.
inline constexpr unsigned kFileDialogHelpTopic = 1201;
inline constexpr int kVisibleOnlyBox = 2209, kOutputAllBox = 2221, kFirstFormatButton = 2210,
                     kLastFormatButton = 2219, kWholeFileNote = 2220;

// What the dialogs remember during a run of the program (loaded from the parameter file at
// start-up).
struct FileDialogMemory {
  std::array<std::string, 6> lastExtensions{"KVR", "TXT", "TXT", "TXT", "TXT", "KVR"};
  int filterIndex = 2;
  bool offerDataFilter = true;
  std::string defaultPattern;  // "*." and the kind's extension, or a pattern the user typed
  char exportFormat = kFormatAscii;
  bool visibleOnly = false, outputAll = false;
  int asystDataType = kAsystInteger;  // the data type ASYSTBOX last confirmed (EASYEST sets Real)
  int conversionFormat = 0;  // the input format last chosen for a conversion (parameter byte 934)
};

// The memory as the parameter file keeps it: each kind's last extension from offset 910 + 4 x kind
// (an empty slot keeps its default), the conversion's input format from byte 934.
FileDialogMemory RememberedFileDialogs(std::span<const std::uint8_t> parameterBlock);

// What GetDataFileName needs of the program around it.
struct FileNameContext {
  FileDialogMemory* memory = nullptr;
  std::string parameterFile;          // where the remembered choices are written
  const OpenFileState* file = nullptr;  // the viewed file (may be absent)
  const ExportJob* view = nullptr;    // the range, compression and strips for the Save As checks
  OutputCheck check;
  const FileEdition* edition = nullptr;  // the program's edition (none: the standard edition)
  // Parameter byte 951: bit 3 makes No (append) the default answer of the question before an
  // existing statistics or frequency file is written, bit 4 appends without asking.
  std::uint8_t playbackOptions = 0;
  // Statistics and frequency files: whether the chosen file is new or to be overwritten (else the
  // rows go at its end).
  bool overwrite = true;
  // A channel is selected in the active strip: the statistics file's hint (which speaks of all
  // channels) is emptied.
  bool channelSelected = false;
  // The dialog's Help button: shows help topic `topic` (1201 + the kind); nothing: no help.
  std::function<void(ui::HWND owner, unsigned topic)> help;
  bool fileOpen() const { return file != nullptr && file->fileValid; }
};

// Registers the Save As controls' template and the texts of the dialogs.
void RegisterFileDialogResources();

// Asks for a file name: 1 when a name was accepted (written to `name`; for Save As `format`
// holds the chosen export format and the memory the options; for a statistics file 1 for
// delimited rows (OK, "Spreadsheet") or 0 for fixed-width text ("&Text"); for a conversion the
// chosen input format 0-15), -1 when cancelled. A conversion's output name is checked only for a
// format other than 0 (format 0 reads the input itself).
int GetDataFileName(ui::HWND owner, const std::string& title, std::uint32_t flags, FileKind kind,
                    std::string& name, char* format, FileNameContext& context);

// Remembers the extension of `path` for `kind` and writes it at parameter-file offset
// 910 + 4 x kind when it changed (extensions of more than three characters are kept for the
// run and written cut to three).
void SaveLastExtension(ui::HWND owner, FileKind kind, const std::string& path, FileNameContext& context);

// The whole-file note of the Save As controls: "This will save the data for the entire file."
// when the options and the range cover every scan of the file, else empty.
std::string WholeFileNote(const OpenFileState& file, const ExportJob& view, bool visibleOnly, bool outputAll);

}  // namespace kx::pb
