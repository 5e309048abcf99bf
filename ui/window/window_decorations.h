// What a window shows around its client area beside the frame: its own scroll bars and its
// tool tip.
#pragma once

#include <string>

#include "ui/base/win_types.h"

namespace ui {

// Window scroll bars: a window of the program's own class created with WS_HSCROLL (WS_VSCROLL)
// has a bar along the bottom (right) of its client area, which it does not include.
// SetScrollRange and SetScrollPos with SB_HORZ (SB_VERT) drive the bar; the user's actions on
// it reach the window as WM_HSCROLL (WM_VSCROLL) with the SB_ code and lParam 0. The bar's
// rectangle in the window's client coordinates (just outside the client area); false when the
// window has no such bar.
bool GetWindowScrollBarRect(HWND hwnd, int bar, RECT* out);

// A window's tool tip: the text the host shows while the pointer rests on the window (an empty
// text: none).
void SetWindowToolTip(HWND hwnd, const std::string& tip);
std::string GetWindowToolTip(HWND hwnd);

}  // namespace ui
