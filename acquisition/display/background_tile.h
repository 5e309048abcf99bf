// The grid-and-annotation background of the plot: a monochrome tile 432 pixels wide (one
// period of 400 columns and a repeat of its first 16) and plotHeight + 1 rows, whose 0 bits
// are drawn in the grid/text colour and 1 bits in the background colour, and the copy of it
// under redrawn plot columns from a column phase.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "acquisition/display/display_geometry.h"
#include "ui/draw/draw_dc.h"
#include "ui/draw/surface.h"

namespace kx::acq {

inline constexpr int kBackgroundTileWidth = 400;
inline constexpr int kBackgroundTileWords = 27;

struct BackgroundOptions {
  bool grids = false;
  bool annotations = false;
  int gridSpacing = 0;  // header byte 25 bits 2-7; 0 = 20
};

// The 16-bit pattern word w (0..26) of plot row y (before inversion: 1 = a grid pixel).
std::uint16_t GridPatternWord(const WaveformLayout& layout, int plotHeight, int gridSpacing, int y,
                              int w);

// Builds the tile. `annotation(s, second)` gives the annotation text of strip s's first or
// second waveform (empty for none); `font` draws it (may be null: no annotations).
ui::Surface RenderBackgroundTile(const WaveformLayout& layout, int plotHeight,
                                 const BackgroundOptions& options,
                                 const std::function<std::string(int, bool)>& annotation,
                                 std::shared_ptr<const ui::Font> font);

// Copies the tile over columns [x0, x1) of `dst` (rows 0..tile height - 1 at y = top), starting
// at tile column `phase` and wrapping every 400 columns; a monochrome tile's 0 bits in
// `foreground` and 1 bits in `background` (a colour tile is copied as it is).
void CopyBackground(ui::DC& dst, const ui::Surface& tile, int phase, int x0, int x1, int top,
                    ui::Rop3 rop, ui::ColorRef foreground, ui::ColorRef background);

}  // namespace kx::acq
