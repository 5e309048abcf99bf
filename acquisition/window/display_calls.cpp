// The live display's entry points as the main window calls them: a display step is the live
// display's tick; a size or display change repaints, and the paint lays the display out again
// for the new client area.
#include "acquisition/window/display_calls.h"

#include "acquisition/display/program_display.h"
#include "ui/window/window.h"

namespace kx::acq {

void LiveDisplayStep(ProgramState& state, ui::HWND window) { TickLiveDisplay(state, window); }

bool DisplayLayoutChanged(ProgramState&, ui::HWND) { return true; }

void RebuildDisplay(ProgramState&, ui::HWND window) { ui::InvalidateRect(window, nullptr, false); }

void RedrawDisplay(ProgramState&, ui::HWND window) { ui::InvalidateRect(window, nullptr, false); }

void RebuildDrawingTools(ProgramState&, ui::HWND) {}

}  // namespace kx::acq
