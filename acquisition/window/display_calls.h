// The main window's entry points into the live display besides its paint (PaintLiveDisplay): one
// display step, the layout after a size change and the drawing tools after a display change.
#pragma once

#include "acquisition/startup/program_state.h"
#include "ui/draw/draw_dc.h"

namespace kx::acq {

// One step of the live display (timer 1, or an idle turn of the message loop).
void LiveDisplayStep(ProgramState& state, ui::HWND window);
// Recomputes the layout for the client area: true when the plot must be rebuilt (its size
// changed or the layout is not current).
bool DisplayLayoutChanged(ProgramState& state, ui::HWND window);
// Rebuilds the plot (row buffer, plot bitmap, labels, one step) for the new layout.
void RebuildDisplay(ProgramState& state, ui::HWND window);
// Refills the plot from the screen buffer without a rebuild.
void RedrawDisplay(ProgramState& state, ui::HWND window);
// Deletes and makes again the background brush, pens and palette.
void RebuildDrawingTools(ProgramState& state, ui::HWND window);

}  // namespace kx::acq
