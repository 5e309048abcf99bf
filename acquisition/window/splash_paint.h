// What the splash window shows: the one place that draws it (the logo and its texts belong to
// the about-box and bitmap units, which fill PaintSplash).
#pragma once

#include "ui/base/win_types.h"
#include "ui/draw/draw_dc.h"

namespace kx::acq {

void PaintSplash(ui::DC& dc, const ui::RECT& client);

}  // namespace kx::acq
