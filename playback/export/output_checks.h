// The checks of a Save As output name before anything is written: the default extension for a
// name without one, never the viewed file itself (compared as files, so no link or spelling of
// the input passes), the question before an existing file is replaced, the calibration-file
// conflict of an older-layout file, and the number of output channels. The one-file-per-channel
// format checks every channel's name, built as the files will be created.
#pragma once

#include <string>

#include "playback/export/export_job.h"
#include "playback/file/open_file_state.h"
#include "playback/file/playback_strings.h"

namespace kx::pb {

inline constexpr PbString kTextSameAsInput = static_cast<PbString>(48);
inline constexpr PbString kTextAlreadyExists = static_cast<PbString>(49);
inline constexpr PbString kTextCalConflict = static_cast<PbString>(50);
inline constexpr PbString kTextIllegalChannels = static_cast<PbString>(51);

// Adds the export texts to the process's string table.
void RegisterExportStrings();

// True when the name contains "*" or "?".
bool HasWildcards(const std::string& name);
// `name` with the extension of `pattern` (from its "." up to ";") appended when the name has
// none; leading "." and "../" parts of the name do not count as its extension.
std::string MatchFilterExtension(const std::string& name, const std::string& pattern);

// What the output checks need beyond the job.
struct OutputCheck {
  // An older-layout file whose calibration was changed or read from its calibration file.
  bool calibrationFromFile = false;
};

// True when `name` is not the viewed file (else message 48) and is new or may be replaced (the
// user answered Yes to message 49).
bool ValidateOutputName(const OpenFileState& file, const std::string& name, ui::HWND owner);

// True when `job.outputPath` may be written (the user agreed to replace an existing file);
// false after a refusal's message (48, 49 answered No, 50, 51).
bool ValidateSaveAsOutput(const OpenFileState& file, const ExportJob& job, const OutputCheck& check = {});

}  // namespace kx::pb
