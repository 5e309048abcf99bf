// The splash window shown for one second at a start without arguments: a "static" child of the
// main window, 640 x 300 at (26, 120), whose procedure is replaced by SplashWndProc (it paints
// the window and leaves every other message to the static class).
#pragma once

#include "ui/base/win_types.h"
#include "ui/window/window.h"

namespace kx::acq {

inline constexpr int kSplashX = 26, kSplashY = 120, kSplashWidth = 640, kSplashHeight = 300;
inline constexpr ui::DWORD kSplashMs = 1000;

// Paints the splash on WM_PAINT; everything else goes to `staticProc`.
ui::LRESULT SplashWndProc(const ui::WNDPROC& staticProc, ui::HWND window, ui::UINT message,
                          ui::WPARAM wParam, ui::LPARAM lParam);

// Creates the splash over `parent`, draws it, keeps it for kSplashMs of the tick count and
// destroys it.
void ShowSplash(ui::HWND parent);

}  // namespace kx::acq
