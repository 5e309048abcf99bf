// File Print (108) and File Print Setup (109): the print options dialog (PRINTBOX), the print
// dialog, the picture of the window, its client area or the graphic selection printed per
// copy under the progress dialog (PRINTING) with its Cancel, and the printer error boxes.
#pragma once

#include "playback/window/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// The options dialog; true on OK with the options stored in `p.printOptions`.
bool RunPrintOptionsDialog(PlaybackProgram& p, ui::HWND window);
// Command 108. The continuous hard copy answers that it is not available.
void PrintCommand(PlaybackProgram& p, ui::HWND window);
// Command 109: the print dialog in setup mode; the choice is kept for the next print.
void PrintSetupCommand(PlaybackProgram& p, ui::HWND window);

}  // namespace kx::pb
