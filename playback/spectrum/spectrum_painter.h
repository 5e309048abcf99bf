// Drawing of the spectrum pane through the drawing layer: the trace of the power table on the
// log scale (one row per group, every pixel of a group on that row, gaps where a group holds no
// bin, rows above the pane clipped) over the pane's grid, and the dB scale in the pane's left
// margin.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "playback/spectrum/spectrum_readouts.h"
#include "playback/spectrum/spectrum_view.h"
#include "ui/draw/draw_dc.h"

namespace kx::pb {

struct SpectrumColours {
  ui::ColorRef trace = ui::RGB(0, 0, 0);
  ui::ColorRef background = ui::RGB(255, 255, 255);
  ui::ColorRef text = ui::RGB(0, 0, 0);
  ui::ColorRef grid = ui::RGB(0, 0, 0);
};

// Width of one period of the pane's grid tile (the tile repeats its first columns after it).
inline constexpr int kSpectrumGridPeriod = 400;

// Trace rows of the pixel columns -1 .. width - 1 (entry column + 1): the row of the column's
// group, -1 above the top, kGapRow where the group holds no bin.
std::vector<std::int16_t> ComputeColumnRows(const SpectrumView& view,
                                            std::span<const std::uint32_t> power,
                                            std::span<const std::uint32_t> levels, int width);

// First pixel of the first group with the largest power (clamped into the pane).
int SeekColumn(const SpectrumView& view, std::span<const std::uint32_t> power, int width);

// Draws the pane `pane` (device rectangle) from the power table: background, the grid from
// `gridTile` (a monochrome tile as tall as the pane, 0 bits in the grid colour, repeated from
// the pane's left edge; none without grids), then the trace.
// Fills `columnRows` (see ComputeColumnRows). With `seek` the cursor moves to the strongest
// group. When the pane height differs from the last drawing, the level line takes the trace's
// row at the cursor and the height is recorded.
void DrawSpectrumPane(ui::DC& dc, const ui::Rect& pane, SpectrumView& view,
                      std::span<const std::uint32_t> power, std::span<const std::uint32_t> levels,
                      const SpectrumColours& colours, std::vector<std::int16_t>& columnRows,
                      bool seek, const ui::Surface* gridTile = nullptr);

// The frequency labels along the top of the pane: at every 20th pixel column from the pane's
// left edge whose label does not run into the previous one, the frequency of that column with
// `decimals` decimals, in the grid colour. Returns the columns labelled.
std::vector<int> DrawFrequencyLabels(ui::DC& dc, const ui::Rect& pane, const SpectrumView& view,
                                     const SpectrumScale& scale, const SpectrumColours& colours);

// The dB scale in the margin `margin` (device rectangle, its top the pane's top): cleared, the
// averaging written at its top left when above 1, then the labels bottom-aligned at x = 0 (those
// that would reach into the averaging's line left out).
void DrawSpectrumDbScale(ui::DC& dc, const ui::Rect& margin, std::span<const DbLabel> labels,
                         int averaging, const SpectrumColours& colours);

}  // namespace kx::pb
