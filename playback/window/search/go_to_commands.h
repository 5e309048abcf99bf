// Search, Go to Range (407) and Go to Time (408): the range and time dialogs over the viewed file,
// and the view moved to the scan they chose.
#pragma once

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// Go to Range on the selected strip's channel (a command of the window's table: 0, no file was
// opened).
int GoToRangeCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command);
// Go to Time (likewise 0).
int GoToTimeCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command);

}  // namespace kx::pb
