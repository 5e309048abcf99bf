// The splash window shown for one second at a start without arguments: a "static" child of the
// main window, 640 x 300 at (26, 120), drawn by the splash card's procedure
// (acquisition/dialogs/splash_window.h), kept for a second of the tick count and destroyed.
#pragma once

#include "ui/base/win_types.h"

namespace kx::acq {

inline constexpr int kSplashX = 26, kSplashY = 120, kSplashWidth = 640, kSplashHeight = 300;
inline constexpr unsigned kSplashMs = 1000;

void ShowSplash(ui::HWND parent);

}  // namespace kx::acq
