// DoMenuCommand as far as the window carries it: opening files (Open, the three Open Next
// commands), Exit, Sync, the screen formats, the display toggles and cursor moves, scaling of the
// selected strip, autoscroll and the follow flag. Every other command of the menu answers that it
// is not available yet.
#pragma once

#include <string>

#include "playback/window/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// 1 after a command that opened a file, else 0.
int DoMenuCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command);

// The Open dialog with `title` and the initial name or pattern: the chosen path, or "" after
// Cancel.
std::string RunOpenDialog(ui::HWND window, const std::string& title, const std::string& initial);

// After a successful open: the sync view ends, the window is placed again, title and menus.
void AfterOpen(PlaybackProgram& p, ui::HWND window);

}  // namespace kx::pb
