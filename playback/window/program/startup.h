// The playback program's start-up inside the creation of its main window (OnCreatePlayback):
// system menu, font and metrics, accelerators and menu items, the sample buffer, the parameter
// file, the command line (with AUTORCRD.INI for "-A *"), the wheel, the splash, the registered
// messages and the first file or the Open dialog loop.
#pragma once

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// 0 on success; -1 when start-up failed (the window is being destroyed); 1 when the window
// stays open without a file (AUTORCRD.INI could not be read).
int OnCreatePlayback(PlaybackProgram& p, ui::HWND window);

// The splash: a pop-up of 640 x 300 at (0, 20) owned by the main window, shown for one second.
void ShowPlaybackSplash(ui::HWND owner);

}  // namespace kx::pb
