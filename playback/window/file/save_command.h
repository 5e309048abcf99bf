// File Save (102) from the menu: the viewed file saved with the window's view, and a recording
// that was still being written shown as far as the save found it, as Refresh shows it.
#pragma once

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

int SaveCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command);

}  // namespace kx::pb
