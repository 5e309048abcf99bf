// What the main window's size and display changes ask of the live display: the display lays
// itself out at its next paint for the client area it finds, so a rebuild or a redraw is a
// repaint of the window.
#include "acquisition/view/display_calls.h"

#include "acquisition/view/program_display.h"
#include "ui/window/window.h"

namespace kx::acq {

bool DisplayLayoutChanged(ProgramState& state, ui::HWND window) {
  ui::RECT client{};
  ui::GetClientRect(window, &client);
  return !state.display || state.display->clientRight != client.right || state.display->clientBottom != client.bottom;
}

void RebuildDisplay(ProgramState&, ui::HWND window) { ui::InvalidateRect(window, nullptr, false); }

void RedrawDisplay(ProgramState&, ui::HWND window) { ui::InvalidateRect(window, nullptr, false); }

void RebuildDrawingTools(ProgramState&, ui::HWND window) { ui::InvalidateRect(window, nullptr, true); }

}  // namespace kx::acq
