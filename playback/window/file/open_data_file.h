// Opening and closing the viewed file for the window: the file layer's open (path, handle,
// header, side files, annotations), then the display built on it (view reset, channel scales
// clamped, strips and raster colours, the stepper as the rings' column source). The display
// itself is allocated on the window-size path (view_calls.h).
//
// Built here: current-layout files (with their unfinished-recording side files and packed
// files, which the file layer reads), files with the older header (older_header_import.h) and
// files of other formats through the conversion dialog (conversion_road.h).
// Not yet: the event lists at open, the live-link republication; a file the file layer does not
// take is refused with its message.
#pragma once

#include <string>

#include "playback/window/program/program_state.h"

namespace kx::pb {

// 0, or the file layer's nonzero error (its message shown; -1 when the conversion dialog was
// cancelled). The previous file must be closed.
int OpenDataFile(PlaybackProgram& p, const std::string& name);

// Releases the display of the viewed file and closes it.
void CloseDataFile(PlaybackProgram& p);

}  // namespace kx::pb
