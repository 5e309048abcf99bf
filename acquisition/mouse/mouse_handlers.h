// The main window's mouse: a left press selects a waveform, or in the selected strip starts a
// rubber band (with Shift a horizontal drag line that moves the waveform); a right press starts
// a rubber band; a press on the selected waveform's label zooms its channel (to the selection
// when one was drawn); double clicks on the text lines above and below the plot post the
// commands of the fields there. Outlines and lines are drawn onto the window with exclusive-or
// (inverting in copy mode), so that drawing them again removes them.
#pragma once

#include "acquisition/program/program_state.h"

namespace kx::acq {

// Handles a mouse message of the main window: true when `message` is one.
bool HandleMouseMessage(ProgramState& state, ui::HWND window, ui::UINT message, ui::WPARAM wParam,
                        ui::LPARAM lParam);

void OnPlotButtonDown(ProgramState& state, ui::HWND window, int x, int y, bool right);
void OnPlotMouseMove(ProgramState& state, ui::HWND window, int x, int y);
void OnPlotButtonUp(ProgramState& state, ui::HWND window, int x, int y, bool right);
// True when the double click posted a command.
bool OnTextLineDoubleClick(ProgramState& state, ui::HWND window, int x, int y, bool right);

// A key while the mouse is captured for a band or a drag line: Enter ends it as a release
// would, Up and Down move its line by 1 row (9 with Ctrl) within the strip. True when taken.
bool HandleSelectionKey(ProgramState& state, ui::HWND window, ui::WPARAM key);
// Releasing Shift removes a captured drag line and ends the capture.
void EndDragLine(ProgramState& state, ui::HWND window);
// Forgets a shown selection and removes its outline; copy mode ends with Copy grayed.
void EndSelectionOverlay(ProgramState& state, ui::HWND window);
// Draws what the mouse shows on the window once more (the level marker, a captured band or drag
// line, a shown selection): a first call takes it off, a second puts it back. A paint between
// the two redraws the pixels under it and leaves the overlay drawn as its state says.
void ToggleMouseOverlays(ProgramState& state, ui::HWND window);

}  // namespace kx::acq
