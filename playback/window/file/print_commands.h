// File Print (108) and File Print Setup (109): the print options dialog (PRINTBOX), the print
// dialog, the picture of the window, its client area or the graphic selection printed per
// copy under the progress dialog (PRINTING) with its Cancel, and the printer error boxes.
#pragma once

#include "playback/print/hard_copy.h"
#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// Control id: PRINTBOX's zoom of the continuous hard copy.
inline constexpr int kPrintZoom = 3113;

// The options dialog; true on OK with the options stored in `p.printOptions`.
bool RunPrintOptionsDialog(PlaybackProgram& p, ui::HWND window);
// Command 108: a picture of the window, or the continuous hard copy (after its comment).
void PrintCommand(PlaybackProgram& p, ui::HWND window);
// The continuous hard copy of the range between the cursor and the time marker: the channels of
// the waveform slots in order (the transform channel in strip 2 as channel 0) with their scale
// texts, units and annotations, the time format of the display, and the column words read
// through the display's column source.
HardCopyJob BuildHardCopyJob(PlaybackProgram& p);
// Command 109: the print dialog in setup mode; the choice is kept for the next print.
void PrintSetupCommand(PlaybackProgram& p, ui::HWND window);

}  // namespace kx::pb
