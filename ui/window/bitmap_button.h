// Internal to the window layer: buttons with BS_BITMAP show the bitmap set with BM_SETIMAGE
// (a bitmap handle, ui/draw/bitmap_handle.h) centred on a raised button face on the button's
// window surface; while pressed (held by the mouse or BM_SETSTATE) the face is sunk and
// checkered and the bitmap one pixel lower and to the right; while disabled only the bitmap's dark
// pixels show, in grey.
#pragma once

#include "ui/base/win_types.h"

namespace ui {

bool IsBitmapButton(HWND button);
void PaintBitmapButton(HWND button);  // on WM_PAINT

}  // namespace ui
