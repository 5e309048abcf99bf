// Copy of the plot to the clipboard (Edit, Copy): the picture as a bitmap and as a packed
// device-independent bitmap, so that other programs can paste it.
#pragma once

#include "ui/base/win_types.h"
#include "ui/draw/surface.h"

namespace kx::acq {

// true when the clipboard holds the plot; refusals are the program's warnings ("Another window
// already has clipboard open.", "Insufficient memory to copy DIB this large to clipboard.").
bool CopyPlotToClipboard(ui::HWND owner, const ui::Surface& plot);

}  // namespace kx::acq
