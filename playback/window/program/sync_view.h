// The sync view of a window that follows another one's KivrelSync: without its menu and main
// scroll bar (their heights taken as 0) while it is not active, with them again while it is,
// and back to normal for good after the next open.
#pragma once

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// Removes the menu and the main scroll bar (nothing when already removed).
void EnterSyncView(PlaybackProgram& p, ui::HWND window);
// Restores them; with `end` the window also stops being sync-hidden.
void LeaveSyncView(PlaybackProgram& p, ui::HWND window, bool end);

}  // namespace kx::pb
