// The colour buttons of the User Palette dialog: each owner-drawn button shows its colour of the
// display's colour table inside a frame that marks the row's chosen colour, and a dotted frame
// while it has the focus.
#pragma once

#include "ui/window/controls.h"

namespace kx {

// Draws colour button `colour` (0 to 15) into the item's context; `chosen` frames it in the
// window-frame colour, otherwise the frame is the button face.
void DrawPaletteButton(const ui::DRAWITEMSTRUCT& item, int colour, bool chosen);

}  // namespace kx
