// View and Scaling commands of the window: the next and previous palette (305, 306), the user
// palettes (307, the dialog both programs share), the left and right limit lines made the active
// line (313, 314), Refresh of a recording still being written (315), and Analog Plot (511)
// switching a digital-capable channel between its value trace and its bit rows.
#pragma once

#include <cstdint>

#include "common/display_colours/palettes.h"
#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// Registers the texts of their messages.
void RegisterViewTexts();

// The palette after Next (+1) or Previous (-1): 0-15 wrapping, or 0 and 1 in turn on a two-colour
// display.
int StepPalette(int palette, int step, bool twoColour);
// The channel-mode word after Analog Plot: a digital plot becomes a value trace of a special
// input and back; a channel that cannot be plotted digitally keeps its word.
std::uint16_t ToggleAnalogPlot(std::uint16_t channelMode);

// Brings the view up to the file's new length after a refresh: the scroll range and the columns
// follow it; a relayout is forced when `relayout`.
void ShowRefreshedFile(PlaybackProgram& p, ui::HWND window, std::uint64_t endBefore, bool relayout);

// The palette table of the display: the built-in palettes with the user palettes of the
// parameter file (words at 798 + 2 x palette) laid over them.
PaletteTable DisplayPalettes(const PlaybackProgram& p);

// The view rebuilt from the file at the cursor and the window repainted.
void RedrawView(PlaybackProgram& p, ui::HWND window);

// Commands 305, 306, 307, 313, 314, 315 and 511; 0.
int ViewCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command);

}  // namespace kx::pb
