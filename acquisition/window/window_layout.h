// The main window's geometry messages: the smallest size it may be dragged to, the position it
// keeps for the parameter file, the re-layout after a size change (with the server's display
// restart hand-shake) and the rebuild of the screen buffer after the screen changed (with the
// compressor's hand-shake), and the first placement of the window.
//
//   placement       shown in any but a minimized state, the window goes to the outer position
//                   the parameter file keeps (words 960, 962) when either is set, kept on the
//                   screen (a position of 0, 0 leaves the system's choice); shown minimized, the
//                   header's plot size is kept for the restore and the header is published.
//   minimum width   2 x (frame width + 11 x the fixed font's widest character) + 32
//   minimum height  7 x character height + menu height + 2 x frame height + 2 + caption height
//   re-layout       plot size unchanged: redraw from the screen buffer; otherwise, when live
//                   drawing runs and the display is suspended (controlFlags bit 3): set bit 4
//                   (displayRestart), clear bit 3 and wait (bounded) until the server clears bit
//                   4; then rebuild the plot. With live drawing paused the compressor is
//                   re-synchronised instead.
#pragma once

#include "acquisition/startup/program_state.h"
#include "ui/window/messages.h"

namespace kx::acq {

// How long the re-layout waits for the server to take a display restart.
inline constexpr std::uint32_t kDisplayRestartWaitMs = 2000;

void SetMinimumTrackSize(const ProgramState& state, ui::MINMAXINFO& info);
// The window's first size: a window narrower than the status texts (status panel and status
// line, in the status font's character cells) is widened, within the screen, to show them whole.
void FitStatusTexts(ui::HWND window);
// After the window was first shown with `showCommand`.
void PlaceMainWindow(ProgramState& state, ui::HWND window, int showCommand);
// WM_MOVE: the client position (x, y) on the screen.
void KeepWindowPosition(ProgramState& state, int clientX, int clientY);
// WM_SIZE with SIZE_RESTORED or SIZE_MAXIMIZED.
void ReLayout(ProgramState& state, ui::HWND window);
// WM_DISPLAYCHANGE: the new screen width.
void OnDisplayChange(ProgramState& state, ui::HWND window, int screenWidth);

}  // namespace kx::acq
