// DoMenuCommand: one table names, for every id of the menu and the ids without items, what
// carries it out: opening files (Open, the three Open Next commands), Exit, Sync, the screen
// formats, the display toggles and cursor moves, scaling of the selected strip, autoscroll and the
// follow flag, and the commands of the other parts of the program (their own files).
#pragma once

#include <string>

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// 1 after a command that opened a file, else 0. An id outside the table changes nothing.
enum class CommandRoute { Handled, Unknown };
// Where DoMenuCommand sends an id.
CommandRoute RouteOfCommand(ui::UINT id);

// Autoscroll Right (direction 1) or Left (-1) pressed in `state` (-1, 0, 1) at `interval` ms:
// off starts it; the same direction halves the interval unless it is below 55 ms; the opposite
// direction doubles it, or stops autoscroll (state 0) when it was above 431 ms.
struct AutoscrollStep {
  int state;
  int interval;
};
AutoscrollStep StepAutoscroll(int state, int interval, int direction);

int DoMenuCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command);

// The Open dialog ("Input Files", the extension last opened) with `title` and the initial name or
// pattern: the chosen path, or "" after Cancel.
std::string RunOpenDialog(PlaybackProgram& p, ui::HWND window, const std::string& title, const std::string& initial);

// Closes the viewed file and opens `chosen`; while that fails the Open dialog asks again, and
// after its Cancel the previous name is opened (else the window is destroyed): 1 when a file is
// open afterwards.
int OpenOrAskAgain(PlaybackProgram& p, ui::HWND window, std::string chosen);

// After a successful open: the sync view ends, the window is placed again, title and menus.
void AfterOpen(PlaybackProgram& p, ui::HWND window);

}  // namespace kx::pb
