// File Save As (103) on the viewed file, and Note (106) and Commented Note (107): the window's
// state turned into the export job and the note's values, the viewed file taken into the access
// a copy of it needs and given back, and the view put back after the conversion read the file.
#pragma once

#include "playback/export/export_job.h"
#include "playback/save/header_writer.h"
#include "playback/window/program/program_state.h"
#include "playback/window/file/saved_view.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// The export library's strings, file-dialog controls and comment dialogs, and the texts of the
// commands below.
void RegisterSaveAsResources();

// What the file dialogs remember during the run: the last extensions and export choices of the
// parameter file, taken at the first use.
FileDialogMemory& RememberedDialogs(PlaybackProgram& p);
// The file dialogs' context in the window: that memory, the parameter file the choices are written
// to, the viewed file and the program's edition.
FileNameContext WindowFileNames(PlaybackProgram& p);

// What Save As is given from the window: the range between the data cursor and the time marker,
// the compression, the strips' channels and the parameter file's export options.
ExportJob ViewExportJob(PlaybackProgram& p, const SavedView& view);

// Command 103: refused with message 147 while a compressed view shows MxMn columns; else the file
// dialog, the format's dialog and the conversion. 0 when an output was written, 1 otherwise.
int SaveAsCommand(PlaybackProgram& p, ui::HWND window);
// Commands 106 and 107: a line of the cursor's time and channel values (after a comment line)
// appended to the note file, chosen at the first note on the viewed file.
void NoteCommand(PlaybackProgram& p, ui::HWND window, bool commented);
// The note file of the viewed file closed (when the file is left).
void CloseViewedNoteFile(PlaybackProgram& p);

}  // namespace kx::pb
