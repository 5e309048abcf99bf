// The per-user message bus: registered message names with the same id in every process of the
// user, posts to windows of other processes, and broadcasts to every top-level window of every
// participating process (the sender's own included). Posts never block: a receiver that does not
// read loses messages instead of holding the sender up.
//
// The sending side needs no window and no host: a library can register a name and broadcast.
// A process participates (receives) once it has created a window.
#pragma once

#include <string>

#include "ui/base/win_types.h"

namespace ui {

inline constexpr HWND HWND_BROADCAST = 0xFFFF;

// Name -> id in 0xC000-0xFFFF, the same in every process of the user; names compare without
// regard to case. Returns 0 for an empty name, a name with a line break, or when the table of
// the user cannot be used.
UINT RegisterWindowMessage(const std::string& name);

// Posts to every top-level window of every participating process. False when no process could
// be reached at all.
bool PostMessageToAllTopLevel(UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace ui
