// Placing and sizing the playback window from the file's stored layout: the waveform width and
// strip-area height the header keeps, the label columns, the screen's size and the frames; the
// first placement after start-up takes the parameter file's window position.
#pragma once

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// The window size (frame included) for the stored layout, before the screen limits: what
// PlaceMainWindow sizes the window to.
struct PlacementSize {
  int cx = 0;
  int cy = 0;
  bool maximize = false;
};
PlacementSize ComputePlacementSize(const PlaybackProgram& p);

// The client width the status line's widest text needs (whichever time field it shows). A file
// opens at least this wide, also when its header stores a narrower layout or none, and the window
// is not made narrower by the user.
int StatusLineWidth(const PlaybackProgram& p);

void PlaceMainWindow(PlaybackProgram& p, ui::HWND window);

}  // namespace kx::pb
