// The Event Markers dialog (EVENTBOX): the list of the recording's marks with their times,
// percentages, dates and comments, the cursor's date and time, To Clipboard, and OK or a double
// click moving the cursor to the chosen mark.
#pragma once

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// Control ids of EVENTBOX: the list of marks and To Clipboard.
inline constexpr int kEventList = 1802, kEventToClipboard = 1803;

// Runs the dialog; when a mark was chosen the cursor goes to it. 1 when it moved, else 0.
int RunEventMarkersDialog(PlaybackProgram& p, ui::HWND window);

}  // namespace kx::pb
