// The window's mark and cursor commands on the marks library: Next and Previous Mark (401, 402),
// Go to TM Position (405), the time marker (907), Delete and Insert Mark (205, 206), and End on a recording that is
// still being written; the status line's text with the readouts at the cursor.
#pragma once

#include <string>

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

void NextPreviousMark(PlaybackProgram& p, ui::HWND window, int direction);
void GoToMarkerPosition(PlaybackProgram& p, ui::HWND window);
// Options, Time Marker (907): sets the marker on the cursor's scan (refused with message 23 or 24)
// or takes it off.
void ToggleTimeMarker(PlaybackProgram& p, ui::HWND window);
// The marker a file was saved with, taken up at its open: on the scan stored, on the channel of
// the first strip.
void TakeStoredTimeMarker(PlaybackProgram& p);
void EditMark(PlaybackProgram& p, ui::HWND window, bool insert);
// End: refreshes a growing recording; true when the view was rebuilt at its new end.
bool RefreshViewAtEnd(PlaybackProgram& p, ui::HWND window);
// The status line: mode, live and marker values, %EOF and the time field at the cursor.
std::string StatusLineFor(PlaybackProgram& p);

}  // namespace kx::pb
