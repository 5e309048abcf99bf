// The frequency cursor moved by the keyboard and placed by the mouse: steps from group to group
// within bin 0 and the last bin, scrolling the view when the next group lies outside the pane,
// and the pane column a pointer position puts it on.
#pragma once

#include "playback/spectrum/spectrum_view.h"

namespace kx::pb {

// Moves the cursor by `steps` groups (bins at compression 1), to the first pixel of the group,
// never past the groups that hold bin 0 or the last bin. A group outside the pane scrolls the
// view by the bins stepped. Returns whether the cursor moved to another group.
bool StepFrequencyCursor(SpectrumView& view, int N, int paneWidth, int steps);

// The cursor column for a pointer `x` pixels right of the pane's left edge: 0 .. the last pixel
// that holds a group.
int FrequencyCursorColumn(const SpectrumView& view, int paneWidth, int x);

}  // namespace kx::pb
