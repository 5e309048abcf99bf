// Painting of the XY pane from its pixel map through the drawing layer: trace colour while a
// pixel's count is above 0, else the grid colour on a grid pixel with the grid shown, else
// the background; and the inverted pixels of a measured area.
#pragma once

#include <span>

#include "playback/xy/xy_trace.h"
#include "ui/draw/draw_dc.h"

namespace kx::pb {

struct XyColours {
  ui::ColorRef trace = ui::RGB(0, 0, 0);
  ui::ColorRef grid = ui::RGB(128, 128, 128);
  ui::ColorRef background = ui::RGB(255, 255, 255);
};

// The colour of one map cell.
ui::ColorRef XyPixelColour(std::uint32_t cell, const XyColours& colours, bool gridShown);

// Repaints the pane pixels of `area` (pane coordinates, clipped to the map) at the pane's
// device origin `origin`.
void PlotXyTrace(ui::DC& dc, ui::Point origin, const XyPixelMap& map, const ui::Rect& area,
                 const XyColours& colours, bool gridShown);

// Inverts the given pane pixels (an area filled or taken back).
void InvertXyPixels(ui::DC& dc, ui::Point origin, std::span<const ui::Point> pixels);

}  // namespace kx::pb
