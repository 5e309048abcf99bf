// The display state the window stores in a file's header (File Save, and the header of a saved
// range): what it shows now, so that the next open shows the same view.
#pragma once

#include "playback/save/header_writer.h"
#include "playback/window/program/program_state.h"

namespace kx::pb {

// The waveform width, compression, cursor and marker scans, the cursor and limit columns, the
// display options, the selected strip, the palette, the readout kinds, the lower pane with its
// active line and the spectrum's settings.
SavedView CurrentSavedView(PlaybackProgram& p);

}  // namespace kx::pb
