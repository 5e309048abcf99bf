// Painting of XY pane pixels from the pixel map, and inverting an area's pixels.
#include "playback/xy/xy_painter.h"

#include <algorithm>

namespace kx::pb {

// Paints map cells by priority, trace over grid over background, and inverts listed pixels. Both
// painters shift pane coordinates by the origin to reach device coordinates.
ui::ColorRef XyPixelColour(std::uint32_t cell, const XyColours& colours, bool gridShown) {
  if (cell >= 2) return colours.trace;
  if ((cell & 1) && gridShown) return colours.grid;
  return colours.background;
}

void PlotXyTrace(ui::DC& dc, ui::Point origin, const XyPixelMap& map, const ui::Rect& area,
                 const XyColours& colours, bool gridShown) {
  // Right and bottom are exclusive: an area of 0 to 9 on a map 4 wide paints x 0 to 3, and an area
  // wholly outside paints nothing.
  const int left = std::max(area.left, 0), right = std::min(area.right, map.width());
  const int top = std::max(area.top, 0), bottom = std::min(area.bottom, map.height());
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      dc.setPixel(origin.x + x, origin.y + y, XyPixelColour(map.cell(x, y), colours, gridShown));
}

void InvertXyPixels(ui::DC& dc, ui::Point origin, std::span<const ui::Point> pixels) {
  for (const ui::Point& p : pixels)
    dc.invertRect({origin.x + p.x, origin.y + p.y, origin.x + p.x + 1, origin.y + p.y + 1});
}

}  // namespace kx::pb
