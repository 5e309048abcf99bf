// The splash window shown for a second at a start without arguments: a white card framed in
// black with the program's information text and version, the program's name in large bold
// letters when there is no logo, shown in the button-face and window-frame colours, and the logo
// bitmap on top when the program's folder has one.
#pragma once

#include <string>

#include "ui/draw/draw_dc.h"
#include "ui/window/window.h"

namespace kx::acq {

// Paints the splash into `target` (the window's client area, width x height).
void PaintSplash(ui::DC& target, int width, int height, const std::string& logoPath);

// Subclasses the splash's static window: WM_PAINT paints the splash, every other message goes to
// the static class's procedure.
void SubclassSplashWindow(ui::HWND splash, const std::string& logoPath);

}  // namespace kx::acq
