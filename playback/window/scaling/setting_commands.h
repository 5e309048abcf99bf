// The commands that run the display setting dialogs and apply what they return: Compression
// (207), the user-specified screen format (331), Digital Plot (512) and Grid Spacing (917).
#pragma once

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// The screen format of index 0-9 (items 321-330) or a user format (10 and above), and the view
// drawn again.
void ApplyScreenFormat(PlaybackProgram& p, ui::HWND window, int index);

// Commands 207, 331, 512 and 917; 0.
int SettingCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command);

}  // namespace kx::pb
