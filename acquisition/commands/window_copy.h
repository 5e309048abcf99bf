// Copy (221): the pixels of a rectangle of the main window, as the window shows them, put on the
// clipboard as a bitmap and as a packed device-independent bitmap.
#pragma once

#include "ui/base/win_types.h"

namespace kx::acq {

// `area` in client coordinates, cut to the window; true when the clipboard holds it (refusals
// are the program's warnings, as for the plot's copy).
bool CopyWindowArea(ui::HWND window, const ui::RECT& area);

}  // namespace kx::acq
