// The spectrum pane under keys and mouse: Left and Right move the frequency cursor by a bin (or
// scroll the pane), Page Up and Page Down page it, Home and End scroll it to its ends while the
// pane has the focus; a press in the pane puts the frequency cursor and the level line on the
// trace at the pointer, a press in the dB margin the level line alone, and a drag moves them;
// Grow and Shrink move the level line by a row; the readouts follow.
#pragma once

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// A navigation key while the pane focus is on a shown spectrum. Returns whether it was taken.
bool SpectrumKeyDown(PlaybackProgram& p, ui::HWND window, ui::WPARAM key);

// Grow (-1) and Shrink (+1) with the pane focus on the spectrum: the level line, the upper
// reference of Scale DB, moved up or down by `rows` within the pane.
void StepLevelLine(PlaybackProgram& p, ui::HWND window, int rows);

// The left button pressed, the pointer moved and the button released (x and y in the client
// area). Each returns whether it concerned the spectrum pane.
bool OnSpectrumPanePress(PlaybackProgram& p, ui::HWND window, int x, int y);
bool OnSpectrumPaneMove(PlaybackProgram& p, ui::HWND window, int x, int y);
bool OnSpectrumPaneRelease(PlaybackProgram& p, ui::HWND window, int x, int y);

}  // namespace kx::pb
