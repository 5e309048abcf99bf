// The XY menu's commands (Exit/Enter XY, Deltas, Slopes, Area, Adjust Area, Clear Areas), their
// menu states, and the mouse in the XY pane: a press or drag puts the crosshair at the pointer, a
// plain click with the Data Cursor on switches it off, a double-click measures the area there;
// the arrow keys with Caps Lock on move the crosshair by a pixel.
#pragma once

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

inline constexpr int kMsgXNotAssigned = 142;  // "X channel not assigned."
inline constexpr int kMsgYNotAssigned = 143;  // "Y channel not assigned."

// Commands 801-806; 0.
int XyCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command);

// 802, 803, 804 and 806 follow the pixel map; 805 is enabled while a total can be adjusted and
// 804 grayed while an adjustment is shown.
void UpdateXyMenuItems(PlaybackProgram& p);

// The mouse in the XY pane: true when the press, move or release was the pane's.
bool OnXyPanePress(PlaybackProgram& p, ui::HWND window, int x, int y);
bool OnXyPaneMove(PlaybackProgram& p, ui::HWND window, int x, int y);
bool OnXyPaneRelease(PlaybackProgram& p, ui::HWND window, int x, int y);
// A left double-click in the pane posts Area (804) when it is enabled; true when in the pane.
bool OnXyPaneDoubleClick(PlaybackProgram& p, ui::HWND window, int x, int y);
// The arrow keys with Caps Lock on: the crosshair moved by (dx, dy) pixels within the pane;
// false without an XY pane.
bool StepXyCrosshair(PlaybackProgram& p, ui::HWND window, int dx, int dy);

// Registers the texts of the XY messages.
void RegisterXyStrings();

}  // namespace kx::pb
