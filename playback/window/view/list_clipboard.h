// The clipboard copy of the list dialogs (event markers, channel settings): a text handed over as
// OEM text, with the busy-clipboard message over the main window and the dialog's own
// out-of-memory message.
#pragma once

#include <string>

#include "playback/file/playback_strings.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// Opens the clipboard for `window` (message 95 there when another window has it), empties it and
// puts `text` with a closing NUL as OEM text; when that fails, `noMemory` shows over `memoryOwner`.
void CopyListToClipboard(ui::HWND window, ui::HWND memoryOwner, const std::string& text, PbString noMemory);

}  // namespace kx::pb
