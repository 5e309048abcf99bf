// What the main window's size and display changes ask of the live display (its paint and tick
// are acquisition/view/program_display.h): whether the layout must be made again for the
// client area, the rebuild or the redraw of the plot, and new drawing tools after the screen
// changed.
#pragma once

#include "acquisition/program/program_state.h"
#include "ui/draw/draw_dc.h"

namespace kx::acq {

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
