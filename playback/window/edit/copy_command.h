// Edit, Copy (208): the picture inside the Copy rectangle of the window put on the clipboard as a
// bitmap and as a device-independent bitmap; the rectangle is taken off.
#pragma once

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// Registers the texts of its messages.
void RegisterCopyTexts();

// 0; after message 95 when another window holds the clipboard, 93 or 94 when the pictures
// cannot be made.
int CopyCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command);

}  // namespace kx::pb
