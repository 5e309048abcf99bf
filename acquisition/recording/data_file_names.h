// The data file's name between recordings: what the file dialogs remember of the last name
// chosen (the default extension and the filter's second pair), the numbering of the next name
// from the "on Full" preferences, and the name that follows a closed file.
#pragma once

#include <string>

#include "acquisition/program/program_state.h"

namespace kx::acq {

// Keeps the extension of a chosen name for the next file dialog: an extension of at most three
// characters becomes the default extension (a longer one leaves none); the filter's second pair
// shows it either way.
void RememberExtension(RecordingState& recording, const std::string& path);

// The file dialogs' filter: "ALL Files (*.*)" and the remembered extension's
// "Kivrel Files (*.<ext>)", each with its pattern.
std::string DataFileFilter(const RecordingState& recording);

// Both Open New File on Full and Record Next File on Full are on: the numbered names form a ring
// that wraps at the parameter file's number limit.
bool BothOnFullOptions(const DeviceBinding& state);

// The numbering of the next name, with the preferences as they are now (the alternating step is
// the program's own and carries over from name to name).
FileNameNumbering& NextNameNumbering(ProgramState& state);

// The header image's counts become those of a recording not yet written (data bytes 1, no
// marks, no annotations): the image of the next file.
void ClearRecordedCounts(ChannelTable& state);

// The main window's title: the program's own title, then " - " and the chosen data file's name
// (the text after the last '/', '\\' or ':') while one is chosen.
void ShowDataFileInTitle(ProgramState& state);

// After a file was closed: the name becomes its next number. When no next number can be formed
// the name is kept only with both "on Full" options on (the ring goes on), else it is emptied.
// The header image's counts become those of a recording not yet written, and the name is no
// longer the chosen data file (Record asks for one, starting from this name).
void AdvanceFileName(ProgramState& state);

}  // namespace kx::acq
