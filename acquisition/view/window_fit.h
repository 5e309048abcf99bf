// The main window sized for the plot the header keeps (start-up, a reference file, an appended
// file): the client area of ClientSizeForPlot plus the window's frame, caption and menu, within
// the screen. A size that fills the screen maximizes the window; a maximized window that is to
// be smaller is restored first. The window stays where it is, moved back onto the screen, and
// grows a text line at a time while a wrapped menu still leaves the plot lower than asked. The
// header is then published with the plot as laid out.
#pragma once

#include "acquisition/program/program_state.h"

namespace kx::acq {

void FitWindowToHeader(ProgramState& state, ui::HWND window);

}  // namespace kx::acq
