// Internal to the window layer: buttons with BS_BITMAP show the bitmap set with BM_SETIMAGE
// (a bitmap handle, ui/draw/bitmap_handle.h) centred on a button face, one pixel lower and to the
// right while pressed, on the button's window surface.
#pragma once

#include "ui/base/win_types.h"

namespace ui {

bool IsBitmapButton(HWND button);
void PaintBitmapButton(HWND button);  // on WM_PAINT

}  // namespace ui
